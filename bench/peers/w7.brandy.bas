@% = &20F00
x = 0
FOR i = 1 TO 2000
FOR j = 1 TO 500
x = x + j
NEXT
NEXT
r$ = STR$(x)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
