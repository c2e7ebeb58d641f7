x = 0
FOR i = 1 TO 1000000
x = x + i
NEXT i
PRINT USING "###############"; x
END
