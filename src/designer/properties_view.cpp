// The properties window and the project window, as the designer's models:
// rows built from the classes' property descriptions and the values the
// controls hold, and edits parsed by the property's type and handed to the
// designer's own edit operations.
#include "designer/properties_view.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/file.h"
#include "common/text.h"
#include "designer/editing.h"
#include "designer/registry.h"
#include "platform/filedlg.h"
#include "platform/platform.h"

namespace designer {

namespace {

// A Boolean has fixed choices and other types ask EnumChoices, which gives none where no values
// are named. Texts and ParseTyped both look for an entry by its "2 - " beginning, so the entries
// must keep that form.
std::vector<std::string> ChoicesFor(const Control& c, const PropDef& d) {
  if (d.type == PropBoolean) return {"True", "False"};
  return EnumChoices(c, d);
}

// Which properties the window lists: those a script may set at design time.
bool Listed(const PropDef& d) {
  // The two hiding flags count for custom descriptions alone, those with a standard code below 0;
  // a standard property stays listed whatever its flags hold.
  return !d.opaque && !(d.stdCode < 0 && (d.flags & (PropFlagNoScript1 | PropFlagNoScript2)));
}

// Relies on the single and measure types standing next to each other in PropertyType, with
// PropSingle first and PropMeasure11 last.
bool IsMeasure(PropertyType t) { return t >= PropSingle && t <= PropMeasure11; }
// Tests a range of standard codes, not names. EditFont depends on the codes of all six properties
// it sets lying between StdFontName and StdFontSize.
bool IsFontProp(const PropDef& d) { return d.stdCode >= StdFontName && d.stdCode <= StdFontSize; }

EditKind KindOf(const PropDef& d) {
  // Tested before the type, which would otherwise decide the editor; the other font properties are
  // edited by their type, so a font size gets the number editor.
  if (d.stdCode == StdFontName) return EditKind::Font;
  switch (d.type) {
    case PropInteger:
    case PropLong:
    case PropSingle:
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: return EditKind::Number;
    case PropBoolean: return EditKind::Boolean;
    case PropEnum: return EditKind::Choice;
    case PropColor: return EditKind::Color;
    case PropPicture: return EditKind::Picture;
    default: return EditKind::Text;
  }
}

// ParseTyped enforces the same limits the row shows, so the window and the edit agree. A type
// without a numeric range gets 0 to 0.
void RangeOf(const PropDef& d, double& min, double& max) {
  switch (d.type) {
    case PropInteger:
      // An Index may go down to -1, which stands for a control without an index; an empty text is
      // read as that value.
      min = d.stdCode == StdIndex ? -1 : -32768;
      max = 32767;
      break;
    case PropLong:
      min = -2147483648.0;
      max = 2147483647.0;
      break;
    case PropEnum:
      min = 0;
      max = 255;
      break;
    default:
      // The limit lies just under the largest single, so a number that passes the check stays
      // finite when ParseTyped narrows it to a float.
      min = IsMeasure(d.type) ? -3.4e38 : 0;
      max = IsMeasure(d.type) ? 3.4e38 : 0;
      break;
  }
  // Comes after the switch so that it replaces the wide range the property's type has just given.
  if (d.stdCode == StdFontSize) {
    min = 1;
    max = 2160;
  }
}

std::string PictureText(std::int16_t handle) {
  const Picture* p = FindPicture(handle);
  if (!p) return "(None)";
  // A bitmap begins "BM" behind the length word; an icon's first words are 0 and 1.
  const std::string& b = p->data;
  // The first four bytes are the length word, so the picture's own bytes start at 4. The size is
  // tested first, as a blob may be shorter than the bytes looked at.
  if (b.size() >= 6 && b[4] == 'B' && b[5] == 'M') return "(Bitmap)";
  // These are two little-endian words, 0 and then 1. A file whose second word is 2, which
  // LoadPictureFile also accepts, is shown as "(Picture)".
  if (b.size() >= 8 && b[4] == 0 && b[5] == 0 && b[6] == 1 && b[7] == 0) return "(Icon)";
  return "(Picture)";
}

// A row's file text and shown text for one control.
void Texts(const Control& c, int prop, const std::vector<std::string>& choices, std::string& value,
           std::string& shown) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  const PropValue v = ValueOf(c, prop);
  // A control outside a control array shows an empty Index instead of -1; ParseTyped turns the
  // empty text back into -1, so the row can be edited both ways.
  if (d.stdCode == StdIndex && static_cast<std::int16_t>(v.raw) < 0) {
    value.clear();
    shown.clear();
    return;
  }
  switch (d.type) {
    case PropPicture:
      // The picture's handle is the low 16 bits of the value, read as signed, which is the type
      // AddPicture hands out.
      value = shown = PictureText(static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu));
      return;
    case PropText:
    case PropCountedText:
      value = FileValueText(d, v);
      shown = v.text;
      return;
    case PropBoolean:
      value = FileValueText(d, v);
      // The low word alone decides: -1 has 0xFFFF there and shows True.
      shown = (static_cast<std::uint32_t>(v.raw) & 0xFFFFu) != 0 ? "True" : "False";
      return;
    case PropEnum: {
      value = FileValueText(d, v);
      // The bare number stands when no choice matches. The " - " in the comparison keeps a value
      // of 1 from matching an entry such as "10 - Name".
      shown = value;
      for (const std::string& ch : choices)
        if (ch.rfind(value + " - ", 0) == 0) shown = ch;
      return;
    }
    default: value = shown = FileValueText(d, v); return;
  }
}

std::string ClassLabel(const Control& c) {
  // A form's own record is told from its controls by address, since it lives inside the Form as
  // self. Its label comes from the class on the Begin line, which tells an MDI form from a plain
  // one.
  if (&c == &c.form->self) return c.fileClass.find("MDIForm") != std::string::npos ? "MDIForm" : "Form";
  return c.cls->name;
}

std::string NameLabel(const Control& c) {
  // A control of an array is labelled with its index, as "Option1(2)"; a negative index means it
  // belongs to none.
  return c.index < 0 ? c.name : c.name + "(" + std::to_string(c.index) + ")";
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A number as typed: decimal with sign, point and exponent, or &H hex.
bool ParseNumber(std::string_view text, double& out) {
  text = Trim(text);
  // Text longer than 60 characters is refused before any conversion.
  if (text.empty() || text.size() > 60) return false;
  // Hex is read as a long by the form file's own parser, so the result is a signed 32-bit number.
  // At least one character must follow the "&H".
  if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
    PropValue v;
    if (!ParseValueText(PropLong, text, v)) return false;
    out = v.raw;
    return true;
  }
  // strtod needs a terminating NUL, which a view does not promise, so the text is copied.
  std::string s(text);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // strtod also reads "inf", "nan" and hex floats: only plain numbers count here.
  const bool plain = std::all_of(s.begin(), s.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E';
  });
  // All three tests are needed: "1-2" has only plain characters but strtod stops after the 1, and
  // "1e999" is read to its end but overflows to infinity.
  return plain && end == s.c_str() + s.size() && std::isfinite(out);
}

std::string RangeText(double x) { return NumberText(x); }

// The value a typed text gives a property; "" or why it is no value of it.
std::string ParseTyped(const Control& c, int prop, std::string_view text, PropValue& out) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  // Clears what the caller's value held, so a branch need set just the half its type uses, raw or
  // text.
  out = PropValue{};
  switch (d.type) {
    case PropText:
    // Text is taken as typed, spaces at either end included; the other types trim it first.
    case PropCountedText: out.text = std::string(text); return {};
    case PropBoolean: {
      std::string_view t = Trim(text);
      // True is stored as -1, with all bits set, so a typed "1" is refused.
      if (common::EqualsAsciiNoCase(t, "True") || t == "-1")
        out.raw = -1;
      else if (common::EqualsAsciiNoCase(t, "False") || t == "0")
        out.raw = 0;
      else
        return "must be True or False";
      return {};
    }
    case PropColor: {
      std::string_view t = Trim(text);
      double x = 0;
      // The form file's way of writing a colour is tried first; a text it refuses may still be a
      // whole decimal number of 32 bits.
      if (ParseValueText(PropColor, t, out)) return {};
      if (!ParseNumber(t, x) || x != std::floor(x) || x < 0 || x > 4294967295.0) return "not a colour";
      // Goes through the unsigned type because the upper half does not fit a signed one:
      // 4294967295 is stored as -1 with the same bits.
      out.raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
      return {};
    }
    case PropEnum: {
      // "2 - Center" or "2"; where the designer names the values, one of them.
      std::string_view t = Trim(text);
      // Four digits at most keep the number small enough for atoi, and anything above 255 is
      // refused below.
      std::size_t digits = 0;
      while (digits < t.size() && digits < 4 && t[digits] >= '0' && t[digits] <= '9') ++digits;
      if (digits == 0) return "not one of the values of " + d.name;
      const int n = std::atoi(std::string(t.substr(0, digits)).c_str());
      const std::vector<std::string> choices = ChoicesFor(c, d);
      // The key is rebuilt from the number, so "02" finds "2 - Center" just as "2" does.
      const std::string key = std::to_string(n);
      const bool named = std::any_of(choices.begin(), choices.end(),
                                     [&](const std::string& ch) { return ch.rfind(key + " - ", 0) == 0; });
      // For "2 - Center" the digits give 2, an entry beginning "2 - " makes it named, and raw
      // becomes 2. Where the property has no named values, a bare number from 0 to 255 is enough.
      if ((!choices.empty() && !named) || n > 255) return "not one of the values of " + d.name;
      // Text behind the digits is accepted when the number has a named entry; without one the text
      // must be the number alone.
      if (digits < t.size() && !named) return "not one of the values of " + d.name;
      out.raw = n;
      return {};
    }
    case PropPicture: return "a picture is loaded from a file";
    default: {
      double x = 0, min = 0, max = 0;
      RangeOf(d, min, max);
      std::string_view t = Trim(text);
      if (d.stdCode == StdIndex && t.empty())
        x = -1;
      else if (!ParseNumber(t, x))
        return "not a number";
      // The range is checked before the casts below, which would be undefined for a number the
      // target type cannot hold. A font size of 0 answers "out of range (1 to 2160)".
      if (x < min || x > max) return "out of range (" + RangeText(min) + " to " + RangeText(max) + ")";
      if (d.type == PropInteger || d.type == PropLong) {
        if (x != std::floor(x)) return "not a whole number";
        out.raw = static_cast<std::int32_t>(x);
      } else {
        // Singles and measures are kept as the float's bit pattern in raw, not as a rounded
        // integer.
        out.raw = FloatToRaw(static_cast<float>(x));
      }
      return {};
    }
  }
}

// References that no longer lead to a control are passed over; nullptr means that none is left.
Control* FirstTarget(const std::vector<ControlRef>& targets) {
  for (ControlRef r : targets)
    if (Control* c = Lookup(r)) return c;
  return nullptr;
}

}  // namespace

// The first target still found is the model for the view: its form fills the pick list, and its
// class's properties are the candidates for rows.
PropertiesView ViewPropertiesOf(const std::vector<ControlRef>& targets) {
  PropertiesView view;
  std::vector<Control*> cs;
  for (ControlRef r : targets)
    if (Control* c = Lookup(r); c && std::find(cs.begin(), cs.end(), c) == cs.end()) cs.push_back(c);
  if (cs.empty()) return view;
  for (Control* c : cs) view.targets.push_back(c->ref);
  const Control& first = *cs.front();
  const Form& f = *first.form;
  view.pick.push_back({f.self.ref, f.self.name + " " + ClassLabel(f.self)});
  for (const auto& c : f.controls) view.pick.push_back({c->ref, NameLabel(*c) + " " + ClassLabel(*c)});
  const bool several = cs.size() > 1;
  view.name = several ? std::string() : first.name;
  view.className = ClassLabel(first);
  for (Control* c : cs)
    if (ClassLabel(*c) != view.className) view.className.clear();

  for (std::size_t p = 0; p < first.cls->props.size(); ++p) {
    const PropDef& d = first.cls->props[p];
    // Find gives the first position of a name, so a later property of the same name gets no row;
    // an edit by name could not reach it.
    if (!Listed(d) || first.cls->Find(d.name) != static_cast<int>(p)) continue;
    // Several controls: the properties all of them have, apart from their names.
    if (several && (d.stdCode == StdName || d.stdCode == StdIndex)) continue;
    // Positions differ between classes, so the property is looked up by name in each control's
    // class. The first control is among them and gives p itself.
    std::vector<int> at;
    for (Control* c : cs) {
      const int q = c->cls->Find(d.name);
      if (q < 0 || c->cls->props[static_cast<std::size_t>(q)].type != d.type ||
          !Listed(c->cls->props[static_cast<std::size_t>(q)]))
        break;
      at.push_back(q);
    }
    // The loop above stops at the first control that lacks the property, has it with another type
    // or hides it; the shorter list then drops the row.
    if (at.size() != cs.size()) continue;
    PropertyRow row;
    row.name = d.name;
    row.type = d.type;
    row.edit = KindOf(d);
    row.choices = ChoicesFor(first, d);
    RangeOf(d, row.min, row.max);
    Texts(first, static_cast<int>(p), row.choices, row.value, row.shown);
    for (std::size_t i = 1; i < cs.size(); ++i) {
      std::string v, s;
      // Each control's text is made with its own class's choices, but the file text, not the shown
      // one, decides whether the values differ.
      Texts(*cs[i], at[i], ChoicesFor(*cs[i], cs[i]->cls->props[static_cast<std::size_t>(at[i])]), v, s);
      if (v != row.value) row.mixed = true;
    }
    // A mixed row is left blank so that the first control's value does not pass for the value of
    // all.
    if (row.mixed) row.value.clear(), row.shown.clear();
    view.rows.push_back(std::move(row));
  }
  std::sort(view.rows.begin(), view.rows.end(),
            [](const PropertyRow& a, const PropertyRow& b) { return Lower(a.name) < Lower(b.name); });
  return view;
}

PropertiesView ViewProperties() {
  if (FormList().empty()) return {};
  const Form& f = *FormList().front();
  std::vector<ControlRef> sel = SelectedControls(f.self.ref);
  // With nothing selected, the form itself is the target.
  if (sel.empty()) sel.push_back(f.self.ref);
  return ViewPropertiesOf(sel);
}

Status EditProperty(const std::vector<ControlRef>& targets, std::string_view property,
                    std::string_view text) {
  Control* first = FirstTarget(targets);
  if (!first) return Status::Error("no such form or control");
  std::vector<std::pair<std::string, PropValue>> values;
  // Each target is checked and the text parsed for it before anything is set, so a refusal by a
  // later control leaves the earlier ones as they were.
  for (ControlRef r : targets) {
    Control* c = Lookup(r);
    if (!c) continue;
    const int p = c->cls->Find(property);
    if (p < 0 || !Listed(c->cls->props[static_cast<std::size_t>(p)]))
      return Status::Error("no such property");
    PropValue v;
    if (std::string why = ParseTyped(*c, p, text, v); !why.empty()) return Status::Error(why);
    // The first target's value and its class's spelling of the name go to the edit; for the others
    // the parse serves as a check.
    if (values.empty()) values.push_back({c->cls->props[static_cast<std::size_t>(p)].name, v});
  }
  return SetPropertiesAsEdit(targets, values);
}

Status EditFont(const std::vector<ControlRef>& targets, const FontChoice& font) {
  Control* first = FirstTarget(targets);
  if (!first) return Status::Error("no such form or control");
  if (font.name.empty()) return Status::Error("a font needs a name");
  std::vector<std::pair<std::string, PropValue>> values = {
      {"FontName", PropValue{0, font.name}},
      {"FontSize", PropValue{FloatToRaw(static_cast<float>(font.size)), {}}},
      {"FontBold", PropValue{font.bold ? -1 : 0, {}}},
      {"FontItalic", PropValue{font.italic ? -1 : 0, {}}},
      {"FontUnderline", PropValue{font.underline ? -1 : 0, {}}},
      {"FontStrikethru", PropValue{font.strikethru ? -1 : 0, {}}}};
  for (ControlRef r : targets)
    if (Control* c = Lookup(r))
      for (const auto& [name, v] : values) {
        const int p = c->cls->Find(name);
        // The standard code is tested as well as the name, so a property that merely shares a font
        // property's name does not count as a font.
        if (p < 0 || !IsFontProp(c->cls->props[static_cast<std::size_t>(p)]))
          return Status::Error(c->name + " has no font");
      }
  return SetPropertiesAsEdit(targets, values);
}

Status LoadPictureFile(const std::vector<ControlRef>& targets, std::string_view property,
                       const std::string& path) {
  Control* first = FirstTarget(targets);
  if (!first) return Status::Error("no such form or control");
  const int p = first->cls->Find(property);
  if (p < 0 || first->cls->props[static_cast<std::size_t>(p)].type != PropPicture)
    return Status::Error("no such picture property");
  const std::string name = first->cls->props[static_cast<std::size_t>(p)].name;
  // An empty path sets the value 0, which means no picture.
  if (path.empty()) return SetPropertiesAsEdit(targets, {{name, PropValue{}}});
  std::string bytes, why;
  if (!common::ReadWholeFile(path, bytes, why)) return Status::Error(path + ": " + why);
  const bool bitmap = bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M';
  // The header's words are little-endian: 0, then 1 for an icon or 2 for a cursor.
  const bool icon = bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
                    bytes[3] == 0;
  if (!bitmap && !icon) return Status::Error(path + ": not a bitmap or an icon");
  // Keeps the blob, four bytes longer than the file, within a signed 32-bit size.
  if (bytes.size() > 0x7FFFFFF0u) return Status::Error(path + ": too large for a picture");
  Picture pic;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  // Writes the length word low byte first: a file of 1078 bytes (0x436) begins with 36 04 00 00.
  // PictureText relies on these four bytes being there.
  for (int i = 0; i < 4; ++i) pic.data.push_back(static_cast<char>((n >> (8 * i)) & 0xFFu));
  pic.data += bytes;
  pic.dataOk = true;
  const std::int16_t handle = AddPicture(std::move(pic));
  // AddPicture answers 0 when it gives no handle, and 0 as a value would read as no picture.
  if (handle == 0) return Status::Error("too many pictures");
  return SetPropertiesAsEdit(targets, {{name, PropValue{handle, {}}}});
}

Status ChoosePictureFile(const std::vector<ControlRef>& targets, std::string_view property) {
  // Zeroed because the dialog takes the buffer's content as the file name to start with.
  char file[260] = {};
  OPENFILENAME ofn;
  // The filter is a list of label and pattern pairs, each ended by a NUL; the list ends with an
  // empty string, made by the last written NUL and the literal's own.
  ofn.lpstrFilter =
      "Pictures (*.BMP;*.ICO)\0*.bmp;*.ico\0Bitmaps (*.BMP)\0*.bmp\0Icons (*.ICO)\0*.ico\0All Files "
      "(*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Load Picture";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // A cancelled dialog is no error, so the caller gets Ok and nothing is set.
  if (!GetOpenFileName(&ofn)) return Status::Ok();
  return LoadPictureFile(targets, property, file);
}

const std::vector<NamedColor>& SystemColors() {
  static const std::vector<NamedColor> colors = [] {
    const char* names[] = {"Scroll Bars",
                           "Desktop",
                           "Active Title Bar",
                           "Inactive Title Bar",
                           "Menu Bar",
                           "Window Background",
                           "Window Frame",
                           "Menu Text",
                           "Window Text",
                           "Active Title Bar Text",
                           "Active Border",
                           "Inactive Border",
                           "Application Workspace",
                           "Highlight",
                           "Highlight Text",
                           "Button Face",
                           "Button Shadow",
                           "Disabled Text",
                           "Button Text",
                           "Inactive Title Bar Text",
                           "Button Highlight"};
    std::vector<NamedColor> out;
    std::uint32_t i = 0;
    // The colour's number is the name's place in the list above with the top bit set, so "Button
    // Face", at place 15, is 0x8000000F. Moving a name changes its colour.
    for (const char* n : names) out.push_back({n, 0x80000000u + i++});
    return out;
  }();
  return colors;
}

const std::vector<NamedColor>& PaletteColors() {
  // The sixteen colours of the display, written as the form file writes a colour (blue, green, red).
  static const std::vector<NamedColor> colors = {
      {"Black", 0x000000},       {"Blue", 0x800000},          {"Green", 0x008000},
      {"Cyan", 0x808000},        {"Red", 0x000080},           {"Magenta", 0x800080},
      {"Yellow", 0x008080},      {"White", 0xC0C0C0},         {"Gray", 0x808080},
      {"Light Blue", 0xFF0000},  {"Light Green", 0x00FF00},   {"Light Cyan", 0xFFFF00},
      {"Light Red", 0x0000FF},   {"Light Magenta", 0xFF00FF}, {"Light Yellow", 0x00FFFF},
      {"Bright White", 0xFFFFFF}};
  return colors;
}

ProjectView ViewProject() {
  ProjectView view;
  view.projectFile = std::filesystem::path(State().projectPath).filename().string();
  const std::vector<ControlRef> changed = ChangedForms();
  const Form* active = FormList().empty() ? nullptr : FormList().front();
  // Walks the owned forms because the forms list changes its order when a form is activated; that
  // list serves here just to tell which form is active.
  for (const auto& f : State().owned) {
    ProjectEntry e;
    e.form = f->self.ref;
    e.name = f->self.name;
    e.file = std::filesystem::path(f->path).filename().string();
    e.changed = std::find(changed.begin(), changed.end(), f->self.ref) != changed.end();
    e.active = f.get() == active;
    view.forms.push_back(std::move(e));
  }
  return view;
}

Status ViewForm(ControlRef form) {
  Control* c = Lookup(form);
  if (!c) return Status::Error("no such form");
  Form& f = *c->form;
  // The handle may belong to a window that is gone, so it is tested first. The form becomes the
  // active one even without a window.
  if (f.hwnd && IsWindow(f.hwnd)) {
    BringWindowToTop(f.hwnd);
    (void)SetActiveWindow(f.hwnd);
  }
  ActivateForm(&f);
  return Status::Ok();
}

}  // namespace designer
