@% = &20F00
n = 0
FOR i = 1 TO 1000000
n = n + LEN(MID$("abcdefgh", 2, 3)) + LEN(LEFT$("abcdefgh", 2))
NEXT
r$ = STR$(n)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
