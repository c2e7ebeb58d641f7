// The designer's own edits. Controls that join a form (added, pasted, or
// brought back by the designer's undo) are form-file text: their Begin ... End
// blocks are read as a small form of their own and their lines become part of
// the form's source, so a save writes them as they are and rewrites only what
// changes later. The blocks go where no line of the form lies (just before
// what follows the form's End), so no place of the form's own lines moves.
#include "designer/editing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "common/text.h"
#include "designer/form_file.h"
#include "designer/form_reader.h"
#include "designer/registry.h"
#include "designer/tab_order.h"
#include "platform/platform.h"

namespace designer {

namespace {

// ---------------------------------------------------------------------------
// Blocks of form-file text.

struct Block {
  std::string text;  // Begin ... End, with its line ends
  int depth = 1;     // the depth of its control in the form it came from
};

struct Clip {
  std::vector<Block> blocks;
  // The side file as the source form's writing left it, shared by the clips of one writing.
  std::shared_ptr<const SideFile> frx = std::make_shared<const SideFile>();
  std::string path;  // the source form's file, beside which its side file lies
  int version = 2;
  std::size_t count = 0;  // controls in all blocks, contents included
};

// Deleted controls as they were, for the undo to bring back: the same
// controls with their values (and what of them a save would rewrite), and the
// lines their items name, the items' places counted in `lines`.
struct Kept {
  std::string lines;
  std::vector<std::unique_ptr<Control>> controls;  // as DetachControls gave them
};

// The designer's undo. A step is undone by its actions in reverse order.
struct Action {
  // TabNumber: a TabIndex put back as it was, moving no other control (the
  // whole tab order of a form is put back so).
  enum class Kind { Value, TabNumber, Remove, Restore } kind = Kind::Value;
  ControlRef ref = 0;  // Value, TabNumber: the control; Restore: the form
  int prop = -1;
  PropValue old;
  std::vector<ControlRef> refs;  // Remove: the controls; Restore: the refs the controls had
  ControlRef container = 0;      // Restore: the container (the form's own ref for the form)
  int slot = -1;
  std::shared_ptr<Kept> kept;  // Restore
};
using Step = std::vector<Action>;

struct EditState {
  std::vector<Step> undo;
  Clip clipboard;
  bool hasClip = false;
};
EditState& Edits() {
  static EditState s;
  return s;
}
constexpr std::size_t kUndoDepth = 100;
// While the program runs, its forms are the program's: the designer edits none.
constexpr const char* kWhileRunning = "forms cannot be changed while the program runs";

bool IsLaterFamily(int version) { return version >= 4; }

// Names compare as the designer compares them: without regard to letter case, in the project's code page.
bool SameName(std::string_view a, std::string_view b) {
  return common::EqualsCodePageNoCase(a, b, State().codePage);
}

// The text with its lines moved from one nesting depth to another and its line ends made `eol`.
std::string Reindent(std::string_view text, int from, int to, const std::string& eol) {
  std::string out;
  std::size_t pos = 0;
  const std::size_t shift = static_cast<std::size_t>(3 * std::abs(to - from));
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (to > from) {
      out.append(shift, ' ');
    } else {
      std::size_t n = 0;
      while (n < shift && n < line.size() && line[n] == ' ') ++n;
      line.remove_prefix(n);
    }
    out += line;
    out += eol;
  }
  return out;
}

// The blocks of the controls at `tops` (file-order positions, none inside
// another), as the form's save would write them.
Status ExtractBlocks(Form& f, const std::vector<std::uint32_t>& tops, Clip& clip) {
  std::string out;
  SideFile frx;
  bool frxChanged = false;
  clip.blocks.clear();
  clip.count = 0;
  Status s = WriteForm(f, out, frx.bytes, frxChanged);
  if (!s.ok) return s;
  // The records the form holds go along; what lies in the file only is read from it when pasted.
  frx.held = f.frxFile.held;
  clip.frx = std::make_shared<const SideFile>(std::move(frx));
  const FormText text = ReadFormText(out);
  std::vector<std::size_t> begins;  // item of each control's Begin line, in file order
  for (std::size_t i = 0; i < text.items.size(); ++i)
    if (text.items[i].kind == TextItemKind::Begin && text.items[i].depth >= 1) begins.push_back(i);
  if (!text.ok || begins.size() != f.controls.size())
    return Status::Error(f.path + ": the controls cannot be copied");
  for (std::uint32_t p : tops) {
    const TextItem& b = text.items[begins[p]];
    std::size_t e = begins[p] + 1;
    while (e < text.items.size() &&
           !(text.items[e].kind == TextItemKind::End && text.items[e].depth == b.depth))
      ++e;
    if (e >= text.items.size()) return Status::Error(f.path + ": the controls cannot be copied");
    const TextItem& end = text.items[e];
    clip.blocks.push_back({out.substr(b.off, end.off + end.len - b.off), f.controls[p]->depth});
    clip.count += SubtreeEnd(f, static_cast<int>(p)) - p;
  }
  clip.path = f.path;
  clip.version = f.version;
  return Status::Ok();
}

const std::map<std::string, std::string>& BaseNames() {
  static const std::map<std::string, std::string> names = {
      {"CheckBox", "Check"},      {"ComboBox", "Combo"},     {"CommandButton", "Command"},
      {"DirListBox", "Dir"},      {"DriveListBox", "Drive"}, {"FileListBox", "File"},
      {"Frame", "Frame"},         {"HScrollBar", "HScroll"}, {"Image", "Image"},
      {"Label", "Label"},         {"Line", "Line"},          {"ListBox", "List"},
      {"OptionButton", "Option"}, {"PictureBox", "Picture"}, {"Shape", "Shape"},
      {"TextBox", "Text"},        {"Timer", "Timer"},        {"VScrollBar", "VScroll"}};
  return names;
}

std::string BaseName(const ClassDef& cls) {
  auto it = BaseNames().find(cls.name);
  return it != BaseNames().end() && cls.known ? it->second : cls.name;
}

std::string FreshName(const Form& f, const ClassDef& cls, const std::vector<std::string>& alsoTaken) {
  const std::string base = BaseName(cls);
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    auto same = [&](std::string_view o) { return SameName(o, name); };
    if (same(f.self.name)) continue;
    if (std::any_of(f.controls.begin(), f.controls.end(), [&](const auto& c) { return same(c->name); }))
      continue;
    if (std::any_of(alsoTaken.begin(), alsoTaken.end(), same)) continue;
    return name;
  }
}

// ---------------------------------------------------------------------------
// Edits and their undo.

class Edit {
 public:
  // Sets a value as a script does, keeping what it overwrites (and what the
  // option group turns off) for the undo; "" or the refusal reason.
  std::string Set(Control& c, int prop, PropValue v) {
    const std::size_t mark = step_.size();
    if (IsOptionValue(c, prop) && (static_cast<std::uint32_t>(v.raw) & 0xFFFFu) != 0)
      for (Control* o : OptionGroupOthers(c)) Keep(*o, prop);
    Keep(c, prop);
    std::string why = SetPropertyValue(c, prop, std::move(v));
    if (!why.empty()) step_.resize(mark);
    return why;
  }
  void Add(Action a) { step_.push_back(std::move(a)); }
  Step& step() { return step_; }
  // Undoes what this edit did so far (after a refusal).
  void Rollback();
  void Commit() {
    if (step_.empty()) return;
    auto& undo = Edits().undo;
    undo.push_back(std::move(step_));
    if (undo.size() > kUndoDepth) undo.erase(undo.begin());
    step_.clear();
  }

 private:
  void Keep(const Control& c, int prop) {
    Action a;
    a.kind = Action::Kind::Value;
    a.ref = c.ref;
    a.prop = prop;
    a.old = ValueOf(c, prop);
    step_.push_back(std::move(a));
  }
  Step step_;
};

void UndoStep(Step& step);

void Edit::Rollback() {
  UndoStep(step_);
  step_.clear();
}

enum class Naming { Keep, Paste };

// Makes the clip's controls join `container` (-1: the form) of `f` before its
// `slot`-th child; `made` gets their refs in file order.
Status Splice(Form& f, int container, int slot, const Clip& clip, Naming naming, const AskYesNo* ask,
              Edit& edit, std::vector<ControlRef>& made) {
  if (IsLaterFamily(clip.version) != IsLaterFamily(f.version))
    return Status::Error("controls cannot be pasted between forms of different file versions");
  const int depth = container < 0 ? 0 : f.controls[static_cast<std::size_t>(container)]->depth;
  const bool later = IsLaterFamily(clip.version);
  std::string text = "VERSION " + std::to_string(clip.version) + ".00" + f.eol;
  text += std::string("Begin ") + (later ? "VB.Form" : "Form") + " Clip " + f.eol;
  for (const Block& b : clip.blocks) text += Reindent(b.text, b.depth, depth + 1, f.eol);
  text += "End" + f.eol;
  Form part;
  Status s = ParseForm(text, clip.path, part, clip.frx.get());
  if (!s.ok) return s;
  if (part.controls.size() != clip.count || part.controls.empty())
    return Status::Error("the controls cannot be pasted");
  // Menus belong to the form itself, never to a control on it.
  if (container >= 0)
    for (const auto& c : part.controls)
      if (c->cls->known && c->cls->name == "Menu")
        return Status::Error("a menu can only be pasted onto its form");
  // Data a custom control keeps in its form's side file is not ours to read:
  // it cannot travel into another form's side file, so such a control stays.
  if (clip.path != f.path)
    for (const auto& c : part.controls)
      for (const Item& it : c->items) {
        if (it.kind != ItemKind::Raw) continue;
        std::string_view line = std::string_view(part.source).substr(it.off, it.len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && ReadSideFileRef(line.substr(eq + 1)))
          return Status::Error(c->name +
                               " keeps data in its form's side file and cannot be pasted into another form");
      }

  // Their lines become part of the form's source.
  const std::uint32_t from = part.controls.front()->beginOff;
  const std::uint32_t to = part.self.endOff;
  if (f.source.size() + (to - from) > 0xFFFFFFF0u) return Status::Error(f.path + ": file too large");
  const std::uint32_t at = f.trailerOff;
  auto rebase = [&](std::uint32_t off) { return off - from + at; };
  for (auto& c : part.controls) {
    c->depth += depth;
    c->beginOff = rebase(c->beginOff);
    c->endOff = rebase(c->endOff);
    for (Item& it : c->items)
      if (it.kind != ItemKind::Child) it.off = rebase(it.off);
    c->fresh = true;
    // A picture this form's side file holds keeps its line; any other is the
    // pasted control's own: a save writes its bytes into this form's side file
    // and its line anew.
    for (auto& slotValue : c->slots) {
      const PropDef& d = c->cls->props[static_cast<std::size_t>(slotValue.prop)];
      const auto handle =
          static_cast<std::int16_t>(static_cast<std::uint32_t>(slotValue.value.raw) & 0xFFFFu);
      if (d.type != PropPicture || handle <= 0) continue;
      Picture& pic = State().pictures[static_cast<std::size_t>(handle) - 1];
      // (One whose bytes were never there keeps the reference its form gave it.)
      const bool ours = clip.path == f.path && (!pic.dataOk || f.frxFile.Holds(pic.offset, pic.data));
      if (ours) {
        pic.frxPath = f.frxPath;
        continue;
      }
      pic.frxPath.clear();
      slotValue.dirty = true;
      c->origs.push_back({slotValue.prop, PropValue{-1, {}}});
    }
  }

  if (naming == Naming::Paste) {
    std::map<std::string, bool> answers;    // one question for each name
    std::vector<std::string> taken, given;  // names of the pasted controls; the fresh ones among them
    for (auto& m : part.controls) {
      std::vector<Control*> same;
      for (auto& o : f.controls)
        if (SameName(o->name, m->name)) same.push_back(o.get());
      bool clash =
          !same.empty() || SameName(f.self.name, m->name) ||
          std::any_of(given.begin(), given.end(), [&](const std::string& g) { return SameName(g, m->name); });
      if (!clash) {
        taken.push_back(m->name);
        continue;
      }
      bool array = !same.empty() &&
                   std::all_of(same.begin(), same.end(), [&](Control* o) { return o->cls == m->cls; });
      // Into an array that exists already the control goes as its next member, unasked.
      const bool isArray =
          array && std::any_of(same.begin(), same.end(), [](const Control* o) { return o->index >= 0; });
      if (array && !isArray) {
        const std::string key = same.front()->name;  // one question for the names that compare equal
        auto it = answers.find(key);
        if (it == answers.end())
          it = answers.emplace(key, ask && *ask ? (*ask)(ControlArrayQuestion(same.front()->name)) : false)
                   .first;
        array = it->second;
      }
      if (!array) {
        m->name = FreshName(f, *m->cls, taken);
        m->index = -1;
        taken.push_back(m->name);
        given.push_back(m->name);
        continue;
      }
      // The control that had the name alone becomes the array's first member.
      int top = -1;
      for (Control* o : same) {
        if (o->index < 0) {
          const int ip = o->cls->Find("Index");
          std::string why = ip < 0 ? "no Index" : edit.Set(*o, ip, PropValue{0, {}});
          if (!why.empty()) return Status::Error(why);
        }
        top = std::max<int>(top, o->index);
      }
      for (auto& p : part.controls)
        if (p.get() != m.get() && p->fresh && p->index >= 0 && SameName(p->name, m->name) && p->pos < m->pos)
          top = std::max<int>(top, p->index);
      if (top >= 32767) return Status::Error("index out of range (-1 to 32767)");
      m->name = same.front()->name;
      m->index = static_cast<std::int16_t>(top + 1);
      taken.push_back(m->name);
    }
  }

  f.source.insert(at, part.source, from, to - from);
  f.trailerOff += to - from;
  std::vector<Control*> joined;
  for (auto& c : part.controls) joined.push_back(c.get());
  AttachControls(f, container, slot, std::move(part.controls));
  // Pasted controls come last in the tab order, as the designer pastes them.
  if (naming == Naming::Paste) NumberJoinedLast(f, joined);
  made.clear();
  for (Control* c : joined) made.push_back(c->ref);
  Action remove;
  remove.kind = Action::Kind::Remove;
  remove.refs = made;
  edit.Add(std::move(remove));
  return Status::Ok();
}

// Restored controls have new refs: the older steps follow them.
void Remap(const std::vector<ControlRef>& was, const std::vector<ControlRef>& now) {
  std::unordered_map<ControlRef, ControlRef> map;
  for (std::size_t i = 0; i < was.size() && i < now.size(); ++i) map[was[i]] = now[i];
  auto fix = [&](ControlRef& r) {
    auto it = map.find(r);
    if (it != map.end()) r = it->second;
  };
  for (Step& s : Edits().undo)
    for (Action& a : s) {
      fix(a.ref);
      fix(a.container);
      for (ControlRef& r : a.refs) fix(r);
    }
}

void UndoStep(Step& step) {
  for (std::size_t i = step.size(); i-- > 0;) {
    Action& a = step[i];
    switch (a.kind) {
      case Action::Kind::Value:
        if (Control* c = Lookup(a.ref)) (void)SetPropertyValue(*c, a.prop, a.old);
        break;
      case Action::Kind::TabNumber:
        if (Control* c = Lookup(a.ref); c && TabIndexProperty(*c) == a.prop) {
          c->Put(a.prop, a.old, true);
          SettleTabLines(*c->form);
        }
        break;
      case Action::Kind::Remove: {
        std::map<Form*, std::vector<std::uint32_t>> by;
        for (ControlRef r : a.refs)
          if (Control* c = Lookup(r); c && c != &c->form->self) by[c->form].push_back(c->pos);
        for (auto& [form, positions] : by) (void)DetachControls(*form, positions);
        break;
      }
      case Action::Kind::Restore: {
        Form* f = FormOf(a.ref);
        Control* box = Lookup(a.container);
        if (!f || !box || box->form != f || !a.kept || a.kept->controls.empty()) break;
        Kept& k = *a.kept;
        if (f->source.size() + k.lines.size() > 0xFFFFFFF0u) break;
        // A script may have given a name of theirs to another control since:
        // one that would now clash comes back under a fresh name.
        std::vector<std::string> taken;
        for (auto& c : k.controls) {
          const bool clash = std::any_of(f->controls.begin(), f->controls.end(), [&](const auto& o) {
            return SameName(o->name, c->name) && (o->index < 0 || c->index < 0 || o->index == c->index);
          });
          if (clash) {
            c->name = FreshName(*f, *c->cls, taken);
            c->index = -1;
          }
          taken.push_back(c->name);
        }
        // Their lines go back into the source where no line of the form lies.
        const std::uint32_t at = f->trailerOff;
        f->source.insert(at, k.lines);
        f->trailerOff += static_cast<std::uint32_t>(k.lines.size());
        std::vector<Control*> joined;
        for (auto& c : k.controls) {
          c->beginOff += at;
          c->endOff += at;
          for (Item& it : c->items)
            if (it.kind != ItemKind::Child) it.off += at;
          joined.push_back(c.get());
        }
        AttachControls(*f, box == &f->self ? -1 : static_cast<int>(box->pos), a.slot, std::move(k.controls));
        std::vector<ControlRef> made;
        for (Control* c : joined) made.push_back(c->ref);
        Remap(a.refs, made);
        // The remap reached the steps on the stack; this one is being undone.
        std::unordered_map<ControlRef, ControlRef> map;
        for (std::size_t n = 0; n < a.refs.size() && n < made.size(); ++n) map[a.refs[n]] = made[n];
        for (std::size_t n = 0; n < i; ++n) {
          if (auto it = map.find(step[n].ref); it != map.end()) step[n].ref = it->second;
          if (auto it = map.find(step[n].container); it != map.end()) step[n].container = it->second;
          for (ControlRef& r : step[n].refs)
            if (auto it = map.find(r); it != map.end()) r = it->second;
        }
        break;
      }
    }
  }
}

// Detached controls with copies of the lines their items name.
std::shared_ptr<Kept> KeepDetached(const Form& f, std::vector<std::unique_ptr<Control>> group) {
  auto k = std::make_shared<Kept>();
  auto take = [&](std::uint32_t& off, std::uint32_t len) {
    const std::size_t from = std::min<std::size_t>(off, f.source.size());
    off = static_cast<std::uint32_t>(k->lines.size());
    k->lines.append(f.source, from, len);
  };
  for (auto& c : group) {
    take(c->beginOff, c->beginLen);
    for (Item& it : c->items)
      if (it.kind != ItemKind::Child) take(it.off, it.len);
    take(c->endOff, c->endLen);
  }
  k->controls = std::move(group);
  return k;
}

std::optional<double> Measure(const Control& c, int prop) {
  if (prop < 0) return std::nullopt;
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  const PropValue& v = c.Get(prop);
  double x = 0;
  if (d.type >= PropSingle && d.type <= PropMeasure11)
    x = static_cast<double>(RawToFloat(v.raw));
  else if (d.type == PropInteger)
    x = static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
  else if (d.type == PropLong)
    x = v.raw;
  else
    return std::nullopt;
  return std::isfinite(x) ? x : 0.0;
}

PropValue MeasureValue(const Control& c, int prop, double x) {
  const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
  x = std::clamp(x, -1.0e9, 1.0e9);
  if (d.type == PropInteger)
    return PropValue{static_cast<std::int16_t>(std::clamp(std::round(x), -32768.0, 32767.0)), {}};
  if (d.type == PropLong) return PropValue{static_cast<std::int32_t>(std::round(x)), {}};
  return PropValue{FloatToRaw(static_cast<float>(x)), {}};
}

int gGridStep = GridTwips;

double Snapped(double x, Snap snap) {
  const double step = gGridStep;
  return snap == Snap::Grid ? std::round(x / step) * step : std::round(x);
}

std::vector<Control*> ControlsOf(const std::vector<ControlRef>& refs) {
  std::vector<Control*> out;
  for (ControlRef r : refs)
    if (Control* c = Lookup(r); c && c != &c->form->self && std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  return out;
}

bool Inside(const Control& c, const std::vector<Control*>& others) {
  for (int at = c.container; at >= 0; at = c.form->controls[static_cast<std::size_t>(at)]->container)
    for (const Control* o : others)
      if (o->form == c.form && static_cast<int>(o->pos) == at) return true;
  return false;
}

// The controls given that no other of them contains, in file order.
std::vector<Control*> Tops(const std::vector<Control*>& cs) {
  std::vector<Control*> tops;
  for (Control* c : cs)
    if (!Inside(*c, cs)) tops.push_back(c);
  std::sort(tops.begin(), tops.end(), [](const Control* a, const Control* b) { return a->pos < b->pos; });
  return tops;
}

int SlotOf(const Control& c) {
  const Control& box =
      c.container < 0 ? c.form->self : *c.form->controls[static_cast<std::size_t>(c.container)];
  int slot = 0;
  for (const Item& it : box.items) {
    if (it.kind != ItemKind::Child) continue;
    if (it.child == c.pos) return slot;
    ++slot;
  }
  return -1;
}

// The action that puts c and everything inside it back where it stands now,
// taken before it moves or goes.
Action RestoreAction(const Form& f, const Control& c) {
  Action a;
  a.kind = Action::Kind::Restore;
  a.ref = f.self.ref;
  a.container = c.container < 0 ? f.self.ref : f.controls[static_cast<std::size_t>(c.container)]->ref;
  a.slot = SlotOf(c);
  for (std::size_t i = c.pos; i < SubtreeEnd(f, static_cast<int>(c.pos)); ++i)
    a.refs.push_back(f.controls[i]->ref);
  return a;
}

// A control a form or a container control can hold: the form itself, a frame,
// a picture box, or a custom control that holds some already.
bool CanContain(const Control& box) {
  if (&box == &box.form->self) return true;
  if (box.cls->known) return box.cls->name == "Frame" || box.cls->name == "PictureBox";
  return SubtreeEnd(*box.form, static_cast<int>(box.pos)) > box.pos + 1;
}

Status Commit(Edit& edit, const std::string& why) {
  if (!why.empty()) {
    edit.Rollback();
    return Status::Error(why);
  }
  edit.Commit();
  return Status::Ok();
}

std::string PropLine(int depth, std::string_view name, const std::string& value, const std::string& eol) {
  std::string s(static_cast<std::size_t>(3 * (depth + 1)), ' ');
  s += name;
  if (name.size() < 16)
    s.append(16 - name.size(), ' ');
  else
    s.push_back(' ');
  return s + "=   " + value + eol;
}

// Moves one control by an offset (a line by its two ends); "" or the refusal.
std::string MoveOne(Edit& edit, Control& c, double dx, double dy, Snap snap) {
  std::string why;
  const int left = c.cls->Find("Left"), top = c.cls->Find("Top");
  if (auto x = Measure(c, left); x && why.empty())
    why = edit.Set(c, left, MeasureValue(c, left, Snapped(*x + dx, snap)));
  if (auto y = Measure(c, top); y && why.empty())
    why = edit.Set(c, top, MeasureValue(c, top, Snapped(*y + dy, snap)));
  for (const char* end : {"X1", "X2", "Y1", "Y2"}) {
    const int p = left < 0 ? c.cls->Find(end) : -1;
    const double by = end[0] == 'X' ? dx : dy;
    if (auto v = Measure(c, p); v && why.empty())
      why = edit.Set(c, p, MeasureValue(c, p, Snapped(*v + by, snap)));
  }
  return why;
}

// Where the controls a container holds count their places from, in twips of
// the form: its own place, added up through the containers it stands in.
std::pair<double, double> ClientOrigin(const Control& box) {
  double x = 0, y = 0;
  const Form& f = *box.form;
  std::size_t steps = 0;
  for (const Control* k = &box; k && k != &f.self && steps <= f.controls.size(); ++steps) {
    x += Measure(*k, k->cls->Find("Left")).value_or(0);
    y += Measure(*k, k->cls->Find("Top")).value_or(0);
    k = k->container < 0 || static_cast<std::size_t>(k->container) >= f.controls.size()
            ? nullptr
            : f.controls[static_cast<std::size_t>(k->container)].get();
  }
  return {x, y};
}

}  // namespace

// ---------------------------------------------------------------------------
// The public operations.

const std::vector<std::string>& ToolboxClasses() {
  static const std::vector<std::string> classes = {
      "PictureBox",   "Label",      "TextBox",     "Frame",      "CommandButton", "CheckBox",
      "OptionButton", "ComboBox",   "ListBox",     "HScrollBar", "VScrollBar",    "Timer",
      "DriveListBox", "DirListBox", "FileListBox", "Shape",      "Line",          "Image"};
  return classes;
}

std::string FreshControlName(ControlRef form, std::string_view className) {
  Form* f = FormOf(form);
  ClassDef* cls = ClassForFileName(className);
  if (!f || !cls) return {};
  return FreshName(*f, *cls, {});
}

std::vector<ControlRef> SelectedControls(ControlRef form) {
  std::vector<ControlRef> out;
  if (Form* f = FormOf(form))
    for (const auto& c : f->controls)
      if (c->selected) out.push_back(c->ref);
  return out;
}

void SelectOnly(const std::vector<ControlRef>& controls) {
  for (Form* f : FormList())
    for (auto& c : f->controls) c->selected = false;
  for (ControlRef r : controls) SetSelected(r, true);
}

int GridStep() { return gGridStep; }

void SetGridStep(int twips) { gGridStep = twips >= 1 ? twips : GridTwips; }

Status MoveControls(const std::vector<ControlRef>& controls, double dx, double dy, Snap snap) {
  if (State().running) return Status::Error(kWhileRunning);
  Edit edit;
  std::string why;
  for (Control* c : ControlsOf(controls))
    if (why.empty()) why = MoveOne(edit, *c, dx, dy, snap);
  return Commit(edit, why);
}

Status MoveSizeFormWindow(ControlRef form, double dx, double dy, double dw, double dh) {
  if (State().running) return Status::Error(kWhileRunning);
  Form* f = FormOf(form);
  if (!f) return Status::Error("no such form");
  Control& c = f->self;
  auto given = [&c](const char* name) {
    const int p = c.cls->Find(name);
    return p >= 0 && std::any_of(c.slots.begin(), c.slots.end(), [p](const auto& s) { return s.prop == p; })
               ? p
               : -1;
  };
  const int scaleMode = c.cls->Find("ScaleMode");
  const bool inTwips = scaleMode < 0 || given("ScaleMode") < 0 || (c.Get(scaleMode).raw & 0xFFFF) == 1;
  // Each pair the file gives moves by the offset; a form that gives neither gets
  // the one its file's kind writes (the client area's, when it gives that).
  const bool byClient = given("ClientLeft") >= 0 || given("ClientTop") >= 0 || given("ClientWidth") >= 0 ||
                        given("ClientHeight") >= 0;
  const struct {
    double by;
    std::vector<const char*> names;
  } groups[] = {{dx, {"Left", "ClientLeft"}},
                {dy, {"Top", "ClientTop"}},
                {dw, {"Width", "ClientWidth", inTwips ? "ScaleWidth" : nullptr}},
                {dh, {"Height", "ClientHeight", inTwips ? "ScaleHeight" : nullptr}}};
  Edit edit;
  std::string why;
  for (const auto& g : groups) {
    if (g.by == 0) continue;
    bool any = false;
    for (const char* name : g.names) {
      const int p = name != nullptr ? given(name) : -1;
      if (p < 0 || !why.empty()) continue;
      any = true;
      why = edit.Set(c, p, MeasureValue(c, p, std::round(Measure(c, p).value_or(0) + g.by)));
    }
    if (const int p = c.cls->Find(g.names[byClient ? 1 : 0]); !any && p >= 0 && why.empty())
      why = edit.Set(c, p, MeasureValue(c, p, std::round(Measure(c, p).value_or(0) + g.by)));
  }
  return Commit(edit, why);
}

ControlRef ContainerAt(ControlRef form, double x, double y, const std::vector<ControlRef>& except) {
  Form* f = FormOf(form);
  if (!f) return 0;
  const std::vector<Control*> passed = ControlsOf(except);
  ControlRef found = f->self.ref;
  // In file order a container's controls follow it and are drawn over it: the last one there is on top.
  for (const auto& c : f->controls) {
    if (c->cls->name == "Menu" || !CanContain(*c) || c->cls->Find("Left") < 0) continue;
    if (std::find(passed.begin(), passed.end(), c.get()) != passed.end() || Inside(*c, passed)) continue;
    if (std::any_of(f->controls.begin(), f->controls.end(),
                    [&](const auto& k) { return k->cls->name == "Menu" && Inside(*c, {k.get()}); }))
      continue;
    const auto [ox, oy] = ClientOrigin(*c);
    const double w = Measure(*c, c->cls->Find("Width")).value_or(0),
                 h = Measure(*c, c->cls->Find("Height")).value_or(0);
    if (x >= ox && y >= oy && x < ox + w && y < oy + h) found = c->ref;
  }
  return found;
}

Status AddControlCentered(ControlRef form, std::string_view className, ControlRef* made) {
  Form* f = FormOf(form);
  if (!f) return Status::Error("no such form");
  const ClassDef* cls = ClassForFileName((IsLaterFamily(f->version) ? "VB." : "") + std::string(className));
  auto size = [](const Control& c, const ClassDef* k, std::initializer_list<const char*> names,
                 double fallback) {
    for (const char* n : names) {
      const int p = k != nullptr ? k->Find(n) : c.cls->Find(n);
      if (p < 0) continue;
      if (k != nullptr) return static_cast<double>(RawToFloat(k->props[static_cast<std::size_t>(p)].def.raw));
      if (const auto v = Measure(c, p); v && *v > 0) return *v;
    }
    return fallback;
  };
  // The form's inside, and the new control's own size (a line is 1215 twips across).
  const double inW = size(f->self, nullptr, {"ScaleWidth", "ClientWidth"}, 4800);
  const double inH = size(f->self, nullptr, {"ScaleHeight", "ClientHeight"}, 3600);
  const bool line = common::EqualsAsciiNoCase(className, "Line");
  const double w = line ? 1215 : size(f->self, cls, {"Width"}, 0),
               h = line ? 0 : size(f->self, cls, {"Height"}, 0);
  return AddControl(form, className, std::max(0.0, (inW - w) / 2), std::max(0.0, (inH - h) / 2), 0, 0,
                    Snap::Grid, made);
}

Status AddControlOnForm(ControlRef form, std::string_view className, double left, double top, double width,
                        double height, Snap snap, ControlRef* made) {
  const ControlRef into = ContainerAt(form, left, top);
  if (into == 0) return Status::Error("no such form");
  double ox = 0, oy = 0;
  if (Control* box = Lookup(into); box && box != &box->form->self) std::tie(ox, oy) = ClientOrigin(*box);
  return AddControl(into, className, left - ox, top - oy, width, height, snap, made);
}

Status MoveControlsInto(const std::vector<ControlRef>& controls, double dx, double dy, Snap snap,
                        ControlRef into) {
  if (State().running) return Status::Error(kWhileRunning);
  Control* box = Lookup(into);
  if (!box) return Status::Error("no such form or control");
  if (!CanContain(*box)) return Status::Error(box->name + " cannot hold controls");
  Form& f = *box->form;
  const int boxAt = box == &f.self ? -1 : static_cast<int>(box->pos);
  // Those that change containers: controls of this form with a place of their
  // own, not held by it already, and not the container itself or one holding it.
  std::vector<Control*> across, stay;
  for (Control* c : Tops(ControlsOf(controls))) {
    const bool crosses = c->form == &f && c->container != boxAt && c->cls->name != "Menu" &&
                         c->cls->Find("Left") >= 0 && c->cls->Find("Top") >= 0 && c != box &&
                         !(box != &f.self && Inside(*box, {c}));
    (crosses ? across : stay).push_back(c);
  }
  if (across.empty()) return MoveControls(controls, dx, dy, snap);
  // Where each lands in the new container, taken before anything moves.
  double bx = 0, by = 0;
  if (box != &f.self) std::tie(bx, by) = ClientOrigin(*box);
  std::vector<std::pair<double, double>> places;
  std::vector<std::uint32_t> positions;
  for (Control* c : across) {
    const auto [ox, oy] = c->container < 0
                              ? std::pair<double, double>{0, 0}
                              : ClientOrigin(*f.controls[static_cast<std::size_t>(c->container)]);
    places.emplace_back(Snapped(ox + Measure(*c, c->cls->Find("Left")).value_or(0) + dx - bx, snap),
                        Snapped(oy + Measure(*c, c->cls->Find("Top")).value_or(0) + dy - by, snap));
    positions.push_back(c->pos);
  }
  Edit edit;
  std::string why;
  for (Control* c : stay)
    if (why.empty()) why = MoveOne(edit, *c, dx, dy, snap);
  if (!why.empty()) return Commit(edit, why);
  // Their blocks as a save writes them now, then the controls taken out, as a delete takes them.
  Clip clip;
  Status s = ExtractBlocks(f, positions, clip);
  if (!s.ok) {
    edit.Rollback();
    return s;
  }
  // They keep their places in the tab order.
  std::vector<std::int16_t> numbers;
  for (Control* c : across)
    for (std::size_t i = c->pos; i < SubtreeEnd(f, static_cast<int>(c->pos)); ++i) {
      const Control& k = *f.controls[i];
      numbers.push_back(TabIndexProperty(k) >= 0 ? TabNumber(k) : std::int16_t{-1});
    }
  std::vector<Action> taken;
  for (Control* c : across) taken.push_back(RestoreAction(f, *c));
  for (std::size_t k = positions.size(); k-- > 0;) {
    taken[k].kept = KeepDetached(f, DetachControls(f, {positions[k]}));
    edit.Add(std::move(taken[k]));  // undone first to last, each before the sibling that followed it
  }
  // Into the container, where they stand where they stood on the form.
  std::vector<ControlRef> made;
  s = Splice(f, box == &f.self ? -1 : static_cast<int>(box->pos), -1, clip, Naming::Keep, nullptr, edit,
             made);
  if (!s.ok) {
    edit.Rollback();
    return s;
  }
  for (std::size_t i = 0; i < made.size() && i < numbers.size(); ++i)
    if (Control* c = Lookup(made[i]); c && numbers[i] >= 0 && TabNumber(*c) != numbers[i])
      c->Put(TabIndexProperty(*c), PropValue{numbers[i], {}}, true);
  SettleTabLines(f);
  std::vector<ControlRef> selection;
  for (Control* c : stay) selection.push_back(c->ref);
  std::size_t n = 0;
  for (ControlRef r : made) {
    Control* c = Lookup(r);
    if (!c || c->container != (box == &f.self ? -1 : static_cast<int>(box->pos)) || n >= places.size())
      continue;
    const int left = c->cls->Find("Left"), top = c->cls->Find("Top");
    if (why.empty()) why = edit.Set(*c, left, MeasureValue(*c, left, places[n].first));
    if (why.empty()) why = edit.Set(*c, top, MeasureValue(*c, top, places[n].second));
    selection.push_back(r);
    ++n;
  }
  if (!why.empty()) return Commit(edit, why);
  edit.Commit();
  SelectOnly(selection);
  return Status::Ok();
}

Status SizeControls(const std::vector<ControlRef>& controls, double dw, double dh, Snap snap) {
  if (State().running) return Status::Error(kWhileRunning);
  Edit edit;
  std::string why;
  for (Control* c : ControlsOf(controls)) {
    const int width = c->cls->Find("Width"), height = c->cls->Find("Height");
    const double left = Measure(*c, c->cls->Find("Left")).value_or(0),
                 top = Measure(*c, c->cls->Find("Top")).value_or(0);
    if (auto w = Measure(*c, width); w && dw != 0 && why.empty())
      why = edit.Set(*c, width, MeasureValue(*c, width, std::max(0.0, Snapped(left + *w + dw, snap) - left)));
    if (auto h = Measure(*c, height); h && dh != 0 && why.empty())
      why = edit.Set(*c, height, MeasureValue(*c, height, std::max(0.0, Snapped(top + *h + dh, snap) - top)));
  }
  return Commit(edit, why);
}

Status PlaceControl(ControlRef control, double left, double top, double width, double height, Snap snap) {
  if (State().running) return Status::Error(kWhileRunning);
  std::vector<Control*> cs = ControlsOf({control});
  if (cs.empty()) return Status::Error("no such control");
  Control& c = *cs.front();
  Edit edit;
  std::string why;
  const double l = Snapped(left, snap), t = Snapped(top, snap);
  const double values[] = {l, t, std::max(0.0, Snapped(left + width, snap) - l),
                           std::max(0.0, Snapped(top + height, snap) - t)};
  const char* names[] = {"Left", "Top", "Width", "Height"};
  for (int i = 0; i < 4 && why.empty(); ++i) {
    const int p = c.cls->Find(names[i]);
    if (Measure(c, p)) why = edit.Set(c, p, MeasureValue(c, p, values[i]));
  }
  return Commit(edit, why);
}

Status AddControl(ControlRef container, std::string_view className, double left, double top, double width,
                  double height, Snap snap, ControlRef* made) {
  if (State().running) return Status::Error(kWhileRunning);
  Control* box = Lookup(container);
  if (!box) return Status::Error("no such form or control");
  Form& f = *box->form;
  const auto& tools = ToolboxClasses();
  auto tool = std::find_if(tools.begin(), tools.end(),
                           [&](const std::string& t) { return common::EqualsAsciiNoCase(t, className); });
  if (tool == tools.end()) return Status::Error("no such control class in the toolbox");
  if (!CanContain(*box)) return Status::Error(box->name + " cannot hold controls");
  // An MDI form holds only what can line its edges or has no window of its own.
  if (box == &box->form->self && box->fileClass.find("MDIForm") != std::string::npos &&
      *tool != "PictureBox" && *tool != "Timer")
    return Status::Error("an MDI form holds only picture boxes and timers");
  const std::string fileClass = (IsLaterFamily(f.version) ? "VB." : "") + *tool;
  ClassDef* cls = ClassForFileName(fileClass);
  const int depth = (box == &f.self ? 0 : box->depth) + 1;
  const std::string name = FreshName(f, *cls, {});

  // The lines a new control's block holds, in the order the designer writes them.
  std::vector<std::pair<std::string, std::string>> lines;
  auto has = [&](const char* n) { return cls->Find(n) >= 0; };
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  if (has("Caption")) lines.emplace_back("Caption", quoted(name));
  if (*tool == "TextBox" || *tool == "ComboBox") lines.emplace_back("Text", quoted(name));
  auto measure = [&](const char* n, double x) {
    if (!has(n)) return;
    const PropDef& d = cls->props[static_cast<std::size_t>(cls->Find(n))];
    PropValue v = d.type == PropInteger || d.type == PropLong
                      ? PropValue{static_cast<std::int32_t>(std::round(x)), {}}
                      : PropValue{FloatToRaw(static_cast<float>(x)), {}};
    lines.emplace_back(n, FileValueText(d, v));
  };
  auto defaultOf = [&](const char* n) {
    const int p = cls->Find(n);
    return p < 0 ? 0.0 : static_cast<double>(RawToFloat(cls->props[static_cast<std::size_t>(p)].def.raw));
  };
  const double l = Snapped(left, snap), t = Snapped(top, snap);
  const bool isLine = *tool == "Line";
  // A click without a drag gives the class's own size (a line: one of 1215 twips across).
  const bool drawn = isLine ? (width > 0 || height > 0) : (width > 0 && height > 0);
  const double w =
      drawn ? std::max(0.0, Snapped(left + width, snap) - l) : (isLine ? 1215.0 : defaultOf("Width"));
  const double h =
      drawn ? std::max(0.0, Snapped(top + height, snap) - t) : (isLine ? 0.0 : defaultOf("Height"));
  if (isLine) {
    measure("X1", l);
    measure("X2", l + w);
    measure("Y1", t);
    measure("Y2", t + h);
  } else {
    measure("Height", h);
    measure("Left", l);
    measure("Top", t);
    measure("Width", w);
  }
  if (has("TabIndex")) {
    int next = 0;
    for (const auto& c : f.controls)
      if (int p = c->cls->Find("TabIndex");
          p >= 0 && c->cls->props[static_cast<std::size_t>(p)].type == PropInteger)
        next = std::max(next,
                        static_cast<std::int16_t>(static_cast<std::uint32_t>(c->Get(p).raw) & 0xFFFFu) + 1);
    lines.emplace_back("TabIndex", std::to_string(std::min(next, 32767)));
  }
  std::sort(lines.begin(), lines.end(),
            [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
  Clip clip;
  clip.path = f.path;
  clip.version = f.version;
  clip.count = 1;
  Block b;
  b.depth = depth;
  const std::string indent(static_cast<std::size_t>(3 * depth), ' ');
  b.text = indent + "Begin " + fileClass + " " + name + " " + f.eol;
  for (const auto& [n, v] : lines) b.text += PropLine(depth, n, v, f.eol);
  b.text += indent + "End" + f.eol;
  clip.blocks.push_back(std::move(b));

  Edit edit;
  std::vector<ControlRef> refs;
  Status s = Splice(f, box == &f.self ? -1 : static_cast<int>(box->pos), -1, clip, Naming::Keep, nullptr,
                    edit, refs);
  if (!s.ok) return s;
  edit.Commit();
  SelectOnly(refs);
  if (made) *made = refs.empty() ? 0 : refs.front();
  return Status::Ok();
}

Status DeleteControls(const std::vector<ControlRef>& controls) {
  if (State().running) return Status::Error(kWhileRunning);
  std::vector<Control*> tops = Tops(ControlsOf(controls));
  if (tops.empty()) return Status::Ok();
  Edit edit;
  std::map<Form*, std::vector<Control*>> by;
  for (Control* c : tops) by[c->form].push_back(c);
  for (auto& [form, cs] : by) {
    Form& f = *form;
    // Where each goes back, taken before anything moves.
    std::vector<Action> actions;
    std::vector<std::uint32_t> positions;
    for (Control* c : cs) {
      actions.push_back(RestoreAction(f, *c));
      positions.push_back(c->pos);
    }
    // The tab order as it was, put back once the controls are back.
    for (Control* c : TabOrder(f)) {
      if (std::find(cs.begin(), cs.end(), c) != cs.end() || Inside(*c, cs)) continue;
      Action a;
      a.kind = Action::Kind::TabNumber;
      a.ref = c->ref;
      a.prop = TabIndexProperty(*c);
      a.old = PropValue{TabNumber(*c), {}};
      actions.push_back(std::move(a));
    }
    // The last first, so that the places of those before it hold.
    for (std::size_t k = positions.size(); k-- > 0;)
      actions[k].kept = KeepDetached(f, DetachControls(f, {positions[k]}));
    for (Action& a : actions) edit.Add(std::move(a));
    // The numbers of those that stay close up.
    NumberTabOrder(f, Marking::Changed);
  }
  // Undone in reverse order, the controls come back first to last, each before the sibling that followed it.
  std::reverse(edit.step().begin(), edit.step().end());
  edit.Commit();
  return Status::Ok();
}

Status CopyControls(const std::vector<ControlRef>& controls) {
  std::vector<Control*> tops = Tops(ControlsOf(controls));
  if (tops.empty()) return Status::Error("no controls are selected");
  Form& f = *tops.front()->form;
  std::vector<std::uint32_t> positions;
  for (Control* c : tops)
    if (c->form == &f) positions.push_back(c->pos);
  Clip clip;
  Status s = ExtractBlocks(f, positions, clip);
  if (!s.ok) return s;
  Edits().clipboard = std::move(clip);
  Edits().hasClip = true;
  return Status::Ok();
}

bool HasCopiedControls() { return Edits().hasClip; }

std::string ControlArrayQuestion(std::string_view name) {
  return "You already have a control named '" + std::string(name) +
         "'. Do you want to create a control array?";
}

AskYesNo AskWithMessageBox() {
  return [](const std::string& question) {
    return MessageBox(0, question.c_str(), DesignerTitle, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) == IDYES;
  };
}

Status PasteControls(ControlRef container, const AskYesNo& ask, std::vector<ControlRef>* made) {
  if (State().running) return Status::Error(kWhileRunning);
  if (!Edits().hasClip) return Status::Error("nothing to paste");
  Control* box = Lookup(container);
  if (!box) return Status::Error("no such form or control");
  if (!CanContain(*box)) return Status::Error(box->name + " cannot hold controls");
  Form& f = *box->form;
  Edit edit;
  std::vector<ControlRef> refs;
  const Clip clip = Edits().clipboard;  // a copy: the question's answer may run other edits
  const int boxAt = box == &f.self ? -1 : static_cast<int>(box->pos);
  Status s = Splice(f, boxAt, -1, clip, Naming::Paste, &ask, edit, refs);
  if (!s.ok) {
    edit.Rollback();
    return s;
  }
  std::vector<ControlRef> tops;
  for (ControlRef r : refs)
    if (Control* c = Lookup(r); c && c->container == boxAt) tops.push_back(r);
  // They go to the top left of the form or container, as the old designer
  // pasted them, keeping their places among themselves.
  double left = std::numeric_limits<double>::infinity(), top = left;
  for (ControlRef r : tops) {
    const Control& c = *Lookup(r);
    const bool line = c.cls->Find("Left") < 0;  // a line has its two ends instead
    for (const char* x : {"Left", "X1", "X2"})
      if (auto v = Measure(c, c.cls->Find(x)); v && (line || x[0] == 'L')) left = std::min(left, *v);
    for (const char* y : {"Top", "Y1", "Y2"})
      if (auto v = Measure(c, c.cls->Find(y)); v && (line || y[0] == 'T')) top = std::min(top, *v);
  }
  std::string why;
  if (std::isfinite(left) && std::isfinite(top))
    for (ControlRef r : tops)
      if (why.empty()) why = MoveOne(edit, *Lookup(r), -left, -top, Snap::Free);
  if (!why.empty()) {
    edit.Rollback();
    return Status::Error(why);
  }
  edit.Commit();
  SelectOnly(tops);
  if (made) *made = refs;
  return Status::Ok();
}

Status SetPropertiesAsEdit(const std::vector<ControlRef>& controls,
                           const std::vector<std::pair<std::string, PropValue>>& values) {
  if (State().running) return Status::Error(kWhileRunning);
  Edit edit;
  std::string why;
  for (ControlRef r : controls) {
    Control* c = Lookup(r);
    if (!c) {
      why = "no such form or control";
      break;
    }
    for (const auto& [name, value] : values) {
      const int p = c->cls->Find(name);
      why = p < 0 ? "no such property" : edit.Set(*c, p, value);
      if (!why.empty()) break;
    }
    if (!why.empty()) break;
  }
  return Commit(edit, why);
}

namespace {

// A control's rectangle in its container, in twips; one without a size of its own shows as an icon.
struct Box {
  double left = 0, top = 0, width = 0, height = 0;
};
constexpr double kIconTwips = 420;

Box BoxOf(const Control& c) {
  Box b;
  if (c.cls->Find("Left") < 0 && c.cls->Find("X1") >= 0) {
    const double x1 = Measure(c, c.cls->Find("X1")).value_or(0),
                 x2 = Measure(c, c.cls->Find("X2")).value_or(0);
    const double y1 = Measure(c, c.cls->Find("Y1")).value_or(0),
                 y2 = Measure(c, c.cls->Find("Y2")).value_or(0);
    return {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
  }
  b.left = Measure(c, c.cls->Find("Left")).value_or(0);
  b.top = Measure(c, c.cls->Find("Top")).value_or(0);
  b.width = Measure(c, c.cls->Find("Width")).value_or(kIconTwips);
  b.height = Measure(c, c.cls->Find("Height")).value_or(kIconTwips);
  return b;
}

}  // namespace

void SelectInRectangle(ControlRef container, double left, double top, double width, double height, bool add) {
  Control* box = Lookup(container);
  if (!box) return;
  Form& f = *box->form;
  const int at = box == &f.self ? -1 : static_cast<int>(box->pos);
  if (width < 0) left += width, width = -width;
  if (height < 0) top += height, height = -height;
  std::vector<ControlRef> chosen = add ? SelectedControls(f.self.ref) : std::vector<ControlRef>{};
  for (const auto& c : f.controls) {
    if (c->container != at || c->cls->name == "Menu") continue;
    const Box b = BoxOf(*c);
    const bool touches = b.left <= left + width && left <= b.left + b.width && b.top <= top + height &&
                         top <= b.top + b.height;
    if (touches && std::find(chosen.begin(), chosen.end(), c->ref) == chosen.end()) chosen.push_back(c->ref);
  }
  SelectOnly(chosen);
}

Status AlignControls(const std::vector<ControlRef>& controls, AlignTo how) {
  if (State().running) return Status::Error(kWhileRunning);
  std::vector<Control*> cs = ControlsOf(controls);
  if (cs.empty()) return Status::Ok();
  const Box lead = BoxOf(*cs.front());
  Edit edit;
  std::string why;
  for (Control* c : cs) {
    if (c->cls->Find("Left") < 0) continue;  // a line has no corner to line up
    const Box b = BoxOf(*c);
    double x = b.left, y = b.top;
    switch (how) {
      case AlignTo::Lefts: x = lead.left; break;
      case AlignTo::Centers: x = lead.left + (lead.width - b.width) / 2; break;
      case AlignTo::Rights: x = lead.left + lead.width - b.width; break;
      case AlignTo::Tops: y = lead.top; break;
      case AlignTo::Middles: y = lead.top + (lead.height - b.height) / 2; break;
      case AlignTo::Bottoms: y = lead.top + lead.height - b.height; break;
      case AlignTo::Grid:
        x = Snapped(b.left, Snap::Grid);
        y = Snapped(b.top, Snap::Grid);
        break;
    }
    const int left = c->cls->Find("Left"), top = c->cls->Find("Top");
    if (why.empty() && std::round(x) != b.left)
      why = edit.Set(*c, left, MeasureValue(*c, left, std::round(x)));
    if (why.empty() && top >= 0 && std::round(y) != b.top)
      why = edit.Set(*c, top, MeasureValue(*c, top, std::round(y)));
  }
  return Commit(edit, why);
}

Status DesignerKeyCommand(ControlRef form, DesignerKey key, bool shift, const AskYesNo& ask) {
  Form* f = FormOf(form);
  if (!f) return Status::Error("no such form");
  const std::vector<ControlRef> sel = SelectedControls(f->self.ref);
  const double step = GridStep();
  switch (key) {
    case DesignerKey::Left:
    case DesignerKey::Right:
    case DesignerKey::Up:
    case DesignerKey::Down: {
      if (sel.empty()) return Status::Ok();
      const double dx = key == DesignerKey::Left ? -step : key == DesignerKey::Right ? step : 0;
      const double dy = key == DesignerKey::Up ? -step : key == DesignerKey::Down ? step : 0;
      return shift ? SizeControls(sel, dx, dy, Snap::Grid) : MoveControls(sel, dx, dy, Snap::Grid);
    }
    case DesignerKey::Delete: return DeleteControls(sel);
    case DesignerKey::Undo: return CanUndoDesignerEdit() ? UndoDesignerEdit() : Status::Ok();
    case DesignerKey::Copy: return sel.empty() ? Status::Ok() : CopyControls(sel);
    case DesignerKey::Cut: {
      if (sel.empty()) return Status::Ok();
      Status s = CopyControls(sel);
      return s.ok ? DeleteControls(sel) : s;
    }
    case DesignerKey::Paste: {
      if (!HasCopiedControls()) return Status::Ok();
      ControlRef into = f->self.ref;
      if (sel.size() == 1)
        if (Control* c = Lookup(sel.front()); c && CanContain(*c)) into = c->ref;
      return PasteControls(into, ask);
    }
  }
  return Status::Ok();
}

bool CanUndoDesignerEdit() { return !Edits().undo.empty(); }

Status UndoDesignerEdit() {
  if (State().running) return Status::Error(kWhileRunning);
  auto& undo = Edits().undo;
  if (undo.empty()) return Status::Error("nothing to undo");
  Step step = std::move(undo.back());
  undo.pop_back();
  UndoStep(step);
  return Status::Ok();
}

void ClearDesignerEdits() {
  Edits().undo.clear();
  Edits().clipboard = Clip{};
  Edits().hasClip = false;
}

}  // namespace designer
