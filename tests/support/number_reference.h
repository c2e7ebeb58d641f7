// The language's text form of a number built the slow, obviously right way:
// the C library's "%.15g", the exponent widened to three digits, and the 0
// before the point dropped. Tests and the numbers fuzzer compare against it.
#pragma once

#include <cstdio>
#include <string>

inline std::string ReferenceText(double x) {
  if (x == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  std::string s = buf;
  const std::size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    s = s.substr(0, e + 2) + digits;
  }
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}
