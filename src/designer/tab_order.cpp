#include "designer/tab_order.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace designer {

int TabIndexProperty(const Control& c) {
  if (c.form == nullptr || &c == &c.form->self || c.cls == nullptr) return -1;
  const int p = c.cls->Find("TabIndex");
  if (p < 0) return -1;
  // A custom control's class knows it from the files that list it, as a number of its own kind.
  const PropertyType type = c.cls->props[static_cast<std::size_t>(p)].type;
  return type == PropInteger || type == PropLong ? p : -1;
}

std::int16_t TabNumber(const Control& c) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(c.Get(TabIndexProperty(c)).raw) & 0xFFFFu);
}

namespace {

// A control of the tab order with the place of its TabIndex.
struct Tab {
  Control* c;
  int prop;
  std::int16_t Number() const {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(c->Get(prop).raw) & 0xFFFFu);
  }
};

// The form's tab order; each class is asked once where its TabIndex is.
std::vector<Tab> Tabs(const Form& f) {
  std::vector<std::pair<const ClassDef*, int>> classes;
  std::vector<Tab> order;
  for (const auto& c : f.controls) {
    auto known =
        std::find_if(classes.begin(), classes.end(), [&](const auto& k) { return k.first == c->cls; });
    if (known == classes.end()) known = classes.insert(classes.end(), {c->cls, TabIndexProperty(*c)});
    if (known->second >= 0) order.push_back({c.get(), known->second});
  }
  // Numbered 0..n-1, as the designer keeps them: each goes to its place.
  std::vector<Tab> placed(order.size(), Tab{nullptr, -1});
  bool eachOnce = true;
  for (const Tab& t : order) {
    const std::int16_t n = t.Number();
    if (n < 0 || static_cast<std::size_t>(n) >= placed.size() ||
        placed[static_cast<std::size_t>(n)].c != nullptr) {
      eachOnce = false;
      break;
    }
    placed[static_cast<std::size_t>(n)] = t;
  }
  if (eachOnce) return placed;
  std::stable_sort(order.begin(), order.end(),
                   [](const Tab& a, const Tab& b) { return a.Number() < b.Number(); });
  return order;
}

}  // namespace

std::vector<Control*> TabOrder(const Form& f) {
  std::vector<Control*> out;
  for (const Tab& t : Tabs(f)) out.push_back(t.c);
  return out;
}

namespace {

// The number the control's line in the form's source says (its default when it
// has none); nothing when the line reads as no number.
std::optional<std::int16_t> LineNumber(const Control& c, int p) {
  for (const Item& it : c.items) {
    if (it.kind != ItemKind::Prop || it.prop != p) continue;
    std::string_view line = std::string_view(c.form->source).substr(it.off, it.len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
      line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    PropValue v;
    if (eq == std::string_view::npos || !ParseValueText(PropInteger, line.substr(eq + 1), v))
      return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(v.raw) & 0xFFFFu);
  }
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(c.Default(p).raw) & 0xFFFFu);
}

// What a save writes of the TabIndex lines, after the numbers moved: when the
// form holds the controls it was read with, in the order its lines give (a
// move undone, on a form whose lines hold a number twice), every line stays as
// it is; otherwise every line that says another number than its control's is
// written anew, so that the file holds the order the form has, 0..n-1.
void KeepLinesTrue(Form& f) {
  // Lines that said the numbers their controls were read with: a slot that
  // differs from what it was read with is what a save rewrites, as for any
  // property.
  if (!f.tabLinesApart) return;
  std::vector<Control*> order;
  for (const auto& c : f.controls)
    if (TabIndexProperty(*c) >= 0) order.push_back(c.get());
  std::vector<Control*> byLines = order;
  std::vector<std::int16_t> said(f.controls.size(), 0);
  for (Control* c : order) said[c->pos] = LineNumber(*c, TabIndexProperty(*c)).value_or(TabNumber(*c));
  std::stable_sort(byLines.begin(), byLines.end(),
                   [&](const Control* a, const Control* b) { return said[a->pos] < said[b->pos]; });
  // Controls that joined or left the form since it was read: its lines are no
  // longer the order of what it holds.
  bool asTheLinesSay = !f.renamedOrChanged;
  for (std::size_t i = 0; i < byLines.size() && asTheLinesSay; ++i)
    asTheLinesSay = TabNumber(*byLines[i]) == static_cast<std::int16_t>(std::min<std::size_t>(i, 32767));
  for (Control* c : order) {
    const int p = TabIndexProperty(*c);
    Control::Slot* slot = c->FindSlot(p);
    if (slot == nullptr) continue;  // reads as its default, as a missing line says
    const bool rewrite = !asTheLinesSay && TabNumber(*c) != said[c->pos];
    if (!rewrite && !slot->dirty) continue;
    // A dirty slot is written when it differs from what it was: the line's
    // number for one to rewrite, its own value for one to keep.
    slot->dirty = true;
    std::erase_if(c->origs, [p](const auto& o) { return o.first == p; });
    c->origs.push_back({p, rewrite ? PropValue{said[c->pos], {}} : slot->value});
  }
}

void Renumber(const std::vector<Tab>& order, Marking marking) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Tab& t = order[i];
    const auto number = static_cast<std::int16_t>(std::min<std::size_t>(i, 32767));
    if (t.Number() == number) continue;
    t.c->Put(t.prop, PropValue{number, {}}, marking == Marking::Changed);
    if (marking == Marking::Loaded) t.c->form->tabLinesApart = true;
  }
  if (marking == Marking::Changed && !order.empty()) KeepLinesTrue(*order.front().c->form);
}

}  // namespace

void SettleTabLines(Form& f) { KeepLinesTrue(f); }

void NumberTabOrder(Form& f, Marking marking) { Renumber(Tabs(f), marking); }

void NumberJoinedLast(Form& f, const std::vector<Control*>& joined) {
  std::vector<Tab> order = Tabs(f);
  const auto isJoined = [&](const Tab& t) {
    return std::find(joined.begin(), joined.end(), t.c) != joined.end();
  };
  order.erase(std::remove_if(order.begin(), order.end(), isJoined), order.end());
  for (Control* c : joined)
    if (const int p = c->form == &f ? TabIndexProperty(*c) : -1; p >= 0) order.push_back({c, p});
  Renumber(order, Marking::Changed);
}

std::string MoveInTabOrder(Control& c, std::int16_t number) {
  if (number < 0) return "a TabIndex cannot be negative";
  std::vector<Tab> order = Tabs(*c.form);
  const auto self = std::find_if(order.begin(), order.end(), [&](const Tab& t) { return t.c == &c; });
  if (self == order.end()) return "no TabIndex";
  const Tab moved = *self;
  order.erase(self);
  const std::size_t at = std::min(static_cast<std::size_t>(number), order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), moved);
  Renumber(order, Marking::Changed);
  return {};
}

}  // namespace designer
