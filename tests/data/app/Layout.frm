VERSION 2.00
Begin Form Layout 
   Caption         =   "Layout"
   ClientHeight    =   3600
   ClientLeft      =   1080
   ClientTop       =   1500
   ClientWidth     =   4800
   Height          =   4005
   Left            =   1020
   LinkTopic       =   "Form1"
   ScaleHeight     =   3600
   ScaleWidth      =   4800
   Top             =   1155
   Width           =   4920
   Begin TextBox txtName 
      Height          =   285
      Left            =   1440
      TabIndex        =   4
      Text            =   "Ann"
      Top             =   240
      Width           =   2295
   End
   Begin CommandButton Command1 
      Caption         =   "One"
      Height          =   375
      Left            =   360
      TabIndex        =   0
      Top             =   2400
      Width           =   1095
   End
   Begin CommandButton Command2 
      Caption         =   "Two"
      Height          =   375
      Left            =   1680
      TabIndex        =   1
      Top             =   2400
      Width           =   1095
   End
   Begin OptionButton Option1 
      Caption         =   "Small"
      Height          =   255
      Index           =   0
      Left            =   480
      TabIndex        =   2
      Top             =   960
      Width           =   1215
   End
   Begin OptionButton Option1 
      Caption         =   "Large"
      Height          =   255
      Index           =   1
      Left            =   480
      TabIndex        =   3
      Top             =   1320
      Width           =   1215
   End
   Begin Label Label1 
      Caption         =   "Name:"
      Height          =   255
      Left            =   240
      TabIndex        =   5
      Top             =   240
      Width           =   975
   End
End
