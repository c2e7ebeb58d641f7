// The index of the forms list, and the services that answer from it what a
// walk would answer, without walking.
#include "designer/index.h"

#include <unordered_map>

namespace designer {

namespace {

struct FormsIndex {
  std::unordered_map<const Form*, std::size_t> position;
  std::unordered_map<std::uint32_t, Form*> byWindow;
};

FormsIndex& Index() {
  static FormsIndex index;
  return index;
}

}  // namespace

void IndexFormAppended(Form* form) {
  FormsIndex& x = Index();
  x.position[form] = FormList().size() - 1;
  if (form->hwnd != 0) x.byWindow[form->hwnd] = form;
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

// A form's controls in the order WalkNextControl gives them from the form's
// list head; a control or a dead ref has no list, as the walk finds none.
std::uint32_t SvcControlCount(ControlRef form) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self) return 0;
  return static_cast<std::uint32_t>(c->form->controls.size());
}

ControlRef SvcControlAt(ControlRef form, std::uint32_t position) {
  const Control* c = Lookup(form);
  if (c == nullptr || c != &c->form->self) return 0;
  const auto& controls = c->form->controls;
  return position < controls.size() ? controls[position]->ref : 0;
}

// The forms in the order WalkFirstForm and WalkNextForm give them.
std::uint32_t SvcFormCount() { return static_cast<std::uint32_t>(FormList().size()); }

ControlRef SvcFormAt(std::uint32_t position) {
  const std::vector<Form*>& list = FormList();
  return position < list.size() ? list[position]->self.ref : 0;
}

}  // namespace designer
