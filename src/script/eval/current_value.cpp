// The current value and the conversions between numbers and texts.
//
// The numeric reading is written out here instead of being left to atof, which
// depends on the C locale (a decimal comma) and accepts forms the language does
// not have (hexadecimal, "inf", "nan"); the text form is in number_form.h.
#include "script/eval/current_value.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "script/lexer/tokens.h"

void FormatNumber(double x, std::string& out) {
  char buf[MaxNumberTextLength];
  out.assign(buf, FormatNumberTo(x, buf));
}

std::string NumberToText(double x) {
  std::string s;
  FormatNumber(x, s);
  return s;
}

// A decimal of few digits, read without rounding twice: digits below 2^53 scaled by one power of ten up to
// 1e22.
bool ReadShortDecimal(std::string_view intDigits, std::string_view fracDigits, long exponent, double& value) {
  // Both the whole number and the power of ten are exact doubles, so one
  // multiplication or division rounds the exact quotient once, to the nearest
  // double: the correctly rounded reading of the text itself.
  static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t Exact = std::uint64_t{1} << 53;
  if (exponent < -99999 || exponent > 99999 || fracDigits.size() > 99999) return false;
  const long scale = exponent - static_cast<long>(fracDigits.size());
  if (scale < -22 || scale > 22) return false;
  std::uint64_t n = 0;
  for (std::string_view part : {intDigits, fracDigits}) {
    for (const char c : part) {
      if (n > (Exact - 9) / 10) return false;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  const double whole = static_cast<double>(n);
  value = scale >= 0 ? whole * PowersOfTen[scale] : whole / PowersOfTen[-scale];
  return true;
}

// The numeric reading of a text: white space, sign, digits with one point, exponent E/e/D/d; else 0.
double ReadNumericText(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  // A text that starts with anything but white space, a sign, a digit or the
  // point has no reading, as the general reading below finds too.
  if (n != 0) {
    const auto first = static_cast<unsigned char>(t[0]);
    if (!IsSpaceChar(first) && !IsDigitChar(first) && first != '+' && first != '-' && first != '.') return 0;
  }
  // The text form of a whole number, as variables mostly hold: an optional
  // minus and at most 15 digits, nothing else. The general reading below gives
  // the same value for it (no white space, no point, no exponent; exact).
  if (n != 0 && n <= 16) {
    const bool minus = t[0] == '-';
    std::size_t k = minus ? 1 : 0;
    if (k < n && n - k <= 15) {
      std::uint64_t whole = 0;
      // The digit class is exactly '0'..'9': one unsigned comparison tells it.
      for (; k < n; ++k) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(t[k])) - unsigned{'0'};
        if (digit > 9) break;
        whole = whole * 10 + digit;
      }
      if (k == n) {
        const double value = static_cast<double>(whole);
        return minus ? -value : value;
      }
    }
  }
  auto at = [&](std::size_t k) -> int { return k < n ? static_cast<unsigned char>(t[k]) : -1; };

  while (IsSpaceChar(at(i))) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  const std::size_t intStart = i;
  while (IsDigitChar(at(i))) ++i;
  const std::size_t intEnd = i;
  std::size_t fracStart = i, fracEnd = i;
  if (at(i) == '.') {
    fracStart = i + 1;
    fracEnd = fracStart;
    while (IsDigitChar(at(fracEnd))) ++fracEnd;
  }
  if (intEnd == intStart && fracEnd == fracStart) return 0;  // no digits at all
  i = (fracEnd > fracStart || at(intEnd) == '.') ? fracEnd : intEnd;

  // The exponent counts only when digits follow its letter (and optional sign).
  long exponent = 0;
  const int letter = at(i);
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    std::size_t k = i + 1;
    bool expNegative = false;
    if (at(k) == '+' || at(k) == '-') {
      expNegative = at(k) == '-';
      ++k;
    }
    if (IsDigitChar(at(k))) {
      while (IsDigitChar(at(k))) {
        // Anything past 99999 is far outside a double either way.
        if (exponent < 99999) exponent = exponent * 10 + (at(k) - '0');
        if (exponent > 99999) exponent = 99999;
        ++k;
      }
      if (expNegative) exponent = -exponent;
    }
  }

  double quick = 0;
  if (ReadShortDecimal(t.substr(intStart, intEnd - intStart), t.substr(fracStart, fracEnd - fracStart),
                       exponent, quick)) {
    return negative ? -quick : quick;
  }

  // A normalised copy in the one form from_chars is given: digits.digits e exponent.
  std::string normal;
  normal.reserve((intEnd - intStart) + (fracEnd - fracStart) + 12);
  if (intEnd == intStart) normal.push_back('0');
  normal.append(t.substr(intStart, intEnd - intStart));
  if (fracEnd > fracStart) {
    normal.push_back('.');
    normal.append(t.substr(fracStart, fracEnd - fracStart));
  }
  normal.push_back('e');
  normal.append(std::to_string(exponent));

  double value = 0;
  const auto res =
      std::from_chars(normal.data(), normal.data() + normal.size(), value, std::chars_format::scientific);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: the magnitude decides between the largest
    // finite double and 0. Nothing reads as infinity, so every number the
    // interpreter holds has a text form that reads back.
    long firstDigit = 0;  // decimal position of the first non-zero digit, 1 = units
    bool found = false;
    for (std::size_t k = intStart; k < intEnd && !found; ++k) {
      if (t[k] != '0') {
        firstDigit = static_cast<long>(intEnd - k);
        found = true;
      }
    }
    for (std::size_t k = fracStart; k < fracEnd && !found; ++k) {
      if (t[k] != '0') {
        firstDigit = -static_cast<long>(k - fracStart);
        found = true;
      }
    }
    value = (found && firstDigit + exponent > 0) ? std::numeric_limits<double>::max() : 0.0;
  } else if (res.ec != std::errc{}) {
    value = 0;
  }
  return negative ? -value : value;
}

// The number test: a non-zero reading, a leading 0, a leading -0, or the empty text.
bool PassesNumberTest(std::string_view t) {
  // The text is read only when its first characters do not decide.
  if (t.empty() || t[0] == '0' || (t.size() >= 2 && t[0] == '-' && t[1] == '0')) return true;
  return ReadNumericText(t) != 0;
}

// Stores a text and its numeric reading; the kind is the number test's.
ValueKind SetCurrentText(std::string_view t) {
  const double reading = ReadNumericText(t);
  const bool number = NumberTestHolds(t, reading);
  CurrentValueRecord& v = CurrentValue;
  std::string& text = v.storedText;
  const char* base = text.data();
  // std::less gives a total order even for pointers into unrelated objects.
  const std::less_equal<const char*> before;
  if (t.data() == base && t.size() == text.size()) {
    // t is the current text itself: it stays as it is.
  } else if (before(base, t.data()) && before(t.data(), base + text.size())) {
    // t is (part of) the current text itself.
    std::string copy(t);
    text.swap(copy);
  } else {
    text.assign(t.data(), t.size());
  }
  v.number = reading;
  v.textPending = false;
  v.sourceVariable = -1;
  v.readingKnown = true;
  v.readingKind = number ? KindNumber : KindText;
  return v.readingKind;
}

ValueKind ClassifyCurrentText() {
  CurrentValueRecord& v = CurrentValue;
  const std::string_view t = v.Text();
  const double reading = ReadNumericText(t);
  const bool number = NumberTestHolds(t, reading);
  v.number = reading;
  v.textPending = false;
  v.readingKnown = true;
  v.readingKind = number ? KindNumber : KindText;
  return v.readingKind;
}

// Rounds to a whole number, halves away from zero.
double RoundHalfAway(double x) {
  if (x > 0) {
    const double f = std::floor(x);
    return (x - f < 0.5) ? f : std::ceil(x);
  }
  const double c = std::ceil(x);
  return (x - c <= -0.5) ? std::floor(x) : c;
}

// A variable's reading and its number's text are made by this layer's rules,
// so every layer that reads a variable (the evaluator, the compiled reading,
// the statements) finds them here.
void VariantVariable::LearnReading() {
  const std::string_view text = Text();
  reading_ = ReadNumericText(text);
  // The number test with the reading just made, not read a second time.
  readingKind_ = NumberTestHolds(text, reading_) ? KindNumber : KindText;
  readingKnown_ = true;
  numberReady_ = numberForm_ || readingKind_ == KindNumber;
}

void VariantVariable::WriteNumberText() const {
  char form[MaxNumberTextLength];
  text_.AssignNumberText(form, FormatNumberTo(pendingNumber_, form));
  textPending_ = false;
}

void VariantVariable::StoreText(CurrentValueRecord& value, int self) {
  const int source = value.sourceVariable;
  if (source >= 0 && static_cast<std::size_t>(source) < VariableTable.variants.size()) {
    // Another variable's text, copied straight from there; a variable stored
    // into itself keeps its text.
    if (source != self) text_.Assign(VariableTable.variants[static_cast<std::size_t>(source)].Text());
  } else if (value.Text().size() > VariableText::ShortCapacity) {
    text_.TakeLong(value.storedText);
    value.sourceVariable = self;
  } else {
    text_.Assign(value.Text());
  }
  textPending_ = false;
  numberForm_ = false;
  reading_ = value.number;
  readingKind_ = value.ReadingKind();
  readingKnown_ = value.ReadingKnown();
  numberReady_ = readingKnown_ && readingKind_ == KindNumber;
}
