x = 0
QUIT
