VERSION 5.00
Begin VB.Form Main 
   Begin VB.Menu mnProducción 
      Caption         =   "Producción"
   End
End
Attribute VB_Name = "Main"
Private Sub mnProducción_Click()
End
End Sub
