local c = 0
for i = 1, 1000000 do
  local k = i % 4
  if k == 0 then
    c = c + 1
  elseif k == 1 then
    c = c + 2
  else
    c = c + 3
  end
end
print(string.format("%.15g", c))
