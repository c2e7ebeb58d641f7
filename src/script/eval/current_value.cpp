// STUB: replaced by the interpreter spine work.
#include "script/eval/current_value.h"
CurrentValueRecord CurrentValue;
void SetCurrentNumber(double x) { CurrentValue.number = x; }
ValueKind SetCurrentText(std::string_view t) { CurrentValue.text = t; return KindText; }
double RoundHalfAway(double x) { return x; }
void FormatNumber(double, std::string& out) { out.clear(); }
std::string NumberToText(double) { return {}; }
double ReadNumericText(std::string_view) { return 0; }
bool PassesNumberTest(std::string_view) { return false; }
