VERSION 2.00
Begin Form Form2
   Caption         =   "Other"
   ClientHeight    =   2400
   ClientLeft      =   2000
   ClientTop       =   2400
   ClientWidth     =   3600
   Height          =   2800
   Left            =   1940
   LinkTopic       =   "Form2"
   ScaleHeight     =   2400
   ScaleWidth      =   3600
   Top             =   2060
   Width           =   3720
   Begin CommandButton Command1
      Caption         =   "Elsewhere"
      Height          =   375
      Left            =   240
      TabIndex        =   0
      Top             =   240
      Width           =   1215
   End
   Begin Label Label1
      Caption         =   "Note"
      Height          =   255
      Left            =   240
      TabIndex        =   1
      Top             =   840
      Width           =   1215
   End
End
