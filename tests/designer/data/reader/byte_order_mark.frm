' An editor put a byte order mark before the first line.
VERSION 5.00
Begin VB.Form Marked 
   Caption         =   "Marked"
   Begin VB.Label lblName 
      Caption         =   "Name"
   End
End
Attribute VB_Name = "Marked"
