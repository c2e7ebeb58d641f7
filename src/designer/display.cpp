// The designer's controls as the front end sees them: each form window's
// controls listed as decorations of its snapshot (class, name, caption, pixel
// rectangle in the form's client area, selection), and a click on one of them
// picking or toggling it in the selection.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "designer/form_file.h"
#include "designer/form_window.h"
#include "designer/index.h"
#include "designer/metafile.h"
#include "designer/registry.h"
#include "platform/display.h"
#include "platform/platform.h"

namespace designer {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr int kIconPixels = 28;  // a control with no size of its own (a Timer) shows as an icon

Form* FormOfWindow(HWND hwnd) { return IndexFormOfWindow(hwnd); }

bool IsMeasureType(PropertyType t) { return t >= PropSingle && t <= PropMeasure11; }

// A position or size property in twips, or nothing when the class has no such property.
std::optional<double> Twips(const Control& c, const char* name) {
  const int p = c.cls->Find(name);
  if (p < 0) return std::nullopt;
  const PropDef& d = c.cls->props[static_cast<std::size_t>(p)];
  const PropValue& v = c.Get(p);
  double x = 0;
  if (IsMeasureType(d.type))
    x = static_cast<double>(RawToFloat(v.raw));
  else if (d.type == PropInteger || d.type == PropLong)
    x = static_cast<double>(v.raw);
  else
    return std::nullopt;
  if (!std::isfinite(x)) return 0.0;
  return x;
}

// Twips to pixels, truncated as the form window is placed, kept within a range
// any later arithmetic on it stays clear of overflow.
int ToPixels(double twips) {
  const double px = std::trunc(twips / kTwipsPerPixel);
  return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}

std::string DisplayName(const Control& c) {
  if (c.index < 0) return c.name;
  return c.name + "(" + std::to_string(c.index) + ")";
}

std::string CaptionOf(const Control& c) {
  for (const char* prop : {"Caption", "Text"}) {
    const int p = c.cls->Find(prop);
    if (p < 0) continue;
    const PropertyType t = c.cls->props[static_cast<std::size_t>(p)].type;
    if (t == PropText || t == PropCountedText) return c.Get(p).text;
  }
  return {};
}

bool IsMenu(const Control& c) { return common::EqualsAsciiNoCase(c.cls->name, "Menu"); }

// The chain of containers above a control, nearest first; stops at a broken or
// circular link rather than follow it.
std::vector<const Control*> Containers(const Form& f, const Control& c) {
  std::vector<const Control*> chain;
  int at = c.container;
  while (at >= 0 && static_cast<std::size_t>(at) < f.controls.size() && chain.size() < f.controls.size()) {
    const Control* k = f.controls[static_cast<std::size_t>(at)].get();
    if (k == &c) break;
    chain.push_back(k);
    at = k->container;
  }
  return chain;
}

// The pictures a browser decodes itself, by the first bytes of their file.
const char* PictureMime(std::string_view bytes) {
  auto starts = [&bytes](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  if (starts(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (starts(std::string_view("\0\0\2\0", 4))) return "image/x-icon";  // a cursor: the same layout
  if (starts("BM")) return "image/bmp";
  if (starts("GIF8")) return "image/gif";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  return nullptr;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// Larger pictures are left to the control's outline: every snapshot carries
// the ones shown, and the page builds them again each time it draws.
constexpr std::size_t kPictureLimit = 64 * 1024;

std::uint32_t Dword(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// A metafile, which the browser cannot decode, drawn as SVG; kept for the
// snapshots that follow, since every one of them carries it again.
// One larger than a snapshot carries is its frame alone.
std::string MetafileUrl(std::string_view file, bool large) {
  if (large)
    return "data:image/svg+xml;base64," + Base64(MetafileSvg(file, State().codePage, MetafileDetail::Frame));
  static std::map<std::string, std::string> made;
  std::string key = std::to_string(State().codePage) + ':' + std::string(file);
  if (auto it = made.find(key); it != made.end()) return it->second;
  if (made.size() >= 32) made.clear();
  std::string url = "data:image/svg+xml;base64," + Base64(MetafileSvg(file, State().codePage));
  return made.emplace(std::move(key), std::move(url)).first->second;
}

// The picture property `name` of a control as a data: URL, when its side-file
// blob holds a bitmap, icon, GIF or JPEG; "" otherwise. A blob is its length
// word and the picture's file, which the later versions put behind a header
// of their own ("lt", two zero bytes, and the file's length).
std::string PictureUrl(const Control& c, const char* name) {
  const int p = c.cls->Find(name);
  if (p < 0 || c.cls->props[static_cast<std::size_t>(p)].type != PropPicture) return {};
  const auto handle = static_cast<std::int16_t>(static_cast<std::uint32_t>(c.Get(p).raw) & 0xFFFFu);
  const Picture* pic = handle != 0 ? FindPicture(handle) : nullptr;
  if (pic == nullptr || !pic->dataOk || pic->data.size() < 4) return {};
  std::string_view file(pic->data);
  file.remove_prefix(4);
  if (file.size() >= 8 && file.substr(0, 4) == std::string_view("lt\0\0", 4)) {
    const std::uint32_t length = Dword(file, 4);
    file.remove_prefix(8);
    if (length < file.size()) file = file.substr(0, length);
  }
  if (IsMetafile(file)) return MetafileUrl(file, file.size() > kPictureLimit);
  if (file.size() > kPictureLimit) return {};
  const char* mime = PictureMime(file);
  if (mime == nullptr) return {};
  return std::string("data:") + mime + ";base64," + Base64(file);
}

// A colour property as the page draws it, "#rrggbb", when the control's file
// gives it; a system colour as the classic desktop scheme has it. "" otherwise:
// the page draws the class's usual colour.
// With `orDefault`, an unlisted colour is the one the version shows.
std::string ColorCss(const Control& c, const char* name, bool orDefault = false) {
  const int p = c.cls->Find(name);
  if (p < 0 || c.cls->props[static_cast<std::size_t>(p)].type != PropColor ||
      (!orDefault &&
       std::none_of(c.slots.begin(), c.slots.end(), [p](const auto& s) { return s.prop == p; })))
    return {};
  const auto v = static_cast<std::uint32_t>(c.Get(p).raw);
  if ((v & 0x80000000u) != 0) {
    // Window background and text, button face and text, the desktop's classic scheme.
    switch (v & 0xFFu) {
      case 0x05: return "#ffffff";
      case 0x08:
      case 0x12: return "#000000";
      case 0x0F: return "#c0c0c0";
      default: return {};
    }
  }
  char css[8];
  std::snprintf(css, sizeof css, "#%02x%02x%02x", v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu);
  return css;
}

// A Boolean property of a control, or `fallback` when its class has none.
bool Flag(const Control& c, const char* name, bool fallback) {
  const int p = c.cls->Find(name);
  if (p < 0) return fallback;
  return c.Get(p).raw != 0;
}

// A property's value as the control's file gives it, or `fallback` when the file
// leaves it out: a class learns the later versions' properties (Appearance)
// from the files that list them, without their defaults.
int Listed(const Control& c, const char* name, int fallback) {
  const int p = c.cls->Find(name);
  if (p < 0 || std::none_of(c.slots.begin(), c.slots.end(), [p](const auto& s) { return s.prop == p; }))
    return fallback;
  return c.Get(p).raw;
}

// The font, caption layout and frame a control is drawn with. Its font is read
// as the designer holds it, the version's default or its form's font included.
void DescribeLook(const Form& f, const Control& c, DecorationSnapshot& d) {
  if (const int p = c.cls->Find("FontName"); p >= 0 && c.cls->known) {
    d.fontName = c.Get(p).text;
    const double size = Twips(c, "FontSize").value_or(8.25);  // a Single, read as the measures are
    d.fontSize = size > 0 && size <= 2160 ? size : 8.25;
    d.fontBold = Flag(c, "FontBold", false);
    d.fontItalic = Flag(c, "FontItalic", false);
    d.fontUnderline = Flag(c, "FontUnderline", false);
    d.fontStrikethru = Flag(c, "FontStrikethru", false);
  }
  const std::string& k = c.cls->name;
  auto is = [&k](const char* name) { return common::EqualsAsciiNoCase(k, name); };
  if (is("Label") || is("TextBox") || is("CheckBox") || is("OptionButton"))
    d.alignment = std::clamp(Listed(c, "Alignment", 0), 0, 2);
  // A label's caption wraps within its width, unless it sizes itself to one line (AutoSize without WordWrap).
  d.wordWrap = is("Label") && (Listed(c, "AutoSize", 0) == 0 || Listed(c, "WordWrap", 0) != 0);
  d.mnemonic = !is("Label") || Listed(c, "UseMnemonic", -1) != 0;
  if (is("Label") || is("Image"))
    d.borderStyle = Listed(c, "BorderStyle", 0) != 0 ? 1 : 0;
  else if (is("TextBox") || is("PictureBox") || is("Frame"))
    d.borderStyle = Listed(c, "BorderStyle", 1) != 0 ? 1 : 0;
  // Until the 4.0 forms the intrinsic controls were flat; from then 3-D unless Appearance says flat.
  d.threeD = f.version >= 4 && Listed(c, "Appearance", 1) != 0;
  d.transparent = is("Label") && Listed(c, "BackStyle", 1) == 0;
  // An opaque label covers what is under it with its BackColor, the version's default included.
  if (is("Label") && !d.transparent && d.backColor.empty()) d.backColor = ColorCss(c, "BackColor", true);
  d.enabled = Flag(c, "Enabled", true);
}

// A menu's Shortcut as its line in the form writes it: key names, unquoted.
std::string ShortcutKeys(const Form& f, const Control& c) {
  const int p = c.cls->Find("Shortcut");
  if (p < 0 || c.cls->props[static_cast<std::size_t>(p)].type != PropText) return {};
  if (!c.Get(p).text.empty()) return c.Get(p).text;
  for (const Item& it : c.items) {
    if (it.kind != ItemKind::Prop || it.prop != p) continue;
    if (it.off > f.source.size() || f.source.size() - it.off < it.len) return {};
    std::string_view line = std::string_view(f.source).substr(it.off, it.len);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    line.remove_prefix(eq + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
  }
  return {};
}

// The menus held by the control at `container` (-1: the form itself), in file
// order, as the form's menu bar shows them: hidden ones left out, disabled ones
// grayed, a caption "-" a separator. `depth` bounds a nesting the file may
// make deeper than any menu goes.
std::vector<MenuItemSnapshot> MenusIn(const Form& f, int container, int depth) {
  std::vector<MenuItemSnapshot> items;
  if (depth > 8) return items;
  for (std::size_t i = 0; i < f.controls.size(); ++i) {
    const Control& c = *f.controls[i];
    if (!IsMenu(c) || static_cast<int>(i) == container) continue;
    const bool top = c.container < 0 || static_cast<std::size_t>(c.container) >= f.controls.size();
    if (container < 0 ? !top : c.container != container) continue;
    if (!Flag(c, "Visible", true)) continue;
    MenuItemSnapshot m;
    m.id = c.ref;
    m.text = CaptionOf(c);
    m.separator = m.text == "-";
    // An item of a popup shows its shortcut key at its right, after a tab.
    if (const std::string keys = ShortcutText(ShortcutKeys(f, c)); depth > 0 && !m.separator && !keys.empty())
      m.text += "\t" + keys;
    m.grayed = !Flag(c, "Enabled", true);
    m.checked = Flag(c, "Checked", false);
    m.children = MenusIn(f, static_cast<int>(i), depth + 1);
    items.push_back(std::move(m));
  }
  return items;
}

}  // namespace

// A menu's Shortcut as its popup shows it after a tab: the file's key name
// (^ Ctrl, + Shift, % Alt, then a letter or a {NAME}) as "Ctrl+N", "Shift+F5",
// "Del". A name the designer does not write is shown as the file has it.
std::string ShortcutText(std::string_view keys) {
  while (!keys.empty() && keys.front() == ' ') keys.remove_prefix(1);
  while (!keys.empty() && keys.back() == ' ') keys.remove_suffix(1);
  if (keys.empty()) return {};
  bool ctrl = false, shift = false, alt = false;
  std::size_t i = 0;
  for (; i + 1 < keys.size(); ++i) {
    if (keys[i] == '^')
      ctrl = true;
    else if (keys[i] == '+')
      shift = true;
    else if (keys[i] == '%')
      alt = true;
    else
      break;
  }
  std::string_view key = keys.substr(i);
  std::string name;
  if (key.size() == 1 && key[0] != '{' && key[0] != '}') {
    name = std::string(1, common::AsciiUpper(key[0]));
  } else if (key.size() > 2 && key.front() == '{' && key.back() == '}') {
    std::string upper(key.substr(1, key.size() - 2));
    for (char& ch : upper) ch = common::AsciiUpper(ch);
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"INSERT", "Ins"}, {"INS", "Ins"},        {"DEL", "Del"}, {"DELETE", "Del"},
        {"BKSP", "Bksp"},  {"BACKSPACE", "Bksp"}, {"BS", "Bksp"}};
    for (const auto& [file, shown] : kNames)
      if (upper == file) name = shown;
    if (name.empty() && upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' &&
        std::all_of(upper.begin() + 1, upper.end(), [](char c) { return c >= '0' && c <= '9'; }))
      name = upper;
  }
  if (name.empty()) return std::string(keys);
  return std::string(ctrl ? "Ctrl+" : "") + (shift ? "Shift+" : "") + (alt ? "Alt+" : "") + name;
}

// Fills a form window's snapshot with its controls in file order; menus are the
// window's menu bar, not drawn on the form, and controls inside a menu neither.
namespace {
void (*gToolDecorator)(HWND, WindowSnapshot&) = nullptr;
}  // namespace

void SetToolWindowDecorator(void (*decorator)(HWND hwnd, WindowSnapshot& snapshot)) {
  gToolDecorator = decorator;
}

void DecorateFormWindow(HWND hwnd, WindowSnapshot& snapshot) {
  const Form* f = FormOfWindow(hwnd);
  if (f == nullptr) {
    if (gToolDecorator != nullptr) gToolDecorator(hwnd, snapshot);
    return;
  }
  // The form's Menu controls make its menu bar, above the controls as on the running form.
  if (snapshot.menu.empty()) snapshot.menu = MenusIn(*f, -1, 0);
  snapshot.icon = PictureUrl(f->self, "Icon");
  snapshot.backColor = ColorCss(f->self, "BackColor");
  for (const auto& owned : f->controls) {
    const Control& c = *owned;
    const std::vector<const Control*> chain = Containers(*f, c);
    if (IsMenu(c) || std::any_of(chain.begin(), chain.end(), [](const Control* k) { return IsMenu(*k); }))
      continue;
    // Inside a container the position is the container's, added up to the form.
    double dx = 0, dy = 0;
    for (const Control* k : chain) {
      dx += Twips(*k, "Left").value_or(0);
      dy += Twips(*k, "Top").value_or(0);
    }
    DecorationSnapshot d;
    d.id = c.ref;
    d.kind = c.cls->name;
    d.name = DisplayName(c);
    d.caption = CaptionOf(c);
    d.selected = c.selected && !State().running;  // a running form shows no design selection
    d.backColor = ColorCss(c, "BackColor");
    d.foreColor = ColorCss(c, "ForeColor");
    d.depth = static_cast<int>(chain.size());
    d.container = chain.empty() ? 0 : static_cast<std::uint32_t>(chain.front()->ref);
    // A check box shows its Value (gray for 2), an option button whether it is the one chosen.
    if (const int v = c.cls->Find("Value"); v >= 0) {
      if (common::EqualsAsciiNoCase(c.cls->name, "CheckBox"))
        d.check = std::clamp(c.Get(v).raw, 0, 2);
      else if (common::EqualsAsciiNoCase(c.cls->name, "OptionButton"))
        d.check = c.Get(v).raw != 0 ? 1 : 0;
    }
    DescribeLook(*f, c, d);
    d.picture = PictureUrl(c, "Picture");
    d.stretch =
        !d.picture.empty() && common::EqualsAsciiNoCase(c.cls->name, "Image") && Flag(c, "Stretch", false);
    const std::optional<double> x1 = Twips(c, "X1");
    if (x1 && !Twips(c, "Left")) {
      d.rect.left = ToPixels(dx + *x1);
      d.rect.top = ToPixels(dy + Twips(c, "Y1").value_or(0));
      d.rect.right = ToPixels(dx + Twips(c, "X2").value_or(0));
      d.rect.bottom = ToPixels(dy + Twips(c, "Y2").value_or(0));
    } else {
      const double left = dx + Twips(c, "Left").value_or(0);
      const double top = dy + Twips(c, "Top").value_or(0);
      const std::optional<double> w = Twips(c, "Width");
      const std::optional<double> h = Twips(c, "Height");
      d.rect.left = ToPixels(left);
      d.rect.top = ToPixels(top);
      d.rect.right = w ? ToPixels(left + *w) : d.rect.left + kIconPixels;
      d.rect.bottom = h ? ToPixels(top + *h) : d.rect.top + kIconPixels;
      if (!w || !h) d.visible = false;  // shown at design time only, never on the running form
    }
    snapshot.decorations.push_back(std::move(d));
  }
}

// A click on a form in the designer: on a control alone it selects that control
// only; with Ctrl it toggles the control; on the form's own area it clears the
// selection. A control of another form, or one gone since, is ignored.
LRESULT OnDecorationClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  Form* f = FormOfWindow(hwnd);
  // While the program runs a click on its form is the program's, not a selection.
  if (f == nullptr || State().running) return 0;
  const bool add = lParam != 0;
  const auto id = static_cast<ControlRef>(wParam & 0xFFFFFFFFu);
  Control* c = id != 0 ? Lookup(id) : nullptr;
  if (id != 0 && (c == nullptr || c->form != f || c == &f->self)) return 0;
  if (c != nullptr && add) {
    SetSelected(c->ref, !c->selected);
    return 0;
  }
  if (add) return 0;
  for (Form* other : FormList())
    for (auto& o : other->controls) o->selected = false;
  if (c != nullptr) SetSelected(c->ref, true);
  return 0;
}

}  // namespace designer
