VERSION 2.00
Begin Form A 
   Begin TextBox Text1 
      Text            =   "x"
   End
