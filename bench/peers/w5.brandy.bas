@% = &20F00
x = 0
FOR i = 1 TO 1000000
x = x + i * 0.5 - i / 2 + 0.25
NEXT
r$ = STR$(x)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
