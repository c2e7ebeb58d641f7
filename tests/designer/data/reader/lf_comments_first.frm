' saved by hand

VERSION 4.00
Begin VB.MDIForm Shell 
   Caption         =   "Shell"
End