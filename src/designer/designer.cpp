// The forms designer: the open forms and their controls, property values and
// the designer's rules for them, pictures, form windows, loading and saving.
// The services the add-in calls are in services.cpp.
#include "designer/designer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

#include "common/file.h"
#include "common/text.h"
#include "designer/editing.h"
#include "designer/form_file.h"
#include "designer/form_reader.h"
#include "designer/form_window.h"
#include "designer/index.h"
#include "designer/registry.h"
#include "designer/tab_order.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/platform.h"

namespace designer {

// ---------------------------------------------------------------------------
// Controls and the registry.

const PropValue& Control::Get(int prop) const {
  for (const auto& s : slots)
    if (s.prop == prop) return s.value;
  return Default(prop);
}

Control::Slot* Control::FindSlot(int prop) {
  for (auto& s : slots)
    if (s.prop == prop) return &s;
  return nullptr;
}

void Control::Put(int prop, PropValue v, bool dirty) {
  Slot* s = FindSlot(prop);
  const bool listed = s != nullptr && std::find(unlisted.begin(), unlisted.end(), prop) == unlisted.end();
  // A value its file does not list, set to what it reads without a line (as
  // Undo Script sets it back, or a control's font set to its form's), keeps
  // no value of its own: it goes on following what it follows.
  if (dirty && !listed && ReadWithoutLine(*this, prop) == v) {
    if (s) {
      slots.erase(slots.begin() + (s - slots.data()));
      std::erase_if(origs, [prop](const auto& o) { return o.first == prop; });
      std::erase(unlisted, prop);
    }
    return;
  }
  if (!s) {
    // What it read before it was set can always be put back; whether it is
    // changed is asked of what it reads without a line when that is asked.
    if (dirty) {
      origs.push_back({prop, ValueOf(*this, prop)});
      unlisted.push_back(prop);
    }
    slots.push_back({prop, std::move(v), dirty});
    return;
  }
  if (dirty && !s->dirty) origs.push_back({prop, s->value});
  s->value = std::move(v);
  s->dirty = s->dirty || dirty;
}

Control* Lookup(ControlRef ref) {
  const DesignerState& st = State();
  const ControlRef at = ref - st.refBase;  // a ref from before the last reset wraps past the end
  return ref != 0 && at < st.refs.size() ? st.refs[at] : nullptr;
}

Form* FormOf(ControlRef ref) {
  Control* c = Lookup(ref);
  return c ? c->form : nullptr;
}

ControlRef NewRef(Control* c) {
  ControlRef r = State().nextRef++;
  if (State().nextRef == 0) State().nextRef = 1;  // after four billion refs; not reached in practice
  const ControlRef at = r - State().refBase;
  if (at >= State().refs.size()) State().refs.resize(static_cast<std::size_t>(at) + 1, nullptr);
  State().refs[at] = c;
  c->ref = r;
  return r;
}

void DropRef(ControlRef ref) {
  const ControlRef at = ref - State().refBase;
  if (ref != 0 && at < State().refs.size()) State().refs[at] = nullptr;
}

const std::vector<Form*>& FormList() { return State().list; }

void ActivateForm(Form* f) {
  const std::size_t at = IndexPositionOf(f);
  if (at == NotListed) return;
  const auto it = State().list.begin() + static_cast<std::ptrdiff_t>(at);
  std::rotate(State().list.begin(), it, it + 1);
  IndexFrontRotated(at);
}

void ActivateForm(ControlRef form) {
  if (Control* c = Lookup(form)) ActivateForm(c->form);
}

std::int16_t AddPicture(Picture p) {
  if (State().pictures.size() >= 32767) return 0;
  State().pictures.push_back(std::move(p));
  return static_cast<std::int16_t>(State().pictures.size());
}

const Picture* FindPicture(std::int16_t handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > State().pictures.size()) return nullptr;
  return &State().pictures[static_cast<std::size_t>(handle) - 1];
}

namespace {

bool IsStd(const PropDef& d, int a, int b = -2) { return d.stdCode == a || d.stdCode == b; }

}  // namespace

// ---------------------------------------------------------------------------
// A later designer's form (VERSION 4.00 and 5.00) keeps its client area: where
// it lies on the screen and its size (ClientLeft, ClientTop, ClientWidth,
// ClientHeight). Its Left, Top, Width and Height are those of the window
// around it, which VERSION 5.00 files do not write: the window frame the
// form's BorderStyle, caption and menu bar give, in the metrics of the
// classic desktop (docs/version-defaults.md gives the evidence).

namespace {

constexpr double kSizableBorder = 60;  // 4 pixels
constexpr double kFixedBorder = 45;    // 3 pixels
constexpr double kCaption = 285;       // 19 pixels
constexpr double kToolCaption = 240;   // 16 pixels
constexpr double kMenuBar = 285;       // 19 pixels

bool Flag(const Control& c, const char* name, bool fallback) {
  const int p = c.cls->Find(name);
  return p < 0 ? fallback : (static_cast<std::uint32_t>(c.Get(p).raw) & 0xFFFFu) != 0;
}

struct FormFrame {
  double border = 0, top = 0;  // each side's border; everything above the client area
};

FormFrame FrameOf(const Form& f) {
  const Control& s = f.self;
  const int bs = s.cls->Find("BorderStyle");
  const auto style = bs < 0 ? 2u : static_cast<std::uint32_t>(s.Get(bs).raw) & 0xFFu;  // MDI forms: sizable
  FormFrame fr;
  if (style == 0) return fr;  // no border, no caption
  fr.border = style == 2 || style == 5 ? kSizableBorder : kFixedBorder;
  // A form without caption text, control box and buttons has no title bar.
  const int cap = s.cls->Find("Caption");
  const bool titled = (cap >= 0 && !s.Get(cap).text.empty()) || Flag(s, "ControlBox", bs < 0) ||
                      Flag(s, "MinButton", bs < 0) || Flag(s, "MaxButton", bs < 0);
  fr.top = fr.border + (!titled ? 0 : style >= 4 ? kToolCaption : kCaption);
  // A menu bar when a menu of the form's own is visible.
  for (const auto& c : f.controls)
    if (c->container < 0 && c->cls->known && c->cls->name == "Menu" && Flag(*c, "Visible", true)) {
      fr.top += kMenuBar;
      break;
    }
  return fr;
}

// The property of the client area that an outer measure of the form is kept in.
const char* ClientOf(const PropDef& d) {
  if (d.stdCode == StdFormLeft) return "ClientLeft";
  if (d.stdCode == StdFormTop) return "ClientTop";
  if (d.stdCode == StdWidth) return "ClientWidth";
  if (d.stdCode == StdHeight) return "ClientHeight";
  return nullptr;
}

// How far the outer measure lies from the client one: Left = ClientLeft - by.
double OuterOffset(const Form& f, const PropDef& d) {
  const FormFrame fr = FrameOf(f);
  if (d.stdCode == StdFormLeft) return fr.border;
  if (d.stdCode == StdFormTop) return fr.top;
  if (d.stdCode == StdWidth) return -2 * fr.border;
  return -(fr.top + fr.border);
}

bool HasSlot(const Control& c, int prop) {
  return std::any_of(c.slots.begin(), c.slots.end(), [prop](const auto& s) { return s.prop == prop; });
}

// Whether the form's outer measure `prop` reads from its client area: the
// later designers' forms whose file does not list it.
int DerivedFromClient(const Control& c, int prop) {
  if (c.form == nullptr || &c != &c.form->self || c.form->version < 4 || HasSlot(c, prop)) return -1;
  const char* client = ClientOf(c.cls->props[static_cast<std::size_t>(prop)]);
  return client ? c.cls->Find(client) : -1;
}

// Twips in one unit of the scale a ScaleMode names across (x) or down; 0 for
// the user's own scale (ScaleMode 0), which no size changes.
double TwipsPerUnit(std::uint32_t mode, bool across) {
  switch (mode) {
    case 1: return 1;
    case 2: return 20;
    case 3: return 15;
    case 4: return across ? 120 : 240;
    case 5: return 1440;
    case 6: return 1440 / 25.4;
    case 7: return 1440 / 2.54;
    default: return 0;
  }
}

// The scale property that follows a client measure, and the twips in its unit.
int ScaleFollowing(const Control& c, const char* client, double& twips) {
  const bool across = std::string_view(client) == "ClientWidth";
  if (!across && std::string_view(client) != "ClientHeight") return -1;
  const int mode = c.cls->Find("ScaleMode");
  twips = TwipsPerUnit(mode < 0 ? 1u : static_cast<std::uint32_t>(c.Get(mode).raw) & 0xFFu, across);
  return twips > 0 ? c.cls->Find(across ? "ScaleWidth" : "ScaleHeight") : -1;
}

// A measure as a single: a sum near the single's limits stays within them.
PropValue Measure(double x) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return PropValue{FloatToRaw(static_cast<float>(std::clamp(x, -kMax, kMax))), {}};
}

// A later form's scale that its file lists moves with its client area, by
// as much, whichever measure moved it: setting a measure back (as Undo
// Script does) gives the scale back, even where the file's scale and client
// area did not agree.
void MoveScaleWithClient(Control& c, int client, float before) {
  double twips = 0;
  const int scale = ScaleFollowing(c, c.cls->props[static_cast<std::size_t>(client)].name.c_str(), twips);
  if (scale < 0 || !HasSlot(c, scale)) return;
  const double now = RawToFloat(c.Get(client).raw);
  const double by = now - static_cast<double>(before);
  if (by == 0) return;
  const double held = RawToFloat(c.Get(scale).raw);
  const double stepped = held + by / twips;
  // Measured from what the file gave the two, where the scale has kept with
  // the client since, so that the client set back gives the scale's own value
  // back rather than one a rounding off.
  auto asLoaded = [&](int prop) {
    for (const auto& [p, v] : c.origs)
      if (p == prop) return static_cast<double>(RawToFloat(v.raw));
    return static_cast<double>(RawToFloat(c.Get(prop).raw));
  };
  const double anchored = asLoaded(scale) + (now - asLoaded(client)) / twips;
  // (Within what a Single's rounding of the numbers involved can make of it.)
  const double near = 1e-3 + 1e-6 * std::max({std::fabs(held), std::fabs(stepped), std::fabs(anchored)});
  const bool kept = std::fabs(anchored - stepped) <= near;
  c.Put(scale, Measure(kept ? anchored : stepped), true);
}

}  // namespace

PropValue ValueOf(const Control& c, int prop) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  if (IsStd(d, StdName, StdFormName)) return PropValue{0, c.name};
  if (IsStd(d, StdIndex)) return PropValue{c.index, {}};
  if (const int client = DerivedFromClient(c, prop); client >= 0)
    return Measure(static_cast<double>(RawToFloat(c.Get(client).raw)) - OuterOffset(*c.form, d));
  // A later form's scale that its file does not list is its client area in the scale's unit.
  if (c.form != nullptr && &c == &c.form->self && c.form->version >= 4 && !HasSlot(c, prop)) {
    double twips = 0;
    for (const char* client : {"ClientWidth", "ClientHeight"})
      if (const int scale = ScaleFollowing(c, client, twips); scale == prop)
        return Measure(static_cast<double>(RawToFloat(c.Get(c.cls->Find(client)).raw)) / twips);
  }
  return c.Get(prop);
}

PropValue ReadWithoutLine(const Control& c, int prop) {
  if (c.form != nullptr && &c == &c.form->self && c.form->version >= 4) {
    double twips = 0;
    for (const char* client : {"ClientWidth", "ClientHeight"})
      if (const int scale = ScaleFollowing(c, client, twips); scale == prop)
        return Measure(static_cast<double>(RawToFloat(c.Get(c.cls->Find(client)).raw)) / twips);
  }
  return c.Default(prop);
}

bool DiffersFromFile(const Control& c, const Control::Slot& s) {
  if (!s.dirty) return false;
  if (std::find(c.unlisted.begin(), c.unlisted.end(), s.prop) != c.unlisted.end())
    return !(ReadWithoutLine(c, s.prop) == s.value);
  for (const auto& [p, v] : c.origs)
    if (p == s.prop) return !(v == s.value);
  return true;
}

namespace {

// A property a script can name: the first of that name, unless hidden.
int ScriptProperty(const Control& c, std::string_view name) {
  for (std::size_t i = 0; i < c.cls->props.size(); ++i) {
    const PropDef& d = c.cls->props[i];
    if (!common::EqualsAsciiNoCase(d.name, name)) continue;
    if (d.stdCode < 0 && (d.flags & (PropFlagNoScript1 | PropFlagNoScript2))) return -1;
    return static_cast<int>(i);
  }
  return -1;
}

float MeasureOf(const Control& c, const char* name, float fallback) {
  int p = c.cls->Find(name);
  if (p < 0) return fallback;
  for (const auto& s : c.slots)
    if (s.prop == p) return RawToFloat(s.value.raw);
  return fallback;
}

int Pixels(float twips) {
  if (!std::isfinite(twips)) return 0;
  double px = std::trunc(static_cast<double>(twips) / 15.0);
  return static_cast<int>(std::clamp(px, -1.0e6, 1.0e6));
}

// Where the form's properties put its window, in pixels.
RECT WindowPlace(const Form& f) {
  const Control& s = f.self;
  float left = MeasureOf(s, "Left", MeasureOf(s, "ClientLeft", 0));
  float top = MeasureOf(s, "Top", MeasureOf(s, "ClientTop", 0));
  float width = MeasureOf(s, "Width", MeasureOf(s, "ClientWidth", 7080) + 120);
  float height = MeasureOf(s, "Height", MeasureOf(s, "ClientHeight", 5010) + 405);
  if (f.version >= 4) {  // the window around the client area, as the form's frame gives it
    auto outer = [&s](const char* name, float& to) {
      if (const int p = s.cls->Find(name); p >= 0) to = RawToFloat(ValueOf(s, p).raw);
    };
    outer("Left", left);
    outer("Top", top);
    outer("Width", width);
    outer("Height", height);
  }
  RECT r;
  r.left = Pixels(left);
  r.top = Pixels(top);
  r.right = r.left + Pixels(width);
  r.bottom = r.top + Pixels(height);
  return r;
}

void PlaceWindow(Form& f) {
  if (!f.hwnd) return;
  const RECT r = WindowPlace(f);
  MoveWindow(f.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The user moved or sized the form's window (its caption, its frame): the
// form's properties follow, as in the designer, and a save writes them. A
// window placed from its properties, or minimized or maximized, changes none.
void FollowWindow(HWND hwnd) {
  Form* f = IndexFormOfWindow(hwnd);
  RECT now;
  // While the program runs its forms are the program's: a move changes no design property.
  if (f == nullptr || State().running || IsIconic(hwnd) || IsZoomed(hwnd) || !GetWindowRect(hwnd, &now))
    return;
  RECT was = WindowPlace(*f);
  // A size the window cannot take (below nothing) is what placing it gave, not a user's change.
  was.right = std::max(was.right, was.left);
  was.bottom = std::max(was.bottom, was.top);
  if (now.left == was.left && now.top == was.top && now.right - now.left == was.right - was.left &&
      now.bottom - now.top == was.bottom - was.top)
    return;
  constexpr double kTwips = 15;
  const Status st =
      MoveSizeFormWindow(f->self.ref, (now.left - was.left) * kTwips, (now.top - was.top) * kTwips,
                         ((now.right - now.left) - (was.right - was.left)) * kTwips,
                         ((now.bottom - now.top) - (was.bottom - was.top)) * kTwips);
  // Refused: the window goes back where its properties say.
  if (!st.ok) PlaceWindow(*f);
}

LRESULT FormWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DECORATIONCLICK) return OnDecorationClick(hwnd, wParam, lParam);
  if (msg == WM_KEYDOWN) {
    // The designer's keys on a form: arrows move (Shift: size), Delete, Ctrl+Z,
    // and Ctrl+C / Ctrl+X / Ctrl+V for its controls.
    Form* f = IndexFormOfWindow(hwnd);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    std::optional<DesignerKey> key;
    switch (static_cast<int>(wParam)) {
      case VK_LEFT: key = DesignerKey::Left; break;
      case VK_RIGHT: key = DesignerKey::Right; break;
      case VK_UP: key = DesignerKey::Up; break;
      case VK_DOWN: key = DesignerKey::Down; break;
      case VK_DELETE: key = DesignerKey::Delete; break;
      case 'Z':
        if (ctrl) key = DesignerKey::Undo;
        break;
      case 'C':
        if (ctrl) key = DesignerKey::Copy;
        break;
      case 'X':
        if (ctrl) key = DesignerKey::Cut;
        break;
      case 'V':
        if (ctrl) key = DesignerKey::Paste;
        break;
      default: break;
    }
    if (f != nullptr && key) {
      const Status st = DesignerKeyCommand(f->self.ref, *key, shift, AskWithMessageBox());
      // Nothing to undo, or a selection of none, is no fault worth a box.
      (void)st;
      return 0;
    }
  }
  if (msg == WM_SIZE && wParam == 0) FollowWindow(hwnd);
  // The close box hides a form; it stays open (Forms counts it) until its project closes.
  if (msg == WM_CLOSE) return ShowWindow(hwnd, SW_HIDE), 0;
  if (msg == WM_ACTIVATE && LOWORD(wParam) != 0) {
    if (Form* f = IndexFormOfWindow(hwnd)) ActivateForm(f);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void OpenWindow(Form& f) {
  if (!FindWindow(FormWindowClass, nullptr)) {
    WNDCLASS wc;
    wc.lpfnWndProc = FormWndProc;
    wc.lpszClassName = FormWindowClass;
    (void)RegisterClass(&wc);  // fails harmlessly when the class is there already
  }
  SetSnapshotDecorator(&DecorateFormWindow);  // a front end sees the form's controls
  int cap = f.self.cls->Find("Caption");
  std::string caption = cap >= 0 ? f.self.Get(cap).text : f.self.name;
  f.hwnd = CreateWindow(FormWindowClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 0, 0, 0,
                        0, nullptr);
  PlaceWindow(f);
}

}  // namespace

// Registers parsed forms: refs, windows, the list (first file first).
void RegisterForms(std::vector<std::unique_ptr<Form>>& forms) {
  for (auto& f : forms) {
    NumberTabOrder(*f, Marking::Loaded);
    NewRef(&f->self);
    for (auto& c : f->controls) NewRef(c.get());
    OpenWindow(*f);
    State().list.push_back(f.get());
    IndexFormAppended(f.get());
    State().owned.push_back(std::move(f));
  }
  forms.clear();
}

bool IsNameText(std::string_view n, std::size_t limit) {
  if (n.empty() || n.size() > limit || n[0] == '_') return false;
  return IsFormFileName(n, State().codePage);
}

namespace {

bool SameNameText(std::string_view a, std::string_view b) {
  return common::EqualsCodePageNoCase(a, b, State().codePage);
}

const Control* SameName(const Control& c, std::string_view name, std::int16_t index, bool checkIndex) {
  for (const auto& o : c.form->controls) {
    if (o.get() == &c || !SameNameText(o->name, name)) continue;
    if (!checkIndex || index < 0 || o->index < 0 || o->index == index) return o.get();
  }
  return nullptr;
}

}  // namespace

// The designer keeps its forms valid: what a form cannot hold is refused and nothing changes.
std::string SetPropertyValue(Control& c, int prop, PropValue v) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  Form& f = *c.form;
  if (d.opaque || (d.stdCode < 0 && (d.flags & (PropFlagNoScript1 | PropFlagNoScript2))))
    return "property cannot be set at design time";
  if (IsStd(d, StdName, StdFormName)) {
    if (!IsNameText(v.text, NameLimitOf(f.version))) return "invalid name";
    if (&c == &f.self) {
      for (const Form* o : State().list)
        if (o != &f && SameNameText(o->self.name, v.text)) return "another form has this name";
    } else if (SameName(c, v.text, c.index, true)) {
      return "another control has this name";
    }
    std::string oldName = std::move(c.name);
    c.name = v.text;
    IndexRenamed(c, oldName);
    return {};
  }
  if (IsStd(d, StdIndex)) {
    auto n = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
    if (n < -1) return "index out of range (-1 to 32767)";
    if (&c == &f.self) return "a form has no index";
    if (n == -1 ? SameName(c, c.name, -1, false) != nullptr : SameName(c, c.name, n, true) != nullptr)
      return n == -1 ? "other controls share this name" : "another control has this name and index";
    const std::int16_t oldIndex = c.index;
    c.index = n;
    IndexReindexed(c, oldIndex);
    return {};
  }
  // The tab order stays 0..n-1: the others make room or close up. (Only a
  // property of that name can be it; the name is compared first, so that any
  // other set need not look the class's TabIndex up.)
  if (common::EqualsAsciiNoCase(d.name, "TabIndex") && prop == TabIndexProperty(c))
    return MoveInTabOrder(c, static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu));
  switch (d.type) {
    case PropText:
    case PropCountedText:
      if (FileValueText(d, v).size() > 60000) return "text too long for a form file";
      break;
    case PropInteger:
    case PropBoolean:
      v.raw = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
      // A VB4-6 form keeps its fonts in a Font block, which holds a bold,
      // italic, underline or strikethrough as true or false only: such a value
      // holds only those, so that it reads the same before and after a save.
      // The value the file gave it can always be put back, as Undo Script does.
      if (d.type == PropBoolean && f.version >= 4 && d.stdCode >= StdFontBold &&
          d.stdCode <= StdFontUnderline && std::none_of(c.origs.begin(), c.origs.end(), [&](const auto& o) {
            return o.first == prop && o.second.raw == v.raw;
          }))
        v.raw = v.raw != 0 ? -1 : 0;
      break;
    case PropEnum: v.raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.raw) & 0xFFu); break;
    case PropPicture:
      v.raw = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
      if (v.raw != 0 && !FindPicture(static_cast<std::int16_t>(v.raw))) return "no such picture";
      break;
    case PropSingle:
    case PropMeasure8:
    case PropMeasure9:
    case PropMeasure10:
    case PropMeasure11: {
      float x = RawToFloat(v.raw);
      if (std::isnan(x)) return "not a number";
      if (std::isinf(x)) return "too large";
      // A negative size its file gave (a file written by hand) can be put
      // back, as Undo Script does after a script set it.
      if (x < 0 && (d.name == "Width" || d.name == "Height") &&
          std::none_of(c.origs.begin(), c.origs.end(),
                       [&](const auto& o) { return o.first == prop && o.second.raw == v.raw; }))
        return "negative size";
      // The size a control had when its file was read (0 where only some
      // controls of a custom class list one) can always be put back, as Undo
      // Script does after a script set it.
      if (common::EqualsAsciiNoCase(d.name, "FontSize") && (x <= 0 || x > 2160) &&
          std::none_of(c.origs.begin(), c.origs.end(),
                       [&](const auto& o) { return o.first == prop && o.second.raw == v.raw; }))
        return "invalid font size";
      break;
    }
    default: break;
  }
  v.text.shrink_to_fit();
  // A later form's outer measure that its file does not list (VERSION 5.00
  // lists none) moves its client area, and the scale that follows it.
  if (const int client = DerivedFromClient(c, prop); client >= 0) {
    const double at = static_cast<double>(RawToFloat(v.raw)) + OuterOffset(f, d);
    if (at < 0 && (d.stdCode == StdWidth || d.stdCode == StdHeight)) return "smaller than the form's frame";
    const float before = RawToFloat(c.Get(client).raw);
    c.Put(client, Measure(at), true);
    MoveScaleWithClient(c, client, before);
    if (f.hwnd) PlaceWindow(f);
    return {};
  }
  const bool on = IsOptionValue(c, prop) && (static_cast<std::uint32_t>(v.raw) & 0xFFFFu) != 0;
  const float before = RawToFloat(c.Get(prop).raw);
  c.Put(prop, std::move(v), true);
  if (&c == &f.self && f.version >= 4) MoveScaleWithClient(c, prop, before);
  // Of a group of option buttons one at most is on: the one set turns the others off.
  if (on)
    for (Control* o : OptionGroupOthers(c))
      if ((static_cast<std::uint32_t>(o->Get(prop).raw) & 0xFFFFu) != 0) o->Put(prop, PropValue{}, true);
  if (&c == &f.self && f.hwnd) {
    if (d.name == "Caption") SetWindowText(f.hwnd, c.Get(prop).text.c_str());
    if (d.name == "Left" || d.name == "Top" || d.name == "Width" || d.name == "Height") PlaceWindow(f);
  }
  return {};
}

bool IsOptionValue(const Control& c, int prop) {
  return c.cls->known && c.cls->name == "OptionButton" && prop >= 0 &&
         c.cls->props[static_cast<std::size_t>(prop)].name == "Value";
}

std::vector<Control*> OptionGroupOthers(const Control& c) {
  std::vector<Control*> out;
  if (&c == &c.form->self) return out;
  for (const auto& o : c.form->controls)
    if (o.get() != &c && o->container == c.container && o->cls == c.cls) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------------------
// Controls joining and leaving a form. Controls lie in file order (each
// container before its contents, which follow it without a gap); positions,
// containers and the Child items of the blocks all count in that order.

std::size_t SubtreeEnd(const Form& f, int pos) {
  if (pos < 0) return f.controls.size();
  std::size_t end = static_cast<std::size_t>(pos) + 1;
  const int depth = f.controls[static_cast<std::size_t>(pos)]->depth;
  while (end < f.controls.size() && f.controls[end]->depth > depth) ++end;
  return end;
}

namespace {

Control& ContainerAt(Form& f, int container) {
  return container < 0 ? f.self : *f.controls[static_cast<std::size_t>(container)];
}

}  // namespace

void AttachControls(Form& f, int container, int slot, std::vector<std::unique_ptr<Control>> made) {
  if (made.empty()) return;
  Control& box = ContainerAt(f, container);
  // Where they go in file order: before the slot-th child, or after the container's last content.
  std::vector<std::size_t> childItems;  // the container's Child items, in order
  for (std::size_t i = 0; i < box.items.size(); ++i)
    if (box.items[i].kind == ItemKind::Child) childItems.push_back(i);
  const bool before = slot >= 0 && static_cast<std::size_t>(slot) < childItems.size();
  const std::size_t at =
      before ? box.items[childItems[static_cast<std::size_t>(slot)]].child : SubtreeEnd(f, container);
  std::size_t itemAt = before ? childItems[static_cast<std::size_t>(slot)]
                              : (childItems.empty() ? box.items.size() : childItems.back() + 1);
  const auto n = static_cast<std::uint32_t>(made.size());
  auto shift = [&](Control& c) {
    for (Item& it : c.items)
      if (it.kind == ItemKind::Child && it.child >= at) it.child += n;
  };
  shift(f.self);
  for (auto& c : f.controls) {
    if (c->pos >= at) c->pos += n;
    if (c->container >= 0 && static_cast<std::size_t>(c->container) >= at)
      c->container += static_cast<int>(n);
    shift(*c);
  }
  std::vector<std::uint32_t> tops;
  for (std::size_t i = 0; i < made.size(); ++i) {
    Control& c = *made[i];
    c.form = &f;
    c.pos = static_cast<std::uint32_t>(at + i);
    if (c.container < 0) tops.push_back(c.pos);
    c.container = c.container < 0 ? container : static_cast<int>(at) + c.container;
    for (Item& it : c.items)
      if (it.kind == ItemKind::Child) it.child += static_cast<std::uint32_t>(at);
  }
  for (std::uint32_t p : tops) {
    Item child;
    child.kind = ItemKind::Child;
    child.child = p;
    box.items.insert(box.items.begin() + static_cast<std::ptrdiff_t>(itemAt++), child);
  }
  std::vector<Control*> joined;
  for (auto& c : made) joined.push_back(c.get());
  f.controls.insert(f.controls.begin() + static_cast<std::ptrdiff_t>(at),
                    std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  for (Control* c : joined) NewRef(c);
  IndexControlsChanged(f);
  f.renamedOrChanged = true;
}

std::vector<std::unique_ptr<Control>> DetachControls(Form& f, const std::vector<std::uint32_t>& positions) {
  std::vector<bool> gone(f.controls.size(), false);
  for (std::uint32_t p : positions) {
    if (p >= f.controls.size()) continue;
    for (std::size_t i = p; i < SubtreeEnd(f, static_cast<int>(p)); ++i) gone[i] = true;
  }
  // Each control's new position: among those that stay, or among those that go.
  std::vector<std::uint32_t> now(f.controls.size(), 0);
  std::uint32_t stay = 0, leave = 0;
  for (std::size_t i = 0; i < f.controls.size(); ++i) now[i] = gone[i] ? leave++ : stay++;
  std::vector<std::unique_ptr<Control>> removed;
  if (leave == 0) return removed;
  // A block keeps the Child items of the controls that go with it.
  auto renumber = [&](Control& c, bool going) {
    std::erase_if(c.items, [&](const Item& it) {
      return it.kind == ItemKind::Child && it.child < gone.size() && gone[it.child] != going;
    });
    for (Item& it : c.items)
      if (it.kind == ItemKind::Child && it.child < now.size()) it.child = now[it.child];
  };
  renumber(f.self, false);
  std::vector<std::unique_ptr<Control>> kept;
  for (std::size_t i = 0; i < f.controls.size(); ++i) {
    std::unique_ptr<Control>& c = f.controls[i];
    renumber(*c, gone[i]);
    if (c->container >= 0) {
      const auto box = static_cast<std::size_t>(c->container);
      c->container = gone[i] && !gone[box] ? -1 : static_cast<int>(now[box]);
    }
    c->pos = now[i];
    if (gone[i]) {
      DropRef(c->ref);
      c->ref = 0;
      c->selected = false;
      removed.push_back(std::move(c));
    } else {
      kept.push_back(std::move(c));
    }
  }
  f.controls = std::move(kept);
  IndexControlsChanged(f);
  f.renamedOrChanged = true;
  return removed;
}

std::size_t LiveHandleCount() { return State().strings.size() + State().texts.size(); }
std::size_t HandleMisuseCount() { return State().misuse; }

// ---------------------------------------------------------------------------
// The public API.

void ResetDesigner() {
  for (Form* f : State().list)
    if (f->hwnd && IsWindow(f->hwnd)) DestroyWindow(f->hwnd);
  State().list.clear();
  IndexClear();
  State().owned.clear();
  State().refs.clear();
  State().refBase = State().nextRef;
  State().strings.clear();
  State().texts.clear();
  State().misuse = 0;
  State().pictures.clear();
  State().running = false;
  State().projectPath.clear();
  ClearDesignerEdits();
  ResetClasses();
}

std::size_t FormCount() { return State().list.size(); }

void SetCodePage(int codePage) { State().codePage = codePage; }
int CodePage() { return State().codePage; }

std::vector<std::string> LoadNotes() {
  std::vector<std::string> out;
  for (const auto& f : State().owned) out.insert(out.end(), f->notes.begin(), f->notes.end());
  return out;
}

std::vector<ControlRef> Forms() {
  std::vector<ControlRef> out;
  for (Form* f : State().list) out.push_back(f->self.ref);
  return out;
}

Status OpenFormText(std::string_view bytes, const std::string& path) {
  auto f = std::make_unique<Form>();
  Status s = ParseForm(bytes, path, *f);
  if (!s.ok) return s;
  std::vector<std::unique_ptr<Form>> one;
  one.push_back(std::move(f));
  RegisterForms(one);
  return Status::Ok();
}

namespace {

std::string_view FirstMeaningfulLine(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line =
        bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '\'') return line;
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return {};
}

bool LooksLikeForm(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) == 0xCC) return true;
  std::string_view first = FirstMeaningfulLine(bytes);
  return first.size() >= 7 && common::EqualsAsciiNoCase(first.substr(0, 7), "VERSION");
}

// The form files a project lists: "Form=file" lines (VB4-6), or bare file names
// ending in .frm (VB3). Other lines (modules, controls, settings) are not forms.
std::vector<std::string> ProjectForms(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line =
        bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() > 5 && common::EqualsAsciiNoCase(line.substr(0, 5), "Form=")) {
      std::string_view v = line.substr(5);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      out.emplace_back(v);
    } else if (line.find('=') == std::string_view::npos && line.size() > 4 &&
               common::EqualsAsciiNoCase(line.substr(line.size() - 4), ".frm")) {
      out.emplace_back(line);
    }
  }
  return out;
}

std::string MissingProjectForm(const std::string& project, const std::string& name) {
  return project + ": the form file " + name + " that it lists cannot be found";
}

}  // namespace

std::vector<ProjectForm> ListProjectForms(const std::string& path) {
  std::vector<ProjectForm> out;
  std::string bytes, why;
  if (!common::ReadWholeFile(path, bytes, why) || LooksLikeForm(bytes)) return out;
  const std::string dir = std::filesystem::path(path).parent_path().string();
  for (const std::string& name : ProjectForms(bytes)) {
    std::string found = ResolveCaseInsensitive(dir, name);
    if (found.empty())
      out.push_back({{}, MissingProjectForm(path, name)});
    else
      out.push_back({std::move(found), {}});
  }
  return out;
}

Status OpenFiles(const std::vector<std::string>& paths) {
  const FolderListingScope listings;  // nothing is written while the forms are read
  std::vector<std::unique_ptr<Form>> loaded;
  std::string project;
  // A file named twice (by another letter case, or a relative and an absolute
  // path) is one form: it is opened once, by the file it really is.
  std::set<std::pair<dev_t, ino_t>> seen;
  auto firstTime = [&seen](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;  // the read that follows says why
    return seen.insert({st.st_dev, st.st_ino}).second;
  };
  std::unordered_map<std::string, const Form*> byName;  // the forms loaded so far, by lower-case name
  for (const std::string& p : paths) {
    std::string bytes, why;
    if (!common::ReadWholeFile(p, bytes, why)) return Status::Error(p + ": " + why);
    std::vector<std::string> formPaths;
    if (LooksLikeForm(bytes)) {
      formPaths.push_back(p);
    } else {
      std::string dir = std::filesystem::path(p).parent_path().string();
      for (const std::string& name : ProjectForms(bytes)) {
        std::string found = ResolveCaseInsensitive(dir, name);
        if (found.empty()) return Status::Error(MissingProjectForm(p, name));
        formPaths.push_back(found);
      }
      if (formPaths.empty()) return Status::Error(p + ": neither a form file nor a project that lists forms");
      project = p;
    }
    for (const std::string& fp : formPaths) {
      if (!firstTime(fp)) continue;
      std::string fb = fp == p ? bytes : std::string();
      if (fp != p && !common::ReadWholeFile(fp, fb, why)) return Status::Error(fp + ": " + why);
      auto f = std::make_unique<Form>();
      Status s = ParseForm(fb, fp, *f);
      if (!s.ok) return s;
      // A project cannot hold two forms of one name: a script would reach only one.
      const auto [other, added] = byName.emplace(Lower(f->self.name), f.get());
      if (!added)
        return Status::Error(other->second->path + " and " + fp + " both hold a form named " + f->self.name);
      loaded.push_back(std::move(f));
    }
  }
  RegisterForms(loaded);
  if (!project.empty()) State().projectPath = project;
  return Status::Ok();
}

ControlRef FindByPath(std::string_view path) {
  std::string_view formName = path, ctl;
  if (auto bang = path.find('!'); bang != std::string_view::npos) {
    formName = path.substr(0, bang);
    ctl = path.substr(bang + 1);
  }
  Form* form = nullptr;
  for (Form* f : State().list)
    if (common::EqualsCodePageNoCase(f->self.name, formName, State().codePage)) {
      form = f;
      break;
    }
  if (!form) return 0;
  if (ctl.empty()) return path.find('!') == std::string_view::npos ? form->self.ref : 0;
  int index = -1;
  if (auto open = ctl.find('('); open != std::string_view::npos && ctl.back() == ')') {
    std::string digits(ctl.substr(open + 1, ctl.size() - open - 2));
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return 0;
    index = std::stoi(digits);
    ctl = ctl.substr(0, open);
  }
  for (const auto& c : form->controls)
    if (common::EqualsCodePageNoCase(c->name, ctl, State().codePage) && c->index == index) return c->ref;
  return 0;
}

std::string PathOf(ControlRef ref) {
  Control* c = Lookup(ref);
  if (!c) return {};
  if (c == &c->form->self) return c->name;
  std::string s = c->form->self.name + "!" + c->name;
  if (c->index >= 0) s += "(" + std::to_string(c->index) + ")";
  return s;
}

std::optional<std::string> PropertyAsText(ControlRef ref, std::string_view property) {
  Control* c = Lookup(ref);
  if (!c) return std::nullopt;
  int p = ScriptProperty(*c, property);
  if (p < 0) return std::nullopt;
  return ValueAsScriptText(c->cls->props[static_cast<std::size_t>(p)], ValueOf(*c, p));
}

void SetSelected(ControlRef control, bool selected) {
  Control* c = Lookup(control);
  if (!c || c == &c->form->self) return;
  if (selected) {
    // The selection lies within one form.
    for (Form* f : State().list)
      if (f != c->form)
        for (auto& o : f->controls) o->selected = false;
  }
  c->selected = selected;
}

void SetRunMode(bool running) { State().running = running; }

namespace {

bool FormChanged(const Form& f) {
  auto changed = [](const Control& c) {
    if (c.name != c.loadedName || c.index != c.loadedIndex) return true;
    return std::any_of(c.slots.begin(), c.slots.end(), [&](const auto& s) { return DiffersFromFile(c, s); });
  };
  if (f.renamedOrChanged || changed(f.self)) return true;
  if (f.code &&
      std::string_view(f.source).substr(std::min<std::size_t>(f.trailerOff, f.source.size())) != *f.code)
    return true;
  return std::any_of(f.controls.begin(), f.controls.end(), [&](const auto& c) { return changed(*c); });
}

Status SaveAs(Form& f, const std::string& formPath, const std::string& frxPath, bool commit) {
  std::string out;
  common::FileContent frx;
  bool frxChanged = false;
  Status s = WriteForm(f, out, frx, frxChanged);
  if (!s.ok) return s;
  bool frxNeeded = SideFileNeededAt(f, frxPath, frx, frxChanged);
  // A form file another program changed or replaced since it was read holds
  // an edit that saving over it would lose: nothing is saved.
  if (common::FileStamp read; commit && common::StampWhenRead(formPath, read)) {
    const common::FileStamp now = common::StampOf(formPath);
    if (now.exists && !(now == read))
      return Status::Error(formPath +
                           ": has been changed by another program since it was opened; nothing was written "
                           "(close it and open it again to take that change)");
  }
  // Both files are written beside their targets before either is replaced, so
  // a form whose bytes cannot be written leaves its side file as it was.
  common::PendingFile frxFile, formFile;
  std::string why;
  // (A reason that names the file already, as a side file changed since it was read does, is said as it is.)
  auto cannot = [&why](const std::string& path) {
    return Status::Error(why.rfind(path + ": ", 0) == 0 ? why : path + ": cannot be written (" + why + ")");
  };
  if (frxNeeded && !frxFile.Prepare(frxPath, frx, why)) return cannot(frxPath);
  if (!formFile.Prepare(formPath, out, why)) return cannot(formPath);
  if (frxNeeded && !frxFile.Commit(why)) return Status::Error(frxPath + ": " + why);
  if (!formFile.Commit(why)) return Status::Error(formPath + ": " + why);
  if (commit) {
    common::NoteWritten(formPath);
    CommitWrite(f, out, &frx);
  }
  return Status::Ok();
}

}  // namespace

RenderedForm RenderForm(ControlRef form, SideFileCopy copy) {
  RenderedForm r;
  Form* f = FormOf(form);
  if (!f) {
    r.status = Status::Error("no such form");
    return r;
  }
  r.status = WriteForm(*f, r.frm, r.frx, r.frxChanged, copy);
  if (!r.status.ok) return r;
  r.frxSize = static_cast<std::size_t>(r.frxChanged ? r.frx.size() : f->frxFile.size());
  r.path = f->path;
  r.frxPath = f->frxPath;
  r.frxName = f->frxName;
  r.loaded = f->source;
  for (const auto& o : f->otherSideFiles) r.otherSideFiles.push_back({o.name, o.path, o.bytes});
  return r;
}

std::vector<RenderedForm> RenderForms(const std::vector<ControlRef>& forms, SideFileCopy copy) {
  std::vector<RenderedForm> out;
  out.reserve(forms.size());
  // The forms rendered so far that add to each side file, by the file itself
  // (its path with links resolved), the last of them holding its newest bytes.
  std::unordered_map<std::string, std::vector<std::size_t>> bySideFile;
  auto keyOf = [](const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
  };
  for (ControlRef ref : forms) {
    Form* f = FormOf(ref);
    std::vector<std::size_t>* sharing = nullptr;
    if (f && !f->frxPath.empty()) sharing = &bySideFile[keyOf(f->frxPath)];
    // The side file as the forms rendered before this one left it, when it is
    // theirs too (one that added nothing left it as it loaded it, and may not hold it).
    const common::FileContent* before = nullptr;
    if (sharing && !sharing->empty()) {
      const std::size_t at = sharing->back();
      before = out[at].frxChanged ? &out[at].frx : &FormOf(forms[at])->frxFile.bytes;
    }
    if (!before || !before->BeginsWith(f->frxFile.bytes)) {
      out.push_back(RenderForm(ref, copy));
      if (sharing && out.back().status.ok) sharing->push_back(out.size() - 1);
      continue;
    }
    // Rendered over the other forms' additions: the bytes it was loaded with
    // lie where they lay, so its own lines keep pointing at what they did.
    common::FileContent base = *before;
    std::swap(f->frxFile.bytes, base);
    RenderedForm r = RenderForm(ref, copy);
    std::swap(f->frxFile.bytes, base);
    if (r.status.ok) {
      if (r.frxChanged) {
        for (std::size_t i : *sharing) {
          out[i].frx = r.frx;
          out[i].frxChanged = true;
          out[i].frxSize = static_cast<std::size_t>(r.frx.size());
        }
      } else if (!base.SameAs(f->frxFile.bytes)) {
        // It adds nothing, but the side file it is saved with holds the others' additions.
        r.frx = std::move(base);
        r.frxChanged = true;
      }
    }
    out.push_back(std::move(r));
    if (out.back().status.ok) sharing->push_back(out.size() - 1);
  }
  return out;
}

void BuildOnSideFile(const std::string& path, const common::FileContent& bytes) {
  AdoptSideFile(nullptr, path, bytes);
}

void MarkFormSaved(ControlRef form, const RenderedForm& rendered) {
  Form* f = FormOf(form);
  // An unchanged side file (which a rendering may leave out) stays the form's own.
  if (f && rendered.status.ok) {
    common::NoteWritten(f->path);  // what the caller put in place is what a next save replaces
    CommitWrite(*f, rendered.frm, rendered.frxChanged ? &rendered.frx : nullptr);
  }
}

std::vector<ControlRef> ChangedForms() {
  std::vector<ControlRef> out;
  for (Form* f : State().list)
    if (FormChanged(*f)) out.push_back(f->self.ref);
  return out;
}

std::string FormFilePath(ControlRef form) {
  Form* f = FormOf(form);
  return f ? f->path : std::string();
}

std::string SerializeForm(ControlRef form) {
  Form* f = FormOf(form);
  if (!f) return {};
  std::string out;
  common::FileContent frx;
  bool frxChanged = false;
  (void)WriteForm(*f, out, frx, frxChanged, SideFileCopy::WhenChanged);
  return out;
}

Status SaveForm(ControlRef form) {
  Form* f = FormOf(form);
  if (!f) return Status::Error("no such form");
  return SaveAs(*f, f->path, f->frxPath, true);
}

Status SaveFormTo(ControlRef form, const std::string& dir) {
  Form* f = FormOf(form);
  if (!f) return Status::Error("no such form");
  namespace fs = std::filesystem;
  std::string target = (fs::path(dir) / fs::path(f->path).filename()).string();
  std::error_code ec;
  if (fs::equivalent(target, f->path, ec)) return SaveForm(form);
  // The side file under the name it has in the form's folder (the form may spell it otherwise).
  std::string frx = (fs::path(dir) / fs::path(f->frxPath).filename()).string();
  // A form saved elsewhere keeps describing its own file.
  return SaveAs(*f, target, frx, false);
}

}  // namespace designer
