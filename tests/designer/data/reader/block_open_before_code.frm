VERSION 2.00
Begin Form Main 
   Caption         =   "Main"
   Begin TextBox txtName 
      Left            =   120
   End
   Begin CommandButton cmdOk 
      Caption         =   "OK"
End
Sub cmdOk_Click ()
End Sub
