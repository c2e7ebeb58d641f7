// The property assignment statement: Text1.Left = Text1.Left + 120.
//
// The only statement that changes the host's controls. The old value goes into
// the undo journal before the new one is set; a full journal is reported once per
// run and the change still happens (except a rename, which the journal performs
// itself only when it could record it).
#include "script/stmt/assign_property.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/host_services.h"
#include "platform/platform.h"
#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/eval/property.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "undo/journal.h"

namespace {

// The integer part of x, taken toward zero, reduced to its low `bits` bits in two's
// complement. fmod is exact on doubles, so this holds for every finite number,
// beyond the 64-bit range too (where the low bits of so large a double are zeros).
// Infinities and not-a-number have no integer part and give 0.
std::uint32_t TruncatedLowBits(double x, int bits) {
  if (!std::isfinite(x)) return 0;
  const double modulus = bits == 32 ? 4294967296.0 : (bits == 16 ? 65536.0 : 256.0);
  double r = std::fmod(std::trunc(x), modulus);  // exact; sign of x
  if (r < 0) r += modulus;                       // exact: |r| < modulus
  return static_cast<std::uint32_t>(r);          // 0 <= r < 2^32
}

// The nearest single-precision value of x, as IEEE rounding gives it, without a
// conversion that overflows: beyond the largest single the result is that largest
// single or an infinity, by the halfway point between them.
float NearestSingle(double x) {
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  const double largest = static_cast<double>(FLT_MAX);
  if (std::fabs(x) <= largest) return static_cast<float>(x);
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  const float big = std::fabs(x) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return x < 0 ? -big : big;
}

std::uint32_t SingleBits(double x) {
  const float f = NearestSingle(x);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Low 16 bits as a signed value, widened to 32 bits.
std::uint32_t SignExtended16(std::uint32_t low16) {
  const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(low16 & 0xFFFFu));
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8));
}

// Which of Name and Index, if either, the property at `position` of the
// control's model is. The reference found `position` as the first property of
// its own name, so a property named Name there is the one FindProperty(control,
// "name") finds, and likewise Index, without searching the model from its start
// on every assignment.
enum class Bears { Other, Name, Index };

Bears PropertyBears(ControlRef control, std::int16_t position) {
  if (position < 0) return Bears::Other;
  const std::uint8_t* model = HostGetModel(control);
  if (model == nullptr) return Bears::Other;
  const std::uint8_t* list = model + ReadU16(model + ModelPropertyListOffset);
  for (std::int16_t pos = 0; pos < position; ++pos) {
    if (ReadU16(list + 2 * pos) == 0) return Bears::Other;  // the list ends before it
  }
  const std::uint16_t entry = ReadU16(list + 2 * position);
  if (entry == 0) return Bears::Other;
  const char* name = nullptr;
  if (entry >= StandardEntryMin) {
    const StandardPropertyRow* row = StandardRowOfCode(static_cast<std::uint16_t>(~entry & 0xFFFFu));
    if (row == nullptr) return Bears::Other;
    name = row->name;
  } else {
    name = reinterpret_cast<const char*>(model + ReadU16(model + entry));
  }
  if (NamesEqual(name, "name")) return Bears::Name;
  if (NamesEqual(name, "index")) return Bears::Index;
  return Bears::Other;
}

}  // namespace

// reference "=" expression: records the old value, then sets the new one by the property's type.
void AssignProperty() {
  EngineStateRecord& s = EngineState;
  // 1. The equals sign.
  if (NextToken() != TokEqual) {
    ReportError("\"=\" missing");
    return;
  }
  // 2. The reference, before the expression's own references overwrite it.
  const ControlRef control = s.CurrentControl;
  const std::int16_t property = s.CurrentProperty;
  const std::int16_t type = s.CurrentPropertyType;

  // 3. The new value.
  const ValueKind kind = EvaluateExpression();
  if (kind == KindFailed || s.ErrorFlag != 0) return;

  // 4. Name and Index take paths of their own.
  const Bears bears = PropertyBears(control, property);
  const bool isName = bears == Bears::Name;
  const bool isIndex = bears == Bears::Index;

  // 5. The old value into the journal.
  int status = 0;
  if (isName) {
    status = JournalRename(RunJournal(), control, CurrentValue.Text().c_str());
  } else if (isIndex) {
    const auto newIndex =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(TruncatedLowBits(CurrentValue.number, 16)));
    status = JournalRecordIndex(RunJournal(), control, newIndex);
  } else {
    status = JournalRecordProperty(RunJournal(), control, property, type);
  }

  // 6. A full journal is reported once per run; the statement goes on.
  if (status != 0 && s.JournalFullReported == 0) {
    s.JournalFullReported = 1;
    MessageBox(0, JournalFullMessage, ApplicationTitle, MB_OK | MB_TASKMODAL);
  }

  // 7. The journal has renamed (or, when full, left the old name).
  if (isName) return;

  // 8. The new value by the property's type.
  const auto index = static_cast<std::uint16_t>(property);
  const double number = CurrentValue.number;
  switch (type) {
    case PropText:
      HostSetProperty(control, index, reinterpret_cast<std::uintptr_t>(CurrentValue.Text().c_str()));
      return;
    case PropCountedText: {
      // The host counts a text in 16 bits; a longer text is refused rather than cut.
      if (CurrentValue.Text().size() > 0xFFFFu) {
        ReportError("Invalid property assignment statement");
        return;
      }
      const HostTextHandle handle =
          HostMakeText(CurrentValue.Text().c_str(), static_cast<std::uint16_t>(CurrentValue.Text().size()));
      HostSetProperty(control, index, handle);
      HostFreeText(handle);
      return;
    }
    case PropPicture:
      if (kind != KindPicture) {
        ReportError("Invalid picture property assignment statement");
        return;
      }
      HostSetProperty(control, index, SignExtended16(TruncatedLowBits(number, 16)));
      return;
    default: break;
  }
  if (kind == KindText) {
    ReportError("Invalid property assignment statement");
    return;
  }
  switch (type) {
    case PropInteger:
    case PropBoolean: HostSetProperty(control, index, SignExtended16(TruncatedLowBits(number, 16))); break;
    case PropLong:
    case PropColor: HostSetProperty(control, index, TruncatedLowBits(number, 32)); break;
    case PropEnum: HostSetProperty(control, index, TruncatedLowBits(number, 8)); break;
    case PropSingle:
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: HostSetProperty(control, index, SingleBits(number)); break;
    default: break;  // no data type: nothing is set
  }
}
