VERSION 5.00
Object = "{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0"; "MSCOMCTL.OCX"
Begin VB.Form frmMain 
   Caption         =   "Main"
   ClientHeight    =   3195
   BeginProperty Font 
      Name            =   "Tahoma"
      Size            =   8.25
      Charset         =   0
      Weight          =   700
   EndProperty
   Icon            =   "frmMain.frx":0000
   Begin VB.TextBox txtNotes 
      Text            =   $"frmMain.frx":08CA
      ToolTipText     =   "Notes"
   End
   Begin MSComctlLib.ImageList imlIcons 
      BeginProperty Images {2C247F25-8591-11D1-B16A-00C0F0283628} 
         NumListImages   =   1
         BeginProperty ListImage1 {2C247F27-8591-11D1-B16A-00C0F0283628} 
            Picture         =   "frmMain.frx":0B10
            Key             =   "open"
         EndProperty
      EndProperty
   End
End
Attribute VB_Name = "frmMain"
Attribute VB_GlobalNameSpace = False
Option Explicit

Private Sub Form_Load()
    txtNotes.Text = ""
End Sub
