// The current value: every evaluation leaves its result here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using ValueKind = std::int16_t;
inline constexpr ValueKind KindFailed = 0;
inline constexpr ValueKind KindNumber = 1;
inline constexpr ValueKind KindText = 2;
inline constexpr ValueKind KindPicture = 3;

struct CurrentValueRecord {
  double number = 0;
  // The text reading. Kept whole: a long property text or a long concatenation
  // is never cut here (only the language's own limits apply elsewhere).
  std::string text;
};

extern CurrentValueRecord CurrentValue;

void SetCurrentNumber(double x);
[[nodiscard]] ValueKind SetCurrentText(std::string_view t);
double RoundHalfAway(double x);

// The conversions behind them, for other users (properties, builtins, tests).
void FormatNumber(double x, std::string& out);  // the language's text form of a number
std::string NumberToText(double x);
double ReadNumericText(std::string_view t);  // the numeric reading of a text (0 when none)
// The value of digits "int.frac" times ten to exponent when few enough digits
// allow an exact shortcut (the same double as the general reading); false otherwise.
bool ReadShortDecimal(std::string_view intDigits, std::string_view fracDigits, long exponent, double& value);
bool PassesNumberTest(std::string_view t);   // the kind SetCurrentText would give is KindNumber
