local i, c = 0, 0
while i < 1000000 do
  if i % 3 == 0 then
    c = c + 1
  end
  i = i + 1
end
print(c)
