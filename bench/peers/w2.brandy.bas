s$ = ""
FOR i = 1 TO 100000
s$ = s$ + "a"
IF LEN(s$) > 190 THEN s$ = ""
NEXT
r$ = STR$(LEN(s$))
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
