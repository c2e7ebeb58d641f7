local n = 0
for i = 1, 1000000 do
  n = n + #string.sub("abcdefgh", 2, 4) + #string.sub("abcdefgh", 1, 2)
end
print(string.format("%.15g", n))
