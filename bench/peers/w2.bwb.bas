s$ = ""
FOR i = 1 TO 100000
s$ = s$ + "a"
IF LEN(s$) > 190 THEN s$ = ""
NEXT i
PRINT LEN(s$)
END
