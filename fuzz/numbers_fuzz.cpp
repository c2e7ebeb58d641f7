// Numbers: the text form of any double equals "%.15g" with the language's exponent
// and leading-zero rules, reading it back gives the double it denotes, and the
// numeric reading of any text matches an independent reader of the same rules;
// the current value keeps what it is given (even a piece of its own text), the
// number test follows its four rules and Round rounds halves away from zero.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "script/eval/current_value.h"
#include "support/number_reference.h"

namespace {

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

// A failed check names itself before it stops the fuzzer.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "numbers_fuzz: check failed: %s\n", what);
  std::abort();
}

// The number test, from its rules: a reading other than 0, or a raw text that
// starts with 0 or with minus and 0, or no text at all.
bool ReferenceIsNumber(const std::string& t) {
  return t.empty() || t[0] == '0' || (t.size() >= 2 && t[0] == '-' && t[1] == '0') || ReferenceRead(t) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof(double)) {
    double x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      const std::string got = NumberToText(x);
      Require(got == ReferenceText(x), "the text form is %.15g with the language's rules");
      // Reading the text back gives the double that the 15-digit text denotes.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", x);
      // (Near the largest doubles the 15-digit text lies beyond the range; its
      // reading is then the reader's own choice and not compared here.)
      const double denoted = std::strtod(buf, nullptr);
      Require(!std::isfinite(denoted) || SameDouble(ReadNumericText(got), denoted),
              "the text form reads back as the double it denotes");
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double mine = ReadNumericText(text), ref = ReferenceRead(text);
  Require(SameDouble(mine, ref) || std::isinf(ref), "the numeric reading matches the reference reader");

  // The current value holds the text and its reading; the kind is the number test's.
  const bool isNumber = ReferenceIsNumber(text);
  Require(PassesNumberTest(text) == ReferenceIsNumber(text) || std::isinf(ref),
          "the number test follows its rules");
  const ValueKind kind = SetCurrentText(text);
  Require(kind == (isNumber ? KindNumber : KindText) || std::isinf(ref),
          "SetCurrentText gives the number test's kind");
  Require(CurrentValue.Text() == text && SameDouble(CurrentValue.number, mine),
          "the current value keeps the text and its reading");
  // A piece of the current text given back to it (a Mid$ of itself, say) is copied whole.
  if (!text.empty()) {
    const std::size_t from = data[0] % text.size();
    const std::string piece = text.substr(from);
    (void)SetCurrentText(std::string_view(CurrentValue.Text()).substr(from));
    Require(CurrentValue.Text() == piece, "a piece of its own text is kept whole");
  }

  // Round: a whole number at most one half away, halves going away from zero.
  if (size >= sizeof(double)) {
    double x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      SetCurrentNumber(x);
      Require(CurrentValue.number == x && CurrentValue.Text() == NumberToText(x),
              "SetCurrentNumber keeps the number and its text");
      const double r = RoundHalfAway(x);
      Require(std::isfinite(r) && r == std::trunc(r), "Round gives a whole number");
      const double gap = std::fabs(r - x);
      Require(gap <= 0.5, "Round moves at most one half");
      if (gap == 0.5) Require(std::fabs(r) > std::fabs(x), "halves round away from zero");
    }
  }
  return 0;
}
