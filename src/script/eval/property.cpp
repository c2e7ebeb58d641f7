// Finding properties by name in a control's model, the class name of a model,
// and reading a property's value into CurrentValue by its type.
#include "script/eval/property.h"

#include <cmath>
#include <cstring>

#include "hostapi/number_form.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

// Low byte first, put together bytewise so that p may be unaligned: the bytes 34 12 (hex) give
// 0x1234.
std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8));
}

// Folds ASCII letters only; other bytes must match exactly. A shorter name differs at its
// terminator, so neither string is read past its end.
bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

const StandardPropertyRow* StandardRow(std::uint16_t code) { return StandardRowOfCode(code); }

}  // namespace

// The first position of the model's list whose name matches; a hidden custom property ends the search.
std::int16_t FindProperty(ControlRef control, const char* name) {
  const std::uint8_t* model = HostGetModel(control);
  if (!model || !name) return -1;
  const std::uint8_t* list = model + ReadU16(model + ModelPropertyListOffset);
  // Standard and custom entries share one numbering, and pos is the index later handed to
  // HostGetProperty, so skipped entries must count too.
  for (std::int16_t pos = 0; pos < 0x7FFF; ++pos) {
    std::uint16_t entry = ReadU16(list + 2 * pos);
    if (entry == 0) return -1;
    if (entry >= StandardEntryMin) {
      // A standard entry is the complement of its code: 0xFFFE gives code 1.
      const StandardPropertyRow* row = StandardRow(static_cast<std::uint16_t>(~entry & 0xFFFFu));
      if (row && SameNameNoCase(row->name, name)) {
        EngineState.CurrentPropertyType = row->type;
        return pos;
      }
      continue;
    }
    // A smaller entry is the offset of a descriptor from the model's start: first the name's
    // offset, then the flags.
    const std::uint8_t* desc = model + entry;
    const char* descName = reinterpret_cast<const char*>(model + ReadU16(desc));
    if (!SameNameNoCase(descName, name)) continue;
    std::uint16_t flags = ReadU16(desc + 2);
    if (flags & (PropFlagNoScript1 | PropFlagNoScript2)) return -1;
    // The type shares this word with the script-hiding flags, hence the mask.
    EngineState.CurrentPropertyType = static_cast<PropertyType>(flags & PropFlagTypeMask);
    return pos;
  }
  return -1;
}

// The class name field of the control's model.
const char* ModelClassName(ControlRef control) {
  const std::uint8_t* model = HostGetModel(control);
  if (!model) return "";
  // The result points into the model itself, so the caller must not free it.
  return reinterpret_cast<const char*>(model + ReadU16(model + ModelClassNameOffset));
}

// Reads CurrentProperty of CurrentControl into CurrentValue by CurrentPropertyType.
ValueKind ReadProperty() {
  // Zeroed because the call's result is ignored: bytes it leaves unwritten read as 0.
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  (void)HostGetProperty(EngineState.CurrentControl, static_cast<std::uint16_t>(EngineState.CurrentProperty),
                        buffer);
  std::uint32_t word = static_cast<std::uint32_t>(buffer[0]) | (static_cast<std::uint32_t>(buffer[1]) << 8) |
                       (static_cast<std::uint32_t>(buffer[2]) << 16) |
                       (static_cast<std::uint32_t>(buffer[3]) << 24);
  // Signed: the bytes FF FF 00 00 give -1 here but 65535 as a PropLong.
  auto low16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(word & 0xFFFFu));
  float single;
  std::memcpy(&single, buffer, sizeof single);
  switch (EngineState.CurrentPropertyType) {
    case PropText: {
      const char* text = HostDerefString(word);
      // The text must be taken before the free below, since the pointer comes from that handle;
      // kind carries the result across.
      ValueKind kind = SetCurrentText(text ? text : "");
      (void)HostFreeString(word);
      return kind;
    }
    case PropInteger:
    case PropBoolean: SetCurrentNumber(low16); return KindNumber;
    case PropLong:
    case PropColor: SetCurrentNumber(static_cast<std::int32_t>(word)); return KindNumber;
    // Only the first byte counts, so the number lies in 0..255.
    case PropEnum: SetCurrentNumber(buffer[0]); return KindNumber;
    case PropSingle: SetCurrentNumber(static_cast<double>(single)); return KindNumber;
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: {
      SetCurrentNumber(MeasureToThousandths(static_cast<double>(single)));
      return KindNumber;
    }
    // The number is read like an integer's; only the kind tells the caller it is a picture.
    case PropPicture: SetCurrentNumber(low16); return KindPicture;
    case PropCountedText: {
      // A zero handle is an empty text, with nothing to dereference or free.
      if (word == 0) return SetCurrentText("");
      const char* text = HostDerefText(word);
      ValueKind kind = SetCurrentText(text ? text : "");
      (void)HostFreeText(word);
      return kind;
    }
    default: ReportError("Illegal property type"); return KindFailed;
  }
}

// FindProperty overwrites EngineState.CurrentPropertyType on success, so don't call this between
// finding a property and ReadProperty. A stored index of FF FF also reads as -1, the same as no
// Index.
std::int16_t ReadControlIndex(ControlRef control) {
  const std::int16_t indexProp = FindProperty(control, "index");
  if (indexProp < 0) return -1;
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  HostGetProperty(control, static_cast<std::uint16_t>(indexProp), buffer);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(buffer[0] | (buffer[1] << 8)));
}

// A dead ref yields the class name "", which does not equal "form", so it counts as no form.
bool IsFormControl(ControlRef control) { return control != 0 && NamesEqual(ModelClassName(control), "form"); }
