VERSION 2.00
Begin Form Form1
   Caption         =   "References"
   ClientHeight    =   3600
   ClientLeft      =   1000
   ClientTop       =   1400
   ClientWidth     =   5400
   Height          =   4000
   Left            =   940
   LinkTopic       =   "Form1"
   ScaleHeight     =   3600
   ScaleWidth      =   5400
   Top             =   1060
   Width           =   5520
   Begin TextBox Text1
      Height          =   375
      Left            =   120
      TabIndex        =   0
      Text            =   "hello"
      Top             =   120
      Width           =   1815
   End
   Begin OptionButton Option1
      Caption         =   "First"
      Height          =   255
      Index           =   0
      Left            =   120
      TabIndex        =   2
      Top             =   600
      Width           =   1215
   End
   Begin OptionButton Option1
      Caption         =   "Second"
      Height          =   255
      Index           =   1
      Left            =   120
      TabIndex        =   3
      Top             =   960
      Width           =   1215
   End
   Begin Frame Frame1
      Caption         =   "Group"
      Height          =   1215
      Left            =   2040
      TabIndex        =   4
      Top             =   600
      Width           =   2055
      Begin CheckBox Check1
         Caption         =   "Inner"
         Height          =   255
         Left            =   120
         TabIndex        =   5
         Top             =   360
         Width           =   1455
      End
   End
   Begin Image Image1
      Height          =   495
      Left            =   120
      Top             =   1440
      Width           =   495
   End
   Begin Image Image2
      Height          =   495
      Left            =   720
      Top             =   1440
      Width           =   495
   End
End
