local x = 0
for i = 1, 1000000 do
  x = x + i * 0.5 - i / 2 + 0.25
end
print(string.format("%.15g", x))
