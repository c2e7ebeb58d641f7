// The current value: every evaluation leaves its result here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostapi/number_form.h"

using ValueKind = std::int16_t;
inline constexpr ValueKind KindFailed = 0;
inline constexpr ValueKind KindNumber = 1;
inline constexpr ValueKind KindText = 2;
inline constexpr ValueKind KindPicture = 3;

void FormatNumber(double x, std::string& out);  // the language's text form of a number

struct CurrentValueRecord {
  double number = 0;

  // The text reading. Kept whole: a long property text or a long concatenation
  // is never cut here (only the language's own limits apply elsewhere). After
  // SetCurrentNumber it is the number's text form, written out the first time
  // somebody reads it: most results of arithmetic are only ever read as numbers.
  const std::string& Text() {
    if (textPending) {
      FormatNumber(number, storedText);
      textPending = false;
      readingKnown = false;
    }
    return storedText;
  }
  // The text for writing; whoever writes it sets number to go with it.
  std::string& MutableText() {
    textPending = false;
    readingKnown = false;
    return storedText;
  }
  // The number's text form is not written out yet.
  bool TextPending() const { return textPending; }
  // With the text written: number is the numeric reading of the text, and
  // readingKind its number test, so a variable that stores this value need not
  // read its text again.
  bool ReadingKnown() const { return readingKnown; }
  ValueKind ReadingKind() const { return readingKind; }

  // Read through the accessors above; written only by the routines that set
  // the current value and by a variable read into it.
  std::string storedText;
  bool textPending = false;
  bool readingKnown = false;
  ValueKind readingKind = KindNumber;
};

extern CurrentValueRecord CurrentValue;

// Stores a number; its text form is written out when somebody reads it.
inline void SetCurrentNumber(double x) {
  CurrentValue.number = x;
  CurrentValue.textPending = true;
}
[[nodiscard]] ValueKind SetCurrentText(std::string_view t);
double RoundHalfAway(double x);

// The conversions behind them, for other users (properties, builtins, tests).
std::string NumberToText(double x);
double ReadNumericText(std::string_view t);  // the numeric reading of a text (0 when none)
// The value of digits "int.frac" times ten to exponent when few enough digits
// allow an exact shortcut (the same double as the general reading); false otherwise.
bool ReadShortDecimal(std::string_view intDigits, std::string_view fracDigits, long exponent, double& value);
bool PassesNumberTest(std::string_view t);   // the kind SetCurrentText would give is KindNumber
