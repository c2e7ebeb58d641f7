VERSION 5.00
Begin VB.Form A 
   Caption         =   "A"
   Left Top        =   5
   Width           =   100
End
