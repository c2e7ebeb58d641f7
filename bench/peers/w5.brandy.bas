@% = &20F00
x = 0
FOR i = 1 TO 1000000
x = x + i / 4 + 0.5
NEXT
r$ = STR$(x)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
