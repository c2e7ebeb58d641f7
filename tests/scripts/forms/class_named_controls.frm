VERSION 2.00
Begin Form Form1
   Caption         =   "Form1"
   Begin CommandButton Label
      Caption         =   "Go"
   End
   Begin Frame Frame
      Index           =   0
   End
   Begin Frame Frame
      Index           =   1
   End
   Begin Label Caption1
      Caption         =   "x"
   End
End
