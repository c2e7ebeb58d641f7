// The index of the forms list, and the host's counting and indexing services
// (hostapi/services.h), which answer from it what a walk would answer, without
// walking.
#include "designer/index.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "designer/registry.h"
#include "hostapi/services.h"

namespace designer {

namespace {

// Names as scripts compare them: without regard to the case of ASCII letters.
// Both take a name as it comes, so that a lookup makes no lower-case copy.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 1469598103934665603u;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(FoldCase(c))) * 1099511628211u;
    return static_cast<std::size_t>(h);
  }
};

struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return common::EqualsAsciiNoCase(a, b); }
};

template <typename T>
using ByName = std::unordered_map<std::string, T, FoldedHash, FoldedEqual>;

// The positions in a form's control list of the controls of each name, in
// list order.
using ControlNames = ByName<std::vector<std::uint32_t>>;

// For each name of a form's controls, the first position in the list of the
// control of each Index. A name some control of which reads its Index from a
// property other than the designer's own is only ever searched for.
struct IndexedName {
  bool searchOnly = false;
  std::unordered_map<std::int16_t, std::uint32_t> firstAt;
};
using ControlArrays = ByName<IndexedName>;

struct FormsIndex {
  std::unordered_map<const Form*, std::size_t> position;
  std::unordered_map<std::uint32_t, Form*> byWindow;
  ByName<std::vector<Form*>> formsByName;                        // in no particular order
  std::unordered_map<const Form*, ControlNames> controlNames;    // made when first asked
  std::unordered_map<const Form*, ControlArrays> controlArrays;  // made when first asked
};

FormsIndex& Index() {
  static FormsIndex index;
  return index;
}

void DropFromNames(std::vector<Form*>& forms, const Form* form) {
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

ControlNames& NamesOf(const Form& form) {
  FormsIndex& x = Index();
  auto it = x.controlNames.find(&form);
  if (it != x.controlNames.end()) return it->second;
  ControlNames& names = x.controlNames[&form];
  for (const auto& c : form.controls) names[c->name].push_back(c->pos);
  return names;
}

// The first property of the class bearing the name, as the add-in's lookup by
// name finds it; -1 when there is none. Every class the designer builds starts
// with Name and then Index, which are taken by their codes without comparing
// names; any other class is searched.
int FirstPropertyNamed(const ClassDef& cls, std::string_view name) {
  const std::vector<PropDef>& props = cls.props;
  const bool startsWithName =
      !props.empty() && (props[0].stdCode == StdName || props[0].stdCode == StdFormName);
  if (startsWithName && name == "name") return 0;
  if (startsWithName && props.size() > 1 && props[1].stdCode == StdIndex && name == "index") return 1;
  for (std::size_t i = 0; i < cls.props.size(); ++i) {
    if (common::EqualsAsciiNoCase(cls.props[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Whether the control's Index, as a script reads it, is the designer's own.
bool HasOwnIndex(const Control& c) {
  const int p = FirstPropertyNamed(*c.cls, "index");
  return p >= 0 && c.cls->props[static_cast<std::size_t>(p)].stdCode == StdIndex;
}

// Keeps `at` as the first position of the name and Index, unless an earlier one holds it.
void NoteFirst(IndexedName& slots, std::int16_t index, std::uint32_t at) {
  auto [it, added] = slots.firstAt.emplace(index, at);
  if (!added && at < it->second) it->second = at;
}

ControlArrays& ArraysOf(const Form& form) {
  FormsIndex& x = Index();
  auto it = x.controlArrays.find(&form);
  if (it != x.controlArrays.end()) return it->second;
  ControlArrays& arrays = x.controlArrays[&form];
  for (const auto& c : form.controls) {
    IndexedName& slots = arrays[c->name];
    if (!HasOwnIndex(*c)) slots.searchOnly = true;
    NoteFirst(slots, c->index, c->pos);
  }
  return arrays;
}

// The control's name and Index moved from (oldName, oldIndex) to what it holds now.
void ArraysFollow(const Control& control, std::string_view oldName, std::int16_t oldIndex) {
  FormsIndex& x = Index();
  auto built = x.controlArrays.find(control.form);
  if (built == x.controlArrays.end()) return;  // read afresh when first asked
  ControlArrays& arrays = built->second;
  if (auto old = arrays.find(oldName); old != arrays.end()) {
    // Should a later control hold the old name and Index too, the search finds it.
    auto at = old->second.firstAt.find(oldIndex);
    if (at != old->second.firstAt.end() && at->second == control.pos) old->second.firstAt.erase(at);
  }
  IndexedName& slots = arrays[control.name];
  if (!HasOwnIndex(control)) slots.searchOnly = true;
  NoteFirst(slots, control.index, control.pos);
}

}  // namespace

void IndexFormAppended(Form* form) {
  FormsIndex& x = Index();
  x.position[form] = FormList().size() - 1;
  if (form->hwnd != 0) x.byWindow[form->hwnd] = form;
  x.formsByName[form->self.name].push_back(form);
}

void IndexFrontRotated(std::size_t upTo) {
  const std::vector<Form*>& list = FormList();
  FormsIndex& x = Index();
  for (std::size_t i = 0; i <= upTo && i < list.size(); ++i) x.position[list[i]] = i;
}

void IndexClear() {
  FormsIndex& x = Index();
  x.position.clear();
  x.byWindow.clear();
  x.formsByName.clear();
  x.controlNames.clear();
  x.controlArrays.clear();
}

void IndexControlsChanged(const Form& form) {
  Index().controlNames.erase(&form);
  Index().controlArrays.erase(&form);
}

void IndexReindexed(const Control& control, std::int16_t oldIndex) {
  if (&control == &control.form->self) return;
  ArraysFollow(control, control.name, oldIndex);
}

void IndexRenamed(const Control& control, std::string_view oldName) {
  FormsIndex& x = Index();
  const Form* form = control.form;
  if (&control == &form->self) {
    if (x.position.count(form) == 0) return;  // not listed (yet)
    auto old = x.formsByName.find(std::string_view(oldName));
    if (old != x.formsByName.end()) {
      DropFromNames(old->second, form);
      if (old->second.empty()) x.formsByName.erase(old);
    }
    x.formsByName[control.name].push_back(const_cast<Form*>(form));
    return;
  }
  ArraysFollow(control, oldName, control.index);
  auto built = x.controlNames.find(form);
  if (built == x.controlNames.end()) return;  // read afresh when first asked
  ControlNames& names = built->second;
  auto old = names.find(std::string_view(oldName));
  if (old != names.end()) {
    auto& list = old->second;
    list.erase(std::remove(list.begin(), list.end(), control.pos), list.end());
    if (list.empty()) names.erase(old);
  }
  auto& list = names[control.name];
  list.insert(std::lower_bound(list.begin(), list.end(), control.pos), control.pos);
}

std::size_t IndexPositionOf(const Form* form) {
  const FormsIndex& x = Index();
  auto it = x.position.find(form);
  return it == x.position.end() ? NotListed : it->second;
}

Form* IndexFormOfWindow(std::uint32_t hwnd) {
  if (hwnd == 0) return nullptr;
  const FormsIndex& x = Index();
  auto it = x.byWindow.find(hwnd);
  return it == x.byWindow.end() ? nullptr : it->second;
}

}  // namespace designer

using namespace designer;

// A form's controls in the order WalkNextControl gives them from the form's
// list head; a control or a dead ref has no list, as the walk finds none.
std::uint32_t HostControlCount(ControlRef form) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self) return 0;
  return static_cast<std::uint32_t>(c->form->controls.size());
}

ControlRef HostControlAt(ControlRef form, std::uint32_t position) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self) return 0;
  const auto& controls = c->form->controls;
  return position < controls.size() ? controls[position]->ref : 0;
}

// The forms in the order WalkFirstForm and WalkNextForm give them.
std::uint32_t HostFormCount() { return static_cast<std::uint32_t>(FormList().size()); }

ControlRef HostFormAt(std::uint32_t position) {
  const std::vector<Form*>& list = FormList();
  return position < list.size() ? list[position]->self.ref : 0;
}

// The next control of the form's list, after `after` (0: from the first),
// whose Name is `name` without regard to case; 0 when there is none.
ControlRef HostNextControlNamed(ControlRef form, const char* name, ControlRef after) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self || name == nullptr) return 0;
  const Form& f = *c->form;
  std::uint32_t from = 0;
  if (after != 0) {
    const Control* a = Lookup(after);
    if (a == nullptr || a->form != &f || a == &f.self) return 0;
    from = a->pos + 1;
  }
  const ControlNames& names = NamesOf(f);
  auto it = names.find(std::string_view(name));
  if (it == names.end()) return 0;
  auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
  return at == it->second.end() ? 0 : f.controls[*at]->ref;
}

// The next form of the list, after the form `after` (0: from the first), whose
// Name is `name` without regard to case; 0 when there is none.
ControlRef HostNextFormNamed(const char* name, ControlRef after) {
  if (name == nullptr) return 0;
  std::size_t from = 0;
  if (after != 0) {
    const Control* a = Lookup(after);
    if (a == nullptr || a != &a->form->self) return 0;
    const std::size_t at = IndexPositionOf(a->form);
    if (at == NotListed) return 0;
    from = at + 1;
  }
  const FormsIndex& x = Index();
  auto it = x.formsByName.find(std::string_view(name));
  if (it == x.formsByName.end()) return 0;
  const Form* best = nullptr;
  std::size_t bestAt = NotListed;
  for (const Form* f : it->second) {
    const std::size_t at = IndexPositionOf(f);
    if (at != NotListed && at >= from && (best == nullptr || at < bestAt)) {
      best = f;
      bestAt = at;
    }
  }
  return best != nullptr ? best->self.ref : 0;
}

// The Name and Index that the properties of those names read, without making
// a string handle.
const char* HostControlName(ControlRef ref) {
  const Control* c = Lookup(ref);
  if (c == nullptr) return nullptr;
  const int p = FirstPropertyNamed(*c->cls, "name");
  if (p < 0) return nullptr;
  const int code = c->cls->props[static_cast<std::size_t>(p)].stdCode;
  return code == StdName || code == StdFormName ? c->name.c_str() : nullptr;
}

std::int16_t HostControlIndex(ControlRef ref) {
  const Control* c = Lookup(ref);
  if (c == nullptr) return -1;
  if (HasOwnIndex(*c)) return c->index;
  const int p = FirstPropertyNamed(*c->cls, "index");
  if (p < 0) return -1;
  const PropDef& d = c->cls->props[static_cast<std::size_t>(p)];
  if (d.stdCode < 0 && (d.flags & (PropFlagNoScript1 | PropFlagNoScript2)) != 0) return -1;
  if (d.stdCode == StdIndex) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(c->index) & 0xFFFFu));
  }
  std::uint8_t b[4] = {0, 0, 0, 0};
  (void)HostGetProperty(ref, static_cast<std::uint16_t>(p), b);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

// The first control of the form's list of that name (case aside) and Index, by
// the position the index keeps for them, checked against the control there; a
// position that no longer holds, or none, is searched for among the controls
// of the name and kept.
ControlRef HostControlNamedIndexed(ControlRef form, const char* name, std::int16_t index) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self || name == nullptr) return 0;
  const Form& f = *c->form;
  ControlArrays& arrays = ArraysOf(f);
  auto slots = arrays.find(std::string_view(name));
  const bool kept = slots != arrays.end() && !slots->second.searchOnly;
  if (kept) {
    auto at = slots->second.firstAt.find(index);
    if (at != slots->second.firstAt.end() && at->second < f.controls.size()) {
      const Control& k = *f.controls[at->second];
      if (k.index == index && common::EqualsAsciiNoCase(k.name, name)) return k.ref;
    }
  }
  const ControlNames& names = NamesOf(f);
  auto named = names.find(std::string_view(name));
  if (named == names.end()) return 0;
  for (const std::uint32_t pos : named->second) {
    const Control& k = *f.controls[pos];
    if (HostControlIndex(k.ref) != index) continue;
    if (kept) slots->second.firstAt[index] = pos;
    return k.ref;
  }
  return 0;
}
