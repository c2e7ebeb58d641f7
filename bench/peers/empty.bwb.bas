x = 0
END
