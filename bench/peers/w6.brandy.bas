@% = &20F00
c = 0
FOR i = 1 TO 1000000
CASE i MOD 4 OF
WHEN 0
c = c + 1
WHEN 1
c = c + 2
OTHERWISE
c = c + 3
ENDCASE
NEXT
r$ = STR$(c)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
