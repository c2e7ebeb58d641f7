// The control classes of the toolbox, their design-time properties and defaults,
// the model records built from them, and the value texts of form files.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>

#include "common/text.h"
#include "designer/form_reader.h"
#include "designer/registry.h"
#include "hostapi/number_form.h"

namespace designer {

// Folds A to Z and leaves other bytes alone. Find and Add both build their keys with it, so a
// property name is found whatever case a file writes it in.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = common::AsciiLower(ch);
  return out;
}

// PropValue keeps a Single or a measure as its bit pattern in `raw`. The bytes are copied, since a
// numeric cast would turn the pattern 0x3F800000 into about a thousand million instead of 1.0.
float RawToFloat(std::int32_t raw) {
  float f;
  std::memcpy(&f, &raw, sizeof f);
  return f;
}
// The inverse of RawToFloat: 1.0 becomes 0x3F800000, not 1. A Single or measure has to be stored
// through here, because the readers of `raw` take it for bits.
std::int32_t FloatToRaw(float f) {
  std::int32_t raw;
  std::memcpy(&raw, &f, sizeof raw);
  return raw;
}

// ---------------------------------------------------------------------------
// Number texts.

// The language's own text form, so that a value shows as a script reads it.
std::string NumberText(double x) {
  char buf[MaxNumberTextLength];
  return std::string(buf, FormatNumberTo(x, buf));
}

double MeasureRounded(float f) { return MeasureToThousandths(static_cast<double>(f)); }

// The property's type decides how much of `raw` counts, so a value must be read with the PropDef
// it was stored for. Measures are rounded to thousandths, while a Single is passed on as it is. An
// unknown type gives an empty text.
std::string ValueAsScriptText(const PropDef& def, const PropValue& v) {
  switch (def.type) {
    case PropText:
    case PropCountedText: return v.text;
    case PropInteger:
    case PropBoolean:
    case PropPicture:
      // The low 16 bits are taken as a signed number, so 0xFFFF shows as -1 whether or not the
      // upper half of `raw` is filled.
      return NumberText(static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu));
    case PropLong:
    case PropColor: return NumberText(v.raw);
    case PropEnum: return NumberText(static_cast<std::uint32_t>(v.raw) & 0xFFu);
    case PropSingle: return NumberText(static_cast<double>(RawToFloat(v.raw)));
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: return NumberText(MeasureRounded(RawToFloat(v.raw)));
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// Value texts of form files.

namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// What may follow a value: nothing, or blanks and a comment.
bool OnlyComment(std::string_view rest) {
  // Decides for the parsers below whether a value ended where they stopped: with the rest " 'True"
  // it did, with " 5" or "x" it did not.
  rest = TrimLeft(rest);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  return rest.empty() || rest.front() == '\'';
}

// A quoted text with "" for a quote; the rest must be a comment.
bool ParseQuoted(std::string_view s, std::string& out) {
  // Walks the text from behind the opening quote. `"a""b" 'note` gives a"b. On failure `out` may
  // hold part of the text, which is why ParseValueText parses into a value of its own first.
  if (s.empty() || s.front() != '"') return false;
  out.clear();
  std::size_t i = 1;
  for (;;) {
    // The text ran out before a closing quote.
    if (i >= s.size()) return false;
    if (s[i] == '"') {
      // Two quotes side by side are one quote of the text, so the second must be looked at before
      // the first is taken for the end.
      if (i + 1 < s.size() && s[i + 1] == '"') {
        out.push_back('"');
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    out.push_back(s[i]);
    ++i;
  }
  return OnlyComment(s.substr(i));
}

// A whole number, decimal or &H hex with an optional trailing &, into 64 bits.
bool ParseWhole(std::string_view s, std::int64_t& out) {
  std::size_t i = 0;
  // The hex form takes no sign; "-&H5" goes to the decimal branch below and is refused there for
  // want of a digit.
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    i = 2;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    if (!ReadHexDigits(s, i, v, digits)) return false;
    // The trailing & must be noted before the rest is checked, because it also changes the value:
    // &HFFFF is -1, but &HFFFF& is 65535.
    bool longForm = i < s.size() && s[i] == '&';
    if (longForm) ++i;
    if (!OnlyComment(s.substr(i))) return false;
    // Without the trailing & a value of four hex digits is a 16-bit pattern.
    if (!longForm && digits <= 4 && v >= 0x8000) v |= 0xFFFF0000u;
    // The low 32 bits are read as signed, so &H80000005& gives -2147483643. Callers therefore
    // never see a hex value outside the signed 32-bit range.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    return true;
  }
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::size_t start = i;
  std::uint64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Twelve digits are taken and a thirteenth refuses the text, so `v` stays below 10^12 and can
    // neither overflow nor lose anything when negated.
    if (i - start >= 12) return false;
    v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    ++i;
  }
  // A sign alone, or no digit at all, is no number.
  if (i == start) return false;
  // Whatever stopped the digits must be a blank or a comment: "1.5" stops at the point and is
  // refused, not cut to 1.
  if (!OnlyComment(s.substr(i))) return false;
  out = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

// Copies the characters it accepts into `digits` and lets strtod convert those. Scanning first
// keeps out what strtod would also take, such as "inf", "nan" and hex numbers.
bool ParseReal(std::string_view s, double& out) {
  std::size_t i = 0;
  std::string digits;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) digits.push_back(s[i++]);
  bool any = false;
  // As many digits as the largest Single has (39), as a save writes it, after its sign.
  std::size_t whole = 0;
  // A digit past the limit is not dropped: it stays in the rest of the text, where OnlyComment
  // refuses it. A number is thus read whole or not at all.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && whole < 40)
    digits.push_back(s[i++]), any = true, ++whole;
  if (i < s.size() && s[i] == '.') {
    digits.push_back(s[i++]);
    // The limit here is on everything gathered so far, with sign, whole digits and point, so a
    // long whole part leaves less room for the fraction.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits.size() < 60)
      digits.push_back(s[i++]), any = true;
  }
  // ".5" and "5." both have a digit and pass; "." and "-" do not.
  if (!any) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    // The exponent is read ahead with `j`, and `i` moves on only when a digit was found. "1E" or
    // "1E+" therefore leaves the E in the rest, and the text is refused.
    std::size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ex.push_back(s[j++]);
    std::size_t ds = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - ds < 4) ex.push_back(s[j++]);
    if (j > ds) {
      digits += ex;
      i = j;
    }
  }
  if (!OnlyComment(s.substr(i))) return false;
  char* end = nullptr;
  out = std::strtod(digits.c_str(), &end);
  // An exponent too large, as in 1E999, makes strtod return infinity, which counts as a failure.
  return std::isfinite(out);
}

}  // namespace

// Reads a value as its type demands and stores it in the form ValueAsScriptText and FileValueText
// expect. The result is built in `v` and moved to `out` at the end, so a refused text leaves `out`
// as it was; DefaultFrom relies on that.
bool ParseValueText(PropertyType type, std::string_view text, PropValue& out) {
  text = TrimLeft(text);
  PropValue v;
  switch (type) {
    case PropText:
    case PropCountedText:
      if (!ParseQuoted(text, v.text)) return false;
      break;
    case PropInteger:
    case PropBoolean:
    case PropPicture: {
      std::int64_t n;
      // The range covers a 16-bit value written signed or unsigned: 65535 and -1 are both accepted
      // and both stored as -1.
      if (!ParseWhole(text, n) || n < -32768 || n > 65535) return false;
      v.raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
      break;
    }
    case PropLong:
    case PropColor: {
      std::int64_t n;
      // As with 16 bits, both readings are allowed, from -2147483648 to 4294967295. A decimal
      // 4294967295 is stored as -1.
      if (!ParseWhole(text, n) || n < INT32_MIN || n > UINT32_MAX) return false;
      v.raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(n & 0xFFFFFFFF));
      break;
    }
    case PropEnum: {
      std::int64_t n;
      // An enumerated value is one byte. A larger one is refused here rather than masked, though
      // the functions that write values keep just the low byte.
      if (!ParseWhole(text, n) || n < 0 || n > 255) return false;
      v.raw = static_cast<std::int32_t>(n);
      break;
    }
    case PropSingle:
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: {
      double d;
      // (Up to the largest Single, which a save writes as a script may set it.)
      if (!ParseReal(text, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
      // The range check comes first because converting a double beyond the range of a float is
      // undefined in C++. Storing the bits, not the number, matches RawToFloat.
      v.raw = FloatToRaw(static_cast<float>(d));
      break;
    }
    default: return false;
  }
  out = std::move(v);
  return true;
}

// The counterpart of ParseValueText: what is written here must be readable there, including the
// comments behind True and False. A change to one form needs the same change in the other.
std::string FileValueText(const PropDef& def, const PropValue& v) {
  switch (def.type) {
    case PropText:
    case PropCountedText: {
      std::string s = "\"";
      // A quote inside the text is doubled, so a"b is written as "a""b" and ParseQuoted does not
      // stop in the middle.
      for (char ch : v.text) {
        if (ch == '"')
          s += "\"\"";
        else
          s.push_back(ch);
      }
      s.push_back('"');
      return s;
    }
    case PropBoolean: {
      // Anything but -1 and 0 is written as a bare number, so an unusual Boolean such as 1
      // survives a save and is not turned into True.
      auto n = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
      if (n == -1) return "-1  'True";
      if (n == 0) return "0   'False";
      return std::to_string(n);
    }
    case PropInteger:
    case PropPicture:
      return std::to_string(static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu));
    case PropLong: return std::to_string(v.raw);
    case PropColor: {
      char buf[16];
      // The eight digits and the trailing & mark a 32-bit value: 5 becomes &H00000005&. That is 11
      // characters and a terminator, within the 16 of `buf`.
      std::snprintf(buf, sizeof buf, "&H%08X&", static_cast<unsigned>(static_cast<std::uint32_t>(v.raw)));
      return buf;
    }
    case PropEnum: return std::to_string(static_cast<std::uint32_t>(v.raw) & 0xFFu);
    // The Single and the measures come here, and so would a type not named above, whose `raw` is
    // then read as a float.
    default: {
      float f = RawToFloat(v.raw);
      // Infinity and NaN have no text that ParseReal would take, so 0 is written in their place.
      if (!std::isfinite(f)) return "0";
      char buf[64];
      // Without a precision, to_chars gives the fewest digits that still identify the float: 0.1
      // stays "0.1", not "0.100000001". The fixed form avoids exponents, and the result has no
      // terminator, so its end comes from `r.ptr`.
      auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
      if (r.ec != std::errc()) return "0";
      return std::string(buf, r.ptr);
    }
  }
}

// ---------------------------------------------------------------------------
// The names of enumerated values, as the properties window lists them and as a
// form file's comment gives them ("Alignment = 2  'Center"). A row names the
// class it holds for ("" for any class, "form" for forms) and the versions
// (the 16-bit designer's, the later ones', or both); the first row that fits wins.

namespace {

// Vb3 stands for forms with a version below 4 and Later for 4 and up, as EnumChoices tells them
// apart.
enum class Versions : std::uint8_t { Both, Vb3, Later };

struct ChoiceRow {
  Versions versions;
  // Compared exactly, case included, unlike the property's name.
  const char* cls;
  const char* prop;
  // Choices are parted by '|' and begin with their own number and " - ", a shape EnumValueName
  // relies on. The number, not the place in the list, is the value: 99 follows 15 under
  // MousePointer, and DrawMode starts at 1.
  const char* names;  // "0 - None|1 - Fixed Single"
};
// Order matters. The rows for a named class must stand before the "" row of the same property, or
// the general row would be taken first: Shape's BorderStyle would then offer two choices instead
// of seven.
constexpr ChoiceRow kChoices[] = {
    {Versions::Vb3, "form", "BorderStyle", "0 - None|1 - Fixed Single|2 - Sizable|3 - Fixed Double"},
    {Versions::Later, "form", "BorderStyle",
     "0 - None|1 - Fixed Single|2 - Sizable|3 - Fixed Dialog|4 - Fixed ToolWindow|5 - Sizable ToolWindow"},
    {Versions::Both, "Shape", "BorderStyle",
     "0 - Transparent|1 - Solid|2 - Dash|3 - Dot|4 - Dash-Dot|5 - Dash-Dot-Dot|6 - Inside Solid"},
    {Versions::Both, "Line", "BorderStyle",
     "0 - Transparent|1 - Solid|2 - Dash|3 - Dot|4 - Dash-Dot|5 - Dash-Dot-Dot|6 - Inside Solid"},
    {Versions::Both, "", "BorderStyle", "0 - None|1 - Fixed Single"},
    {Versions::Both, "form", "LinkMode", "0 - None|1 - Source"},
    {Versions::Both, "", "LinkMode", "0 - None|1 - Automatic|2 - Manual|3 - Notify"},
    {Versions::Both, "CheckBox", "Alignment", "0 - Left Justify|1 - Right Justify"},
    {Versions::Both, "OptionButton", "Alignment", "0 - Left Justify|1 - Right Justify"},
    {Versions::Both, "", "Alignment", "0 - Left Justify|1 - Right Justify|2 - Center"},
    {Versions::Both, "CheckBox", "Value", "0 - Unchecked|1 - Checked|2 - Grayed"},
    {Versions::Both, "ComboBox", "Style", "0 - Dropdown Combo|1 - Simple Combo|2 - Dropdown List"},
    {Versions::Later, "ListBox", "Style", "0 - Standard|1 - Checkbox"},
    {Versions::Later, "CommandButton", "Style", "0 - Standard|1 - Graphical"},
    {Versions::Later, "CheckBox", "Style", "0 - Standard|1 - Graphical"},
    {Versions::Later, "OptionButton", "Style", "0 - Standard|1 - Graphical"},
    {Versions::Vb3, "", "MousePointer",
     "0 - Default|1 - Arrow|2 - Cross|3 - I-Beam|4 - Icon|5 - Size|6 - Size NE SW|7 - Size N S|8 - Size NW "
     "SE|9 - Size W E|10 - Up Arrow|11 - Hourglass|12 - No Drop"},
    {Versions::Later, "", "MousePointer",
     "0 - Default|1 - Arrow|2 - Cross|3 - I-Beam|4 - Icon|5 - Size|6 - Size NE SW|7 - Size N S|8 - Size NW "
     "SE|9 - Size W E|10 - Up Arrow|11 - Hourglass|12 - No Drop|13 - Arrow and Hourglass|14 - Arrow and "
     "Question|15 - Size All|99 - Custom"},
    {Versions::Both, "", "DragMode", "0 - Manual|1 - Automatic"},
    {Versions::Both, "", "ScrollBars", "0 - None|1 - Horizontal|2 - Vertical|3 - Both"},
    {Versions::Both, "", "WindowState", "0 - Normal|1 - Minimized|2 - Maximized"},
    {Versions::Both, "", "ScaleMode",
     "0 - User|1 - Twip|2 - Point|3 - Pixel|4 - Character|5 - Inch|6 - Millimeter|7 - Centimeter"},
    {Versions::Both, "", "BackStyle", "0 - Transparent|1 - Opaque"},
    {Versions::Both, "", "MultiSelect", "0 - None|1 - Simple|2 - Extended"},
    {Versions::Vb3, "", "Align", "0 - None|1 - Align Top|2 - Align Bottom"},
    {Versions::Later, "", "Align", "0 - None|1 - Align Top|2 - Align Bottom|3 - Align Left|4 - Align Right"},
    {Versions::Both, "", "Shape",
     "0 - Rectangle|1 - Square|2 - Oval|3 - Circle|4 - Rounded Rectangle|5 - Rounded Square"},
    {Versions::Both, "", "FillStyle",
     "0 - Solid|1 - Transparent|2 - Horizontal Line|3 - Vertical Line|4 - Upward Diagonal|5 - Downward "
     "Diagonal|6 - Cross|7 - Diagonal Cross"},
    {Versions::Both, "", "DrawStyle",
     "0 - Solid|1 - Dash|2 - Dot|3 - Dash-Dot|4 - Dash-Dot-Dot|5 - Transparent|6 - Inside Solid"},
    {Versions::Both, "", "DrawMode",
     "1 - Blackness|2 - Not Merge Pen|3 - Mask Not Pen|4 - Not Copy Pen|5 - Mask Pen Not|6 - Invert|7 - Xor "
     "Pen|8 - Not Mask Pen|9 - Mask Pen|10 - Not Xor Pen|11 - Nop|12 - Merge Not Pen|13 - Copy Pen|14 - "
     "Merge "
     "Pen Not|15 - Merge Pen|16 - Whiteness"},
    {Versions::Both, "", "Appearance", "0 - Flat|1 - 3D"},
    {Versions::Later, "form", "StartUpPosition",
     "0 - Manual|1 - CenterOwner|2 - CenterScreen|3 - Windows Default"},
    {Versions::Later, "form", "PaletteMode", "0 - Halftone|1 - UseZOrder|2 - Custom"},
    {Versions::Later, "", "IMEMode", "0 - NoControl|1 - ON|2 - OFF|3 - DISABLE"},
    {Versions::Later, "", "OLEDragMode", "0 - Manual|1 - Automatic"},
    {Versions::Later, "", "OLEDropMode", "0 - None|1 - Manual|2 - Automatic"},
};

}  // namespace

// Gives the choices of the first fitting row, number and name together. The list is empty for a
// type other than PropEnum, for a class that is not known, and where no row fits, such as a
// ListBox's Style in a version 3 form.
std::vector<std::string> EnumChoices(const Control& c, const PropDef& d) {
  std::vector<std::string> out;
  if (d.type != PropEnum) return out;
  // A form is recognised by being its own form's `self` object, not by its class name.
  const bool form = c.form != nullptr && &c == &c.form->self;
  // A control that belongs to no form is treated as one of the earlier version.
  const bool later = c.form != nullptr && c.form->version >= 4;
  for (const ChoiceRow& row : kChoices) {
    if (!common::EqualsAsciiNoCase(row.prop, d.name)) continue;
    // A row for one version is skipped when the form is of the other; a Both row passes without a
    // look at the version.
    if (row.versions != Versions::Both && (row.versions == Versions::Later) != later) continue;
    // Another maker's control has values of its own, which no row names.
    if (!c.cls->known) break;
    std::string_view cls = row.cls;
    // A "form" row fits the form itself and nothing else, a row with a class name fits controls of
    // that class, and an empty name fits controls and forms alike.
    if (cls == "form" ? !form : (!cls.empty() && (form || c.cls->name != cls))) continue;
    std::string_view names = row.names;
    while (!names.empty()) {
      std::size_t bar = names.find('|');
      // For the last choice `bar` is npos, and substr then takes everything that is left.
      out.emplace_back(names.substr(0, bar));
      names = bar == std::string_view::npos ? std::string_view() : names.substr(bar + 1);
    }
    break;
  }
  return out;
}

// Matches the number together with the " - " behind it, so that value 1 does not pick "10 - Up
// Arrow". The name alone is returned, such as "Center" for 2, or an empty text when the value has
// no listed name.
std::string EnumValueName(const Control& c, const PropDef& d, std::uint32_t value) {
  const std::string number = std::to_string(value);
  for (const std::string& choice : EnumChoices(c, d))
    if (choice.size() > number.size() + 3 && choice.compare(0, number.size(), number) == 0 &&
        choice.compare(number.size(), 3, " - ") == 0)
      return choice.substr(number.size() + 3);
  return {};
}

// ---------------------------------------------------------------------------
// Classes and models.

int ClassDef::Find(std::string_view n) const {
  // The position found is an index into `props`; -1 says there is no such property, so callers
  // must test before indexing.
  auto it = byLowerName.find(Lower(n));
  return it == byLowerName.end() ? -1 : it->second;
}

// Appends a property and returns its position, or -1 with nothing changed when the model would
// grow too large. Existing positions stay valid, since properties are added at the end.
int ClassDef::Add(PropDef def) {
  // A model block is addressed with 16-bit offsets: keep it well inside 64 KB.
  std::size_t bytes = 64;
  // Counts what Model will write: two bytes in the list for a property, and for a custom one also
  // a four-byte description, its name and a terminator. Padding is not counted, but it adds at
  // most one byte a name: 60000 and some 4000 still stay below 65536.
  for (const auto& p : props) bytes += 2 + (p.stdCode < 0 ? 4 + p.name.size() + 1 : 0);
  bytes += name.size() + 1 + 2 + 4 + def.name.size() + 1;
  if (bytes > 60000 || props.size() >= 4000) return -1;
  int pos = static_cast<int>(props.size());
  // The key must be made before the next line moves `def` away.
  byLowerName.emplace(Lower(def.name), pos);
  props.push_back(std::move(def));
  // The record is not rebuilt here but at the next call of Model, so adding many properties costs
  // one rebuild.
  modelStale = true;
  return pos;
}

namespace {
// Writes the low byte first, whatever the machine's byte order. The two bytes must already exist
// in `m`, and anything above 16 bits is cut off, which the size limit in Add prevents for offsets.
void PutU16(std::vector<std::uint8_t>& m, std::size_t at, std::size_t v) {
  m[at] = static_cast<std::uint8_t>(v & 0xFF);
  m[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
}  // namespace

// Model record: header (class name offset at 22, property list offset at 26),
// the class name, the property list ended by 0, then the custom descriptions
// {name offset, flags} and their names.
const std::uint8_t* ClassDef::Model() {
  // The record is built once and kept until Add marks it stale. A rebuild may move the buffer, so
  // a pointer from an earlier call must not be used after a property was added.
  if (!modelStale) return model.data();
  model.assign(32, 0);
  std::size_t nameAt = model.size();
  model.insert(model.end(), name.begin(), name.end());
  model.push_back(0);
  // Pads to an even offset, so that the 16-bit entries that follow are aligned within the record.
  // For "Line" the name starts at 32 and ends with its terminator at 36; one more byte puts the
  // list at 38.
  if (model.size() % 2) model.push_back(0);
  std::size_t listAt = model.size();
  // The list is reserved whole and filled with zeros before any description is appended. The one
  // extra entry is the closing 0 and needs no write of its own.
  model.resize(listAt + 2 * (props.size() + 1), 0);
  for (std::size_t i = 0; i < props.size(); ++i) {
    const PropDef& p = props[i];
    if (p.stdCode >= 0) {
      // A standard property is stored as the complement of its code: 0 becomes 0xFFFF and 5
      // becomes 0xFFFA. Small codes so land at the top of the range, above the offsets that Add
      // keeps low, and code 0 is not mistaken for the end of the list.
      PutU16(model, listAt + 2 * i, static_cast<std::uint16_t>(~static_cast<std::uint16_t>(p.stdCode)));
      continue;
    }
    // Places are kept as offsets, not pointers, because the resize and insert calls below may move
    // the buffer.
    std::size_t descAt = model.size();
    model.resize(descAt + 4, 0);
    std::size_t pn = model.size();
    model.insert(model.end(), p.name.begin(), p.name.end());
    model.push_back(0);
    if (model.size() % 2) model.push_back(0);
    PutU16(model, descAt, pn);
    // The type takes the low four bits and the flags the upper twelve; low bits set in `flags` are
    // dropped.
    PutU16(model, descAt + 2,
           static_cast<std::uint16_t>((p.flags & 0xFFF0u) | (static_cast<std::uint16_t>(p.type) & 0xFu)));
    PutU16(model, listAt + 2 * i, descAt);
  }
  // The two header entries can be filled in now that both offsets are known; until here they held
  // 0.
  PutU16(model, ModelClassNameOffset, nameAt);
  PutU16(model, ModelPropertyListOffset, listAt);
  modelStale = false;
  return model.data();
}

namespace {

// A code that is not in the table gives type 0, and StdRowName gives an empty name for it.
PropertyType StdRowType(int code) {
  for (const auto& row : StandardPropertyTable)
    if (row.code == code) return row.type;
  return 0;
}
const char* StdRowName(int code) {
  for (const auto& row : StandardPropertyTable)
    if (row.code == code) return row.name;
  return "";
}

// Defaults are written as a form file would write them and go through the same parser. An empty or
// unreadable text leaves the plain initial PropValue, and no error is reported.
PropValue DefaultFrom(PropertyType t, const char* text) {
  PropValue v;
  if (text && *text) (void)ParseValueText(t, text, v);
  return v;
}

// Gathers a class property by property; the calls return the builder so that they can be chained.
// The order of the calls is the order in `props` and in the model's list, so moving a call changes
// the positions.
struct Builder {
  ClassDef c;
  // Adds a standard property: the name and type come from the table, and the caller gives just the
  // code and the default.
  Builder& S(int code, const char* def = "") {
    PropDef p;
    p.name = StdRowName(code);
    p.type = StdRowType(code);
    p.stdCode = code;
    p.def = DefaultFrom(p.type, def);
    (void)c.Add(std::move(p));
    return *this;
  }
  // Adds a property with a name and type given here. Its stdCode is left as PropDef sets it.
  Builder& C(const char* n, PropertyType t, const char* def = "", std::uint16_t flags = 0) {
    PropDef p;
    p.name = n;
    p.type = t;
    p.flags = flags;
    p.def = DefaultFrom(t, def);
    (void)c.Add(std::move(p));
    return *this;
  }
  // The font group, with the designer's default font.
  Builder& Font() {
    // The font's name carries quotes within the string because a text default is read by
    // ParseQuoted, which refuses a bare word.
    return S(StdFontName, "\"MS Sans Serif\"")
        .S(StdFontBold, "-1")
        .S(StdFontItalic, "0")
        .S(StdFontSize, "8.25")
        .S(StdFontStrikethru, "0")
        .S(StdFontUnderline, "0");
  }
  // What every visible control has.
  Builder& Place(bool focus) {
    // The size is a common starting value for all controls placed this way, whatever their class.
    S(StdName)
        .S(StdIndex, "-1")
        .S(StdLeft, "0")
        .S(StdTop, "0")
        .S(StdWidth, "1215")
        .S(StdHeight, "495")
        .S(StdEnabled, "-1")
        .S(StdVisible, "-1")
        .S(StdMousePointer, "0");
    S(StdDragMode, "0").S(StdDragIcon, "0").S(StdTag);
    // Label and Frame pass false and add TabIndex themselves, so they have a place in the tab
    // order but no TabStop.
    if (focus) S(StdTabIndex, "0").S(StdTabStop, "-1").S(StdHelpContextID, "0");
    return *this;
  }
  Builder& Colors() { return S(StdBackColor, "&H80000005&").S(StdForeColor, "&H80000008&"); }
  Builder& Link() { return S(StdLinkMode, "0").S(StdLinkItem).S(StdLinkTopic).S(StdLinkTimeout, "50"); }
  Builder& Data() { return S(StdDataSource).S(StdDataField).S(StdDataChanged, "0"); }
  Builder& Hidden() { return C("hWnd", PropLong, "0", PropFlagNoScript1); }
};

}  // namespace

// Defaults that differ by the version a form file was saved by
// (docs/version-defaults.md gives the evidence for each).
namespace later_versions {
namespace {
// The font of a form: MS Sans Serif 8.25 as before, but not bold.
const PropValue kNotBold{0, {}};
// The dialog face (button face) that forms and the controls drawn on them take.
const PropValue kButtonFace{static_cast<std::int32_t>(0x8000000Fu), {}};

// Asks for `known` as well as the name, so that another library's control that happens to be
// called Label keeps its own default.
bool TakesButtonFace(const ClassDef& cls) {
  static constexpr std::string_view kClasses[] = {"form", "Label", "CommandButton", "Frame", "PictureBox"};
  for (std::string_view n : kClasses)
    if (cls.known && cls.name == n) return true;
  return false;
}

// The text colour on that face (button text).
const PropValue kButtonText{static_cast<std::int32_t>(0x80000012u), {}};

// Not the same list as for the face: CheckBox and OptionButton are here, and CommandButton, which
// has no ForeColor among its built-in properties, is not.
bool TakesButtonText(const ClassDef& cls) {
  static constexpr std::string_view kClasses[] = {"form",     "Label",        "Frame",
                                                  "CheckBox", "OptionButton", "PictureBox"};
  for (std::string_view n : kClasses)
    if (cls.known && cls.name == n) return true;
  return false;
}

// Tests a range, so it rests on the font codes being numbered without a stranger between
// StdFontName and StdFontSize.
bool IsFontCode(int code) { return code >= StdFontName && code <= StdFontSize; }
}  // namespace
}  // namespace later_versions

// Finds the value a property shows when the file gives none. It returns a reference to the class's
// value, a constant above or the form's own value, so nothing is copied. `prop` must be a valid
// position in `props`; it is not checked.
const PropValue& Control::Default(int prop) const {
  const PropDef& d = cls->props[static_cast<std::size_t>(prop)];
  // Custom properties, controls without a form and forms below version 4 use the class's own
  // default.
  if (!form || form->version < 4 || d.stdCode < 0) return d.def;
  if (later_versions::IsFontCode(d.stdCode)) {
    // The form itself must not take this branch: it would be asking itself for the font it is
    // looking for.
    if (this != &form->self) {
      // A control without a Font block shows its form's font.
      const ClassDef* fc = form->self.cls;
      // The property is looked up by its standard code because the same font property stands at
      // different positions in different classes. An MDI form's class is built without fonts; the
      // search may then find nothing and the lines below decide.
      for (std::size_t p = 0; fc && p < fc->props.size(); ++p)
        if (fc->props[p].stdCode == d.stdCode) return form->self.Get(static_cast<int>(p));
    }
    return d.stdCode == StdFontBold ? later_versions::kNotBold : d.def;
  }
  // Both kinds of form have the class name "form", so the file's class tells them apart. With
  // "VB.MDIForm" the part behind the dot is compared; without a dot rfind gives npos, and adding 1
  // wraps to 0, which takes the whole text.
  const bool mdi =
      cls->isForm && common::EqualsAsciiNoCase(fileClass.substr(fileClass.rfind('.') + 1), "MDIForm");
  if (d.stdCode == StdBackColor && !mdi && later_versions::TakesButtonFace(*cls))
    return later_versions::kButtonFace;
  if (d.stdCode == StdForeColor && !mdi && later_versions::TakesButtonText(*cls))
    return later_versions::kButtonText;
  return d.def;
}

namespace {

// Builds both kinds of form. An MDI form goes without the text colour, border, font, link and
// drawing properties, and has another background default.
ClassDef FormDef(bool mdi) {
  Builder b;
  b.c.name = "form";  // an MDI form is a form to scripts and to the undo journal
  b.c.isForm = true;
  b.S(StdFormName)
      .S(StdFormLeft, "0")
      .S(StdFormTop, "0")
      .S(StdWidth, "7200")
      .S(StdHeight, "5400")
      .S(StdBackColor, mdi ? "&H8000000C&" : "&H80000005&");
  if (!mdi)
    b.S(StdForeColor, "&H80000008&")
        .S(StdFormBorderStyle, "2")
        .S(StdClipControls, "-1")
        .Font()
        .S(StdLinkMode, "0")
        .S(StdLinkTopic);
  b.S(StdCaption)
      .S(StdEnabled, "-1")
      .S(StdHelpContextID, "0")
      .S(StdMousePointer, "0")
      .S(StdTag)
      .S(StdVisible, "-1");
  b.C("AutoRedraw", PropBoolean, "0")
      .C("ClientHeight", PropMeasure10, "5010")
      .C("ClientLeft", PropMeasure8, "0");
  b.C("ClientTop", PropMeasure10, "0").C("ClientWidth", PropMeasure8, "7080");
  b.C("Icon", PropPicture, "0").C("Picture", PropPicture, "0").C("WindowState", PropEnum, "0");
  // The scale is a measure: a script reads it rounded to thousandths, as it reads Left or Width.
  b.C("ScaleHeight", PropMeasure10, "5010").C("ScaleLeft", PropMeasure8, "0").C("ScaleMode", PropEnum, "1");
  b.C("ScaleTop", PropMeasure10, "0").C("ScaleWidth", PropMeasure8, "7080");
  if (!mdi) {
    b.C("ControlBox", PropBoolean, "-1").C("MaxButton", PropBoolean, "-1").C("MinButton", PropBoolean, "-1");
    b.C("KeyPreview", PropBoolean, "0")
        .C("MDIChild", PropBoolean, "0")
        .C("FillColor", PropColor, "&H00000000&");
    b.C("FillStyle", PropEnum, "1").C("DrawMode", PropEnum, "13").C("DrawStyle", PropEnum, "0");
    b.C("DrawWidth", PropInteger, "1").C("FontTransparent", PropBoolean, "-1");
  }
  b.C("Appearance", PropEnum, "1").Hidden().C("hDC", PropLong, "0", PropFlagNoScript2);
  // The move is needed: `b.c` is a member, and returning it plainly would copy the whole class.
  return std::move(b.c);
}

// Appends the toolbox classes and then the two forms to `State().known`. It does not empty the
// list first, so it must run on an empty one, as EnsureBuilt and ResetClasses see to.
void BuildKnown() {
  // Moves the class out of the builder, which must not be used afterwards; the blocks below
  // therefore make a new one for each class.
  auto add = [](Builder& b) { State().known.push_back(std::move(b.c)); };
  {
    Builder b;
    b.c.name = "CommandButton";
    b.Place(true).S(StdBackColor, "&H80000005&").S(StdCaption).Font();
    b.C("Cancel", PropBoolean, "0").C("Default", PropBoolean, "0").C("Value", PropBoolean, "0").Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "TextBox";
    b.Place(true).Colors().S(StdBorderStyle, "1").S(StdText).Font().Link().Data();
    b.C("Alignment", PropEnum, "0").C("MultiLine", PropBoolean, "0").C("ScrollBars", PropEnum, "0");
    b.C("MaxLength", PropLong, "0")
        .C("PasswordChar", PropCountedText, "")
        .C("HideSelection", PropBoolean, "-1");
    b.C("SelStart", PropLong, "0", PropFlagNoScript2)
        .C("SelLength", PropLong, "0", PropFlagNoScript2)
        .Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "Label";
    b.Place(false).S(StdTabIndex, "0").Colors().S(StdBorderStyle, "0").S(StdCaption).Font().Link().Data();
    b.C("Alignment", PropEnum, "0").C("AutoSize", PropBoolean, "0").C("BackStyle", PropEnum, "1");
    b.C("WordWrap", PropBoolean, "0");
    add(b);
  }
  {
    Builder b;
    b.c.name = "Frame";
    b.Place(false).S(StdTabIndex, "0").Colors().S(StdCaption).S(StdClipControls, "-1").Font().Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "CheckBox";
    b.Place(true).Colors().S(StdCaption).Font().Data();
    // Value is an enumeration here because a check box can also be grayed; the option button's
    // below is a Boolean.
    b.C("Alignment", PropEnum, "0").C("Value", PropEnum, "0").Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "OptionButton";
    b.Place(true).Colors().S(StdCaption).Font();
    b.C("Alignment", PropEnum, "0").C("Value", PropBoolean, "0").Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "ListBox";
    b.Place(true).Colors().Font().Data();
    b.C("Columns", PropInteger, "0").C("MultiSelect", PropEnum, "0").C("Sorted", PropBoolean, "0");
    b.C("ListIndex", PropInteger, "-1", PropFlagNoScript2).Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "ComboBox";
    b.Place(true).Colors().S(StdText).Font().Data();
    b.C("Sorted", PropBoolean, "0").C("Style", PropEnum, "0").Hidden();
    add(b);
  }
  {
    Builder b;
    b.c.name = "PictureBox";
    b.Place(true)
        .S(StdAlign, "0")
        .Colors()
        .S(StdBorderStyle, "1")
        .S(StdClipControls, "-1")
        .Font()
        .Link()
        .Data();
    b.C("AutoRedraw", PropBoolean, "0").C("AutoSize", PropBoolean, "0").C("Picture", PropPicture, "0");
    b.C("ScaleHeight", PropMeasure10, "0").C("ScaleLeft", PropMeasure8, "0").C("ScaleMode", PropEnum, "1");
    b.C("ScaleTop", PropMeasure10, "0")
        .C("ScaleWidth", PropMeasure8, "0")
        .C("FillColor", PropColor, "&H00000000&");
    b.C("DrawMode", PropEnum, "13")
        .C("DrawWidth", PropInteger, "1")
        .Hidden()
        .C("hDC", PropLong, "0", PropFlagNoScript2);
    add(b);
  }
  {
    Builder b;
    b.c.name = "Image";
    b.Place(false).S(StdBorderStyle, "0").Data();
    b.C("Picture", PropPicture, "0").C("Stretch", PropBoolean, "0");
    add(b);
  }
  {
    Builder b;
    b.c.name = "Shape";
    // Does not use Place, which would also give it Enabled, a mouse pointer and the drag
    // properties.
    b.S(StdName)
        .S(StdIndex, "-1")
        .S(StdLeft, "0")
        .S(StdTop, "0")
        .S(StdWidth, "1215")
        .S(StdHeight, "495")
        .S(StdVisible, "-1")
        .S(StdTag)
        .S(StdBackColor, "&H80000005&");
    b.C("BackStyle", PropEnum, "0")
        .C("BorderColor", PropColor, "&H80000008&")
        .C("BorderStyle", PropEnum, "1");
    b.C("BorderWidth", PropInteger, "1")
        .C("FillColor", PropColor, "&H00000000&")
        .C("FillStyle", PropEnum, "1");
    b.C("Shape", PropEnum, "0").C("DrawMode", PropEnum, "13");
    add(b);
  }
  {
    Builder b;
    b.c.name = "Line";
    // A line is placed by its two end points, so it has no Left, Top, Width or Height.
    b.S(StdName).S(StdIndex, "-1").S(StdVisible, "-1").S(StdTag);
    b.C("BorderColor", PropColor, "&H80000008&")
        .C("BorderStyle", PropEnum, "1")
        .C("BorderWidth", PropInteger, "1");
    b.C("DrawMode", PropEnum, "13").C("X1", PropMeasure8, "0").C("X2", PropMeasure8, "0");
    b.C("Y1", PropMeasure10, "0").C("Y2", PropMeasure10, "0");
    add(b);
  }
  {
    Builder b;
    b.c.name = "Timer";
    // A timer has a position on the form but no size and no Visible.
    b.S(StdName).S(StdIndex, "-1").S(StdLeft, "0").S(StdTop, "0").S(StdEnabled, "-1").S(StdTag);
    b.C("Interval", PropLong, "0");
    add(b);
  }
  // The two scroll bars differ in nothing but their name.
  for (const char* scroll : {"HScrollBar", "VScrollBar"}) {
    Builder b;
    b.c.name = scroll;
    b.Place(true);
    b.C("LargeChange", PropInteger, "1").C("SmallChange", PropInteger, "1").C("Max", PropInteger, "32767");
    b.C("Min", PropInteger, "0").C("Value", PropInteger, "0").Hidden();
    add(b);
  }
  for (const char* fileCtl : {"DriveListBox", "DirListBox", "FileListBox"}) {
    Builder b;
    b.c.name = fileCtl;
    b.Place(true).Colors().Font().Hidden();
    // The file list alone gets the file filters and MultiSelect; the pointers are compared as text
    // through string_view, since `==` on them would compare addresses.
    if (std::string_view(fileCtl) == "FileListBox") {
      b.C("Archive", PropBoolean, "-1").C("Hidden", PropBoolean, "0").C("Normal", PropBoolean, "-1");
      b.C("Pattern", PropCountedText, "\"*.*\"")
          .C("ReadOnly", PropBoolean, "-1")
          .C("System", PropBoolean, "0");
      b.C("MultiSelect", PropEnum, "0");
    }
    add(b);
  }
  {
    Builder b;
    b.c.name = "Menu";
    b.S(StdName)
        .S(StdIndex, "-1")
        .S(StdCaption)
        .S(StdEnabled, "-1")
        .S(StdHelpContextID, "0")
        .S(StdTag)
        .S(StdVisible, "-1");
    b.C("Checked", PropBoolean, "0").C("WindowList", PropBoolean, "0");
    b.C("Shortcut", PropText, "", PropFlagNoScript1);  // the designer's key names, not a script value
    add(b);
  }
  // Marks the toolbox classes as known in one pass. EnumChoices and the later-version defaults
  // pass over classes without this mark.
  for (auto& c : State().known) c.known = true;
  // The two forms must stay the last entries, the ordinary one before the MDI one, because
  // FormClass counts from the end.
  State().known.push_back(FormDef(false));
  State().known.back().known = true;
  State().known.push_back(FormDef(true));
  State().known.back().known = true;
  State().classesBuilt = true;
}

// Builds the classes on first use, so lookups need no start-up call. The flag is read without a
// lock.
void EnsureBuilt() {
  if (!State().classesBuilt) BuildKnown();
}

}  // namespace

ClassDef* FormClass(bool mdi) {
  EnsureBuilt();
  // With `mdi` the last entry, without it the last but one.
  return &State().known[State().known.size() - (mdi ? 1 : 2)];
}

// Drops what files have added, both custom classes and properties added to toolbox classes.
// Pointers to ClassDef handed out earlier are invalid afterwards, so no form may still be using
// one.
void ResetClasses() {
  State().custom.clear();
  State().known.clear();
  BuildKnown();
}

// A file's class name: the library prefix ("VB.", "Threed.") is dropped; the
// toolbox classes are found by name, anything else is a custom control whose
// model grows with the properties its files list (so does a toolbox class's,
// for the properties of later versions: Appearance, ToolTipText, ...).
ClassDef* ClassForFileName(std::string_view fileClass) {
  // Never returns null: a name that is not found gets a new class. The pointer leads to the shared
  // entry in State(), so a property added through it shows in all controls of that class.
  EnsureBuilt();
  std::string_view lib;
  std::string_view bare = fileClass;
  // Splits at the last dot: "VB.TextBox" gives "VB" and "TextBox", and a name without a dot has an
  // empty library, which counts as VB.
  if (auto dot = fileClass.rfind('.'); dot != std::string_view::npos) {
    lib = fileClass.substr(0, dot);
    bare = fileClass.substr(dot + 1);
  }
  bool vbLib = lib.empty() || common::EqualsAsciiNoCase(lib, "VB");
  if (vbLib) {
    // The forms need their own tests, as both carry the name "form"; the loop below skips them.
    if (common::EqualsAsciiNoCase(bare, "Form")) return FormClass(false);
    if (common::EqualsAsciiNoCase(bare, "MDIForm")) return FormClass(true);
    for (auto& c : State().known)
      if (!c.isForm && common::EqualsAsciiNoCase(c.name, bare)) return &c;
  }
  // Custom classes are compared by the name without its library, so the same name from two
  // libraries shares one class. A toolbox name under another library, such as "Other.Label", also
  // ends up here and is not marked known.
  for (auto& c : State().custom)
    if (common::EqualsAsciiNoCase(c.name, bare)) return &c;
  ClassDef c;
  // A name that ends in a dot has nothing behind it; the whole text is then used, so the class is
  // not left without a name.
  c.name = std::string(bare.empty() ? fileClass : bare);
  // The properties every control has, so that Name, Index and placement work on any control.
  Builder b;
  b.c = std::move(c);
  b.S(StdName)
      .S(StdIndex, "-1")
      .S(StdLeft, "0")
      .S(StdTop, "0")
      .S(StdWidth, "0")
      .S(StdHeight, "0")
      .S(StdEnabled, "-1")
      .S(StdVisible, "-1")
      .S(StdTag);
  State().custom.push_back(std::move(b.c));
  return &State().custom.back();
}

}  // namespace designer
