// Setting the current value, and the conversions between numbers and texts.
#pragma once

#include <string>
#include <string_view>

#include "script/state.h"

// Stores a number; its text form is written out when somebody reads it.
inline void SetCurrentNumber(double x) {
  CurrentValue.number = x;
  CurrentValue.textPending = true;
}
[[nodiscard]] ValueKind SetCurrentText(std::string_view t);
// SetCurrentText of the current text itself: its reading and kind, the text left as it is.
[[nodiscard]] ValueKind ClassifyCurrentText();
double RoundHalfAway(double x);

// Reads Variant variable index into the current value, as SetCurrentText of its text does.
inline ValueKind ReadVariantVariable(int index) {
  VariantVariable& v = VariableTable.variants[static_cast<std::size_t>(index)];
  CurrentValueRecord& value = CurrentValue;
  const double reading = v.Reading();
  if (v.TextIsNumberForm()) {
    // The text is the number's own text form: it is written out again only if read.
    SetCurrentNumber(reading);
    return KindNumber;
  }
  const ValueKind kind = v.ReadingKind();
  // The text stays where it is until somebody reads it.
  value.textPending = false;
  value.sourceVariable = index;
  value.number = reading;
  value.readingKnown = true;
  value.readingKind = kind;
  return kind;
}

// The conversions behind them, for other users (properties, builtins, tests).
std::string NumberToText(double x);
double ReadNumericText(std::string_view t);  // the numeric reading of a text (0 when none)
// The value of digits "int.frac" times ten to exponent when few enough digits
// allow an exact shortcut (the same double as the general reading); false otherwise.
bool ReadShortDecimal(std::string_view intDigits, std::string_view fracDigits, long exponent, double& value);
bool PassesNumberTest(std::string_view t);  // the kind SetCurrentText would give is KindNumber
// The number test of a text whose numeric reading is known: empty, a leading
// 0 or -0, or a reading that is not 0.
inline bool NumberTestHolds(std::string_view t, double reading) {
  return t.empty() || t[0] == '0' || (t.size() >= 2 && t[0] == '-' && t[1] == '0') || reading != 0;
}
