VERSION 5.00
Begin VB.Form A 
   BeginProperty Font 
      Name            =   "Arial"
End
