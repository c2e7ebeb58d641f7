local x = 0
for i = 1, 1000000 do
  x = x + i
end
print(string.format("%.15g", x))
