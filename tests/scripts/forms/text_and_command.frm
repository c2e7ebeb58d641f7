VERSION 2.00
Begin Form Form1
   Caption         =   "Form1"
   Begin TextBox Text1
      Text            =   "x"
   End
   Begin CommandButton Command1
      Caption         =   "Go"
   End
End
