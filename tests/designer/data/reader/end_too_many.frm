VERSION 5.00
Begin VB.Form Main 
   Caption         =   "Main"
   Begin VB.TextBox txtName 
      Left            =   120
   End
   End
   Begin VB.CommandButton cmdOk 
      Caption         =   "OK"
   End
End
Attribute VB_Name = "Main"
