local s = ""
for i = 1, 100000 do
  s = s .. "a"
  if #s > 190 then s = "" end
end
print(#s)
