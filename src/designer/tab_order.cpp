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

std::vector<Control*> TabOrder(const Form& f) {
  std::vector<Control*> order;
  for (const auto& c : f.controls)
    if (TabIndexProperty(*c) >= 0) order.push_back(c.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return TabNumber(*a) < TabNumber(*b); });
  return order;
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

void Renumber(const std::vector<Control*>& order, Marking marking) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    Control& c = *order[i];
    const auto number = static_cast<std::int16_t>(std::min<std::size_t>(i, 32767));
    if (TabNumber(c) != number)
      c.Put(TabIndexProperty(c), PropValue{number, {}}, marking == Marking::Changed);
  }
  if (marking == Marking::Changed && !order.empty()) KeepLinesTrue(*order.front()->form);
}

}  // namespace

void SettleTabLines(Form& f) { KeepLinesTrue(f); }

void NumberTabOrder(Form& f, Marking marking) { Renumber(TabOrder(f), marking); }

void NumberJoinedLast(Form& f, const std::vector<Control*>& joined) {
  std::vector<Control*> order = TabOrder(f);
  const auto isJoined = [&](const Control* c) {
    return std::find(joined.begin(), joined.end(), c) != joined.end();
  };
  order.erase(std::remove_if(order.begin(), order.end(), isJoined), order.end());
  for (Control* c : joined)
    if (c->form == &f && TabIndexProperty(*c) >= 0) order.push_back(c);
  Renumber(order, Marking::Changed);
}

std::string MoveInTabOrder(Control& c, std::int16_t number) {
  if (number < 0) return "a TabIndex cannot be negative";
  std::vector<Control*> order = TabOrder(*c.form);
  order.erase(std::remove(order.begin(), order.end(), &c), order.end());
  const std::size_t at = std::min(static_cast<std::size_t>(number), order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), &c);
  Renumber(order, Marking::Changed);
  return {};
}

}  // namespace designer
