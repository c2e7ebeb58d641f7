local x = 0
for i = 1, 2000 do
  for j = 1, 500 do
    x = x + j
  end
end
print(string.format("%.15g", x))
