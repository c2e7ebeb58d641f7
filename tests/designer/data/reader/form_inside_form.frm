VERSION 5.00
Begin VB.Form A 
   Begin VB.Form B 
   End
End
