// The forms designer: the open forms and their controls, property values and
// the designer's rules for them, handles, pictures, form windows, loading and
// saving.
#include "designer/designer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "designer/internal.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/platform.h"

namespace designer {

namespace {

std::vector<std::unique_ptr<Form>> g_owned;
std::vector<Form*> g_list;  // most recently activated first
std::unordered_map<ControlRef, Control*> g_refs;
ControlRef g_nextRef = 1;  // never reset: a ref is never reused while the process lives
std::unordered_map<std::uint32_t, std::string> g_strings;
std::unordered_map<std::uint32_t, std::string> g_texts;
std::uint32_t g_nextHandle = 1;
std::size_t g_misuse = 0;
std::vector<Picture> g_pictures;  // handle = position + 1
bool g_running = false;
const char kEmpty[] = "";

constexpr const char* kFormClass = "ThunderForm";

std::uint32_t NewHandle() {
  std::uint32_t h = g_nextHandle++;
  if (g_nextHandle == 0) g_nextHandle = 1;
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls and the registry.

const PropValue& Control::Get(int prop) const {
  for (const auto& s : slots)
    if (s.prop == prop) return s.value;
  return cls->props[static_cast<std::size_t>(prop)].def;
}

Control::Slot* Control::FindSlot(int prop) {
  for (auto& s : slots)
    if (s.prop == prop) return &s;
  return nullptr;
}

void Control::Put(int prop, PropValue v, bool dirty) {
  Slot* s = FindSlot(prop);
  if (!s) {
    if (dirty) origs.push_back({prop, cls->props[static_cast<std::size_t>(prop)].def});
    slots.push_back({prop, std::move(v), dirty});
    return;
  }
  if (dirty && !s->dirty) origs.push_back({prop, s->value});
  s->value = std::move(v);
  s->dirty = s->dirty || dirty;
}

Control* Lookup(ControlRef ref) {
  if (ref == 0) return nullptr;
  auto it = g_refs.find(ref);
  return it == g_refs.end() ? nullptr : it->second;
}

Form* FormOf(ControlRef ref) {
  Control* c = Lookup(ref);
  return c ? c->form : nullptr;
}

ControlRef NewRef(Control* c) {
  ControlRef r = g_nextRef++;
  if (g_nextRef == 0) g_nextRef = 1;  // after four billion refs; not reached in practice
  g_refs[r] = c;
  c->ref = r;
  return r;
}

void DropRef(ControlRef ref) { g_refs.erase(ref); }

const std::vector<Form*>& FormList() { return g_list; }

void ActivateForm(Form* f) {
  auto it = std::find(g_list.begin(), g_list.end(), f);
  if (it == g_list.end()) return;
  std::rotate(g_list.begin(), it, it + 1);
}

void ActivateForm(ControlRef form) {
  if (Control* c = Lookup(form)) ActivateForm(c->form);
}

std::int16_t AddPicture(Picture p) {
  if (g_pictures.size() >= 32767) return 0;
  g_pictures.push_back(std::move(p));
  return static_cast<std::int16_t>(g_pictures.size());
}

const Picture* FindPicture(std::int16_t handle) {
  if (handle <= 0 || static_cast<std::size_t>(handle) > g_pictures.size()) return nullptr;
  return &g_pictures[static_cast<std::size_t>(handle) - 1];
}

namespace {

bool IsStd(const PropDef& d, int a, int b = -2) { return d.stdCode == a || d.stdCode == b; }

// The value of a property as the designer holds it (Name and Index live apart).
PropValue ValueOf(const Control& c, int prop) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  if (IsStd(d, 0, 26)) return PropValue{0, c.name};
  if (IsStd(d, 1)) return PropValue{c.index, {}};
  return c.Get(prop);
}

// A property a script can name: the first of that name, unless hidden.
int ScriptProperty(const Control& c, std::string_view name) {
  for (std::size_t i = 0; i < c.cls->props.size(); ++i) {
    const PropDef& d = c.cls->props[i];
    if (!EqualNoCase(d.name, name)) continue;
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

void PlaceWindow(Form& f) {
  if (!f.hwnd) return;
  const Control& s = f.self;
  float left = MeasureOf(s, "Left", MeasureOf(s, "ClientLeft", 0));
  float top = MeasureOf(s, "Top", MeasureOf(s, "ClientTop", 0));
  float width = MeasureOf(s, "Width", MeasureOf(s, "ClientWidth", 7080) + 120);
  float height = MeasureOf(s, "Height", MeasureOf(s, "ClientHeight", 5010) + 405);
  MoveWindow(f.hwnd, Pixels(left), Pixels(top), Pixels(width), Pixels(height), TRUE);
}

LRESULT FormWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DECORATIONCLICK) return OnDecorationClick(hwnd, wParam, lParam);
  // The close box hides a form; it stays open (Forms counts it) until its project closes.
  if (msg == WM_CLOSE) return ShowWindow(hwnd, SW_HIDE), 0;
  if (msg == WM_ACTIVATE && LOWORD(wParam) != 0) {
    for (Form* f : g_list)
      if (f->hwnd == hwnd) {
        ActivateForm(f);
        break;
      }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void OpenWindow(Form& f) {
  if (!FindWindow(kFormClass, nullptr)) {
    WNDCLASS wc;
    wc.lpfnWndProc = FormWndProc;
    wc.lpszClassName = kFormClass;
    (void)RegisterClass(&wc);  // fails harmlessly when the class is there already
  }
  SetSnapshotDecorator(&DecorateFormWindow);  // a front end sees the form's controls
  int cap = f.self.cls->Find("Caption");
  std::string caption = cap >= 0 ? f.self.Get(cap).text : f.self.name;
  f.hwnd = CreateWindow(kFormClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 0, 0, 0, 0,
                        nullptr);
  PlaceWindow(f);
}

}  // namespace

// Registers parsed forms: refs, windows, the list (first file first).
void RegisterForms(std::vector<std::unique_ptr<Form>>& forms) {
  for (auto& f : forms) {
    NewRef(&f->self);
    for (auto& c : f->controls) NewRef(c.get());
    OpenWindow(*f);
    g_list.push_back(f.get());
    g_owned.push_back(std::move(f));
  }
  forms.clear();
}

namespace {

bool IsNameText(std::string_view n) {
  if (n.empty() || n.size() > 40) return false;
  auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  if (!letter(n[0])) return false;
  return std::all_of(n.begin(), n.end(), [&](char ch) { return letter(ch) || (ch >= '0' && ch <= '9') || ch == '_'; });
}

const Control* SameName(const Control& c, std::string_view name, std::int16_t index, bool checkIndex) {
  for (const auto& o : c.form->controls) {
    if (o.get() == &c || !EqualNoCase(o->name, name)) continue;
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
  if (IsStd(d, 0, 26)) {
    if (!IsNameText(v.text)) return "invalid name";
    if (&c == &f.self) {
      for (const Form* o : g_list)
        if (o != &f && EqualNoCase(o->self.name, v.text)) return "another form has this name";
    } else if (SameName(c, v.text, c.index, true)) {
      return "another control has this name";
    }
    c.name = v.text;
    return {};
  }
  if (IsStd(d, 1)) {
    auto n = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
    if (n < -1) return "index out of range (-1 to 32767)";
    if (&c == &f.self) return "a form has no index";
    if (n == -1 ? SameName(c, c.name, -1, false) != nullptr : SameName(c, c.name, n, true) != nullptr)
      return n == -1 ? "other controls share this name" : "another control has this name and index";
    c.index = n;
    return {};
  }
  switch (d.type) {
    case PropText:
    case PropCountedText:
      if (FileValueText(d, v).size() > 60000) return "text too long for a form file";
      break;
    case PropInteger:
    case PropBoolean: v.raw = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu); break;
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
      if (x < 0 && (d.name == "Width" || d.name == "Height")) return "negative size";
      if (EqualNoCase(d.name, "FontSize") && (x <= 0 || x > 2160)) return "invalid font size";
      break;
    }
    default: break;
  }
  v.text.shrink_to_fit();
  c.Put(prop, std::move(v), true);
  if (&c == &f.self && f.hwnd) {
    if (d.name == "Caption") SetWindowText(f.hwnd, c.Get(prop).text.c_str());
    if (d.name == "Left" || d.name == "Top" || d.name == "Width" || d.name == "Height") PlaceWindow(f);
  }
  return {};
}

// ---------------------------------------------------------------------------
// Services.

std::uint16_t SvcGetMode() { return g_running ? HostModeRunning : 1; }

ControlRef SvcControlFromWindow(std::uint32_t hwnd) {
  if (hwnd == 0) return 0;
  for (Form* f : g_list)
    if (f->hwnd == hwnd) return f->self.ref;
  return 0;
}

ControlRef SvcWalk(ControlRef ref, std::uint16_t code) {
  Control* c = Lookup(ref);
  if (!c) return 0;
  Form& f = *c->form;
  bool isForm = c == &f.self;
  switch (code) {
    case WalkFirstForm: return g_list.empty() ? 0 : g_list.front()->self.ref;
    case WalkNextForm: {
      if (!isForm) return 0;
      auto it = std::find(g_list.begin(), g_list.end(), &f);
      if (it == g_list.end() || it + 1 == g_list.end()) return 0;
      return (*(it + 1))->self.ref;
    }
    case WalkContainer:
      if (isForm) return 0;
      return c->container < 0 ? f.self.ref : f.controls[static_cast<std::size_t>(c->container)]->ref;
    case WalkForm: return f.self.ref;
    case WalkControlListHead: return isForm ? f.self.ref : 0;
    case WalkNextControl: {
      std::size_t next = isForm ? 0 : c->pos + 1;
      return next < f.controls.size() ? f.controls[next]->ref : 0;
    }
    case WalkFirstSelected:
    case WalkNextSelected: {
      std::size_t from = code == WalkFirstSelected || isForm ? 0 : c->pos + 1;
      for (std::size_t i = from; i < f.controls.size(); ++i)
        if (f.controls[i]->selected) return f.controls[i]->ref;
      return 0;
    }
    default: return 0;
  }
}

const std::uint8_t* SvcGetModel(ControlRef ref) {
  Control* c = Lookup(ref);
  return c ? c->cls->Model() : nullptr;
}

void SvcGetProperty(ControlRef ref, std::uint16_t index, void* buffer4) {
  if (!buffer4) return;
  std::uint8_t out[4] = {0, 0, 0, 0};
  Control* c = Lookup(ref);
  if (c && index < c->cls->props.size()) {
    const PropDef& d = c->cls->props[index];
    PropValue v = ValueOf(*c, index);
    std::uint32_t word = 0;
    switch (d.type) {
      case PropText: {
        std::uint32_t h = NewHandle();
        g_strings.emplace(h, std::move(v.text));
        word = h;
        break;
      }
      case PropCountedText:
        if (!v.text.empty()) {
          std::uint32_t h = NewHandle();
          g_texts.emplace(h, std::move(v.text));
          word = h;
        }
        break;
      case PropInteger:
      case PropBoolean:
      case PropPicture: word = static_cast<std::uint32_t>(v.raw) & 0xFFFFu; break;
      case PropEnum: word = static_cast<std::uint32_t>(v.raw) & 0xFFu; break;
      default: word = static_cast<std::uint32_t>(v.raw); break;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((word >> (8 * i)) & 0xFFu);
  }
  std::memcpy(buffer4, out, 4);
}

void SvcSetProperty(ControlRef ref, std::uint16_t index, std::uintptr_t value) {
  Control* c = Lookup(ref);
  auto refuse = [&](const std::string& control, const std::string& property, const std::string& shown,
                    const std::string& reason) {
    Event e;
    e.name = "refused";
    e.Add("control", control).Add("property", property).Add("value", shown).Add("reason", reason);
    RecordEvent(std::move(e));
  };
  if (!c) return refuse("", "", "", "no such form or control");
  std::string path = PathOf(ref);
  if (index >= c->cls->props.size()) return refuse(path, "#" + std::to_string(index), "", "no such property");
  const PropDef& d = c->cls->props[index];
  PropValue v;
  switch (d.type) {
    case PropText: {
      const char* p = reinterpret_cast<const char*>(value);
      v.text = p ? p : "";
      break;
    }
    case PropCountedText: {
      auto h = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
      if (h != 0) {
        auto it = g_texts.find(h);
        if (it == g_texts.end()) return refuse(path, d.name, "", "no such text handle");
        v.text = it->second;
      }
      break;
    }
    default: v.raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu)); break;
  }
  std::string shownBefore = ValueAsScriptText(d, v);
  std::string why = SetPropertyValue(*c, index, v);
  if (!why.empty()) return refuse(path, d.name, shownBefore, why);
  Event e;
  e.name = "set";
  e.Add("control", path).Add("property", d.name).Add("value", ValueAsScriptText(d, ValueOf(*c, index)));
  RecordEvent(std::move(e));
}

const char* SvcDerefString(std::uint32_t handle) {
  auto it = g_strings.find(handle);
  return it == g_strings.end() ? kEmpty : it->second.c_str();
}

void SvcFreeString(std::uint32_t handle) {
  if (g_strings.erase(handle) == 0) ++g_misuse;
}

std::uint32_t SvcMakeText(const char* text, std::uint16_t length) {
  std::uint32_t h = NewHandle();
  g_texts.emplace(h, text ? std::string(text, length) : std::string());
  return h;
}

const char* SvcDerefText(std::uint32_t handle) {
  auto it = g_texts.find(handle);
  return it == g_texts.end() ? kEmpty : it->second.c_str();
}

void SvcFreeText(std::uint32_t handle) {
  if (g_texts.erase(handle) == 0) ++g_misuse;
}

std::size_t LiveHandleCount() { return g_strings.size() + g_texts.size(); }
std::size_t HandleMisuseCount() { return g_misuse; }

// ---------------------------------------------------------------------------
// The public API.

void ResetDesigner() {
  for (Form* f : g_list)
    if (f->hwnd && IsWindow(f->hwnd)) DestroyWindow(f->hwnd);
  g_list.clear();
  g_owned.clear();
  g_refs.clear();
  g_strings.clear();
  g_texts.clear();
  g_misuse = 0;
  g_pictures.clear();
  g_running = false;
  ResetClasses();
}

std::size_t FormCount() { return g_list.size(); }

std::vector<ControlRef> Forms() {
  std::vector<ControlRef> out;
  for (Form* f : g_list) out.push_back(f->self.ref);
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
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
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
  return first.size() >= 7 && EqualNoCase(first.substr(0, 7), "VERSION");
}

// The form files a project lists: "Form=file" lines (VB4-6), or bare file names
// ending in .frm (VB3). Other lines (modules, controls, settings) are not forms.
std::vector<std::string> ProjectForms(std::string_view bytes) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() > 5 && EqualNoCase(line.substr(0, 5), "Form=")) {
      std::string_view v = line.substr(5);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      out.emplace_back(v);
    } else if (line.find('=') == std::string_view::npos && line.size() > 4 &&
               EqualNoCase(line.substr(line.size() - 4), ".frm")) {
      out.emplace_back(line);
    }
  }
  return out;
}

}  // namespace

Status OpenFiles(const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<Form>> loaded;
  for (const std::string& p : paths) {
    std::string bytes, why;
    if (!ReadWholeFile(p, bytes, why)) return Status::Error(p + ": " + why);
    std::vector<std::string> formPaths;
    if (LooksLikeForm(bytes)) {
      formPaths.push_back(p);
    } else {
      std::string dir = std::filesystem::path(p).parent_path().string();
      for (const std::string& name : ProjectForms(bytes)) {
        std::string found = ResolveCaseInsensitive(dir, name);
        if (found.empty()) return Status::Error(p + ": the form file " + name + " that it lists cannot be found");
        formPaths.push_back(found);
      }
      if (formPaths.empty()) return Status::Error(p + ": neither a form file nor a project that lists forms");
    }
    for (const std::string& fp : formPaths) {
      std::string fb = fp == p ? bytes : std::string();
      if (fp != p && !ReadWholeFile(fp, fb, why)) return Status::Error(fp + ": " + why);
      auto f = std::make_unique<Form>();
      Status s = ParseForm(fb, fp, *f);
      if (!s.ok) return s;
      loaded.push_back(std::move(f));
    }
  }
  RegisterForms(loaded);
  return Status::Ok();
}

ControlRef FindByPath(std::string_view path) {
  std::string_view formName = path, ctl;
  if (auto bang = path.find('!'); bang != std::string_view::npos) {
    formName = path.substr(0, bang);
    ctl = path.substr(bang + 1);
  }
  Form* form = nullptr;
  for (Form* f : g_list)
    if (EqualNoCase(f->self.name, formName)) {
      form = f;
      break;
    }
  if (!form) return 0;
  if (ctl.empty()) return path.find('!') == std::string_view::npos ? form->self.ref : 0;
  int index = -1;
  if (auto open = ctl.find('('); open != std::string_view::npos && ctl.back() == ')') {
    std::string digits(ctl.substr(open + 1, ctl.size() - open - 2));
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return 0;
    index = std::stoi(digits);
    ctl = ctl.substr(0, open);
  }
  for (const auto& c : form->controls)
    if (EqualNoCase(c->name, ctl) && c->index == index) return c->ref;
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
    for (Form* f : g_list)
      if (f != c->form)
        for (auto& o : f->controls) o->selected = false;
  }
  c->selected = selected;
}

void SetRunMode(bool running) { g_running = running; }

namespace {

bool FormChanged(const Form& f) {
  auto changed = [](const Control& c) {
    if (c.name != c.loadedName || c.index != c.loadedIndex) return true;
    for (const auto& s : c.slots) {
      if (!s.dirty) continue;
      for (const auto& [p, v] : c.origs)
        if (p == s.prop && !(v == s.value)) return true;
    }
    return false;
  };
  if (changed(f.self)) return true;
  return std::any_of(f.controls.begin(), f.controls.end(), [&](const auto& c) { return changed(*c); });
}

Status WriteAtomic(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::string tmp = path + ".qmtmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return Status::Error(path + ": cannot be written (the folder does not take a new file)");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      fs::remove(tmp, ec);
      return Status::Error(path + ": cannot be written (the disk refused the bytes)");
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    return Status::Error(path + ": cannot be replaced (" + ec.message() + ")");
  }
  return Status::Ok();
}

Status SaveAs(Form& f, const std::string& formPath, const std::string& frxPath, bool commit) {
  std::string out, frx;
  bool frxChanged = false;
  Status s = WriteForm(f, out, frx, frxChanged);
  if (!s.ok) return s;
  std::error_code ec;
  bool frxNeeded = frxChanged || (!frx.empty() && frxPath != f.frxPath && !std::filesystem::exists(frxPath, ec));
  if (frxNeeded) {
    s = WriteAtomic(frxPath, frx);
    if (!s.ok) return s;
  }
  s = WriteAtomic(formPath, out);
  if (!s.ok) return s;
  if (commit) CommitWrite(f, out, frx);
  return Status::Ok();
}

}  // namespace

std::vector<ControlRef> ChangedForms() {
  std::vector<ControlRef> out;
  for (Form* f : g_list)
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
  std::string out, frx;
  bool frxChanged = false;
  (void)WriteForm(*f, out, frx, frxChanged);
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
  std::string frx = (fs::path(dir) / fs::path(f->frxName).filename()).string();
  // A form saved elsewhere keeps describing its own file.
  return SaveAs(*f, target, frx, false);
}

}  // namespace designer
