Attribute VB_Name = "Module1"
Sub Main()
End Sub
