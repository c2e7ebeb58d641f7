i = 0
c = 0
WHILE i < 1000000
IF i MOD 3 = 0 THEN
c = c + 1
ENDIF
i = i + 1
ENDWHILE
r$ = STR$(c)
f% = OPENOUT("/dev/stdout")
BPUT#f%, r$
CLOSE#f%
QUIT
