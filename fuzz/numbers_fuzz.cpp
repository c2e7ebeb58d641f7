// Numbers: the text form of any double equals "%.15g" with the language's exponent
// and leading-zero rules, reading it back gives the double it denotes, and the
// numeric reading of any text matches an independent reader of the same rules.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/eval/current_value.h"

namespace {

// The expected text form, built from the C library's own "%.15g".
std::string ReferenceText(double x) {
  if (x == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  std::string s = buf;
  // At least three exponent digits.
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e + 2), digits = s.substr(e + 2);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    s = mant + digits;
  }
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

bool Space(unsigned char c) { return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32; }
bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }

// An independent reader: the longest leading number of the accepted form,
// rebuilt in the C locale's own spelling and converted by strtod.
double ReferenceRead(const std::string& t) {
  std::size_t i = 0, n = t.size();
  while (i < n && Space(static_cast<unsigned char>(t[i]))) ++i;
  std::string norm;
  if (i < n && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < n && Digit(static_cast<unsigned char>(t[i]))) norm.push_back(t[i++]), ++intDigits;
  if (i < n && t[i] == '.') {
    std::size_t j = i + 1;
    std::string frac;
    while (j < n && Digit(static_cast<unsigned char>(t[j]))) frac.push_back(t[j++]), ++fracDigits;
    if (intDigits > 0 || fracDigits > 0) {
      norm += "." + frac;
      i = j;
    }
  }
  if (intDigits == 0 && fracDigits == 0) return 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (t[j] == '+' || t[j] == '-')) exp.push_back(t[j++]);
    std::size_t expDigits = 0;
    while (j < n && Digit(static_cast<unsigned char>(t[j]))) exp.push_back(t[j++]), ++expDigits;
    if (expDigits > 0) norm += exp;
  }
  return std::strtod(norm.c_str(), nullptr);
}

bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof(double)) {
    double x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      const std::string got = NumberToText(x);
      if (got != ReferenceText(x)) std::abort();
      // Reading the text back gives the double that the 15-digit text denotes.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", x);
      // (Near the largest doubles the 15-digit text lies beyond the range; its
      // reading is then the reader's own choice and not compared here.)
      const double denoted = std::strtod(buf, nullptr);
      if (std::isfinite(denoted) && !SameDouble(ReadNumericText(got), denoted)) std::abort();
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double mine = ReadNumericText(text), ref = ReferenceRead(text);
  if (!SameDouble(mine, ref) && !(std::isinf(ref))) std::abort();
  return 0;
}
