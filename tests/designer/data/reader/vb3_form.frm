VERSION 2.00
Begin Form Main 
   BackColor       =   &H00C0C0C0&
   Caption         =   "Orders = open"
   ClientHeight    =   3330
   Icon            =   MAIN.FRX:0000
   Picture         =   MAIN.FRX:0302   ' the background
   ' a comment inside the form

   Begin Frame Frame1 
      Caption         =   "Frame1"
      Begin CommandButton Command1 
         Caption         =   "&OK"
         Index           =   0
      End
   End
   Begin Menu mnuFile 
      Caption         =   "&File"
   End
End
Sub Command1_Click (Index As Integer)
    Unload Main
End Sub
