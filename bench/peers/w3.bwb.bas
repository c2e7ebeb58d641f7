i = 0
c = 0
WHILE i < 1000000
IF i MOD 3 = 0 THEN
c = c + 1
END IF
i = i + 1
WEND
PRINT c
END
