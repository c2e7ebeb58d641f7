VERSION 2.00
Begin Form Buttons 
   Caption         =   "Order"
   ClientHeight    =   1800
   ClientLeft      =   1080
   ClientTop       =   1500
   ClientWidth     =   4800
   Height          =   2205
   Left            =   1020
   LinkTopic       =   "Form1"
   ScaleHeight     =   1800
   ScaleWidth      =   4800
   Top             =   1155
   Width           =   4920
   Begin CommandButton cmdOK 
      Caption         =   "&OK"
      Height          =   375
      Left            =   240
      TabIndex        =   0
      Top             =   1200
      Width           =   1095
   End
   Begin CommandButton cmdCancel 
      Caption         =   "Cancel"
      Height          =   375
      Left            =   1560
      TabIndex        =   1
      Top             =   1200
      Width           =   1095
   End
   Begin CommandButton cmdHelp 
      Caption         =   "He&lp"
      Height          =   375
      Left            =   2880
      TabIndex        =   2
      Top             =   1200
      Width           =   1095
   End
   Begin CommandButton cmdPrint 
      Caption         =   "Print"
      Height          =   375
      Left            =   2880
      TabIndex        =   3
      Top             =   240
      Width           =   1095
   End
   Begin Label lblOrder 
      Caption         =   "Order number:"
      Height          =   255
      Left            =   240
      TabIndex        =   4
      Top             =   240
      Width           =   1335
   End
End
