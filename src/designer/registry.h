// The registry: the designer's one state (the open forms, the refs that name
// their forms and controls, handles, pictures, the classes, the run mode), and
// the lookups through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "designer/designer.h"
#include "designer/model.h"

namespace designer {

struct DesignerState {
  std::vector<std::unique_ptr<Form>> owned;  // every open form, first opened first
  std::vector<Form*> list;                   // the forms list, most recently activated first
  // The record of each ref given out since the last reset, by ref - refBase
  // (refs are given out in order); nullptr once dropped.
  std::vector<Control*> refs;
  ControlRef refBase = 1;
  ControlRef nextRef = 1;  // never reset: a ref is never reused while the process lives
  std::unordered_map<std::uint32_t, std::string> strings;  // string handles given out
  std::unordered_map<std::uint32_t, std::string> texts;    // counted-text handles given out
  std::uint32_t nextHandle = 1;
  std::size_t misuse = 0;         // releases of handles that were not live
  std::vector<Picture> pictures;  // handle = position + 1
  bool running = false;
  std::deque<ClassDef> known;   // the toolbox, built once
  std::deque<ClassDef> custom;  // built from files; dropped by ResetClasses
  bool classesBuilt = false;
  std::string projectPath;  // the project file the forms were opened from ("" when none)
  int codePage = 1252;      // the project's: the letters of its names and how they compare
};

// Inline, as the services and lookups reach it on every call; made on first use.
inline DesignerState& State() {
  static DesignerState state;
  return state;
}

Control* Lookup(ControlRef ref);  // a live form (its self) or control, or nullptr
Form* FormOf(ControlRef ref);
ControlRef NewRef(Control* c);
void DropRef(ControlRef ref);
const std::vector<Form*>& FormList();  // most recently activated first
void ActivateForm(Form* f);
// Registers parsed forms: refs, windows, the list (first file first).
void RegisterForms(std::vector<std::unique_ptr<Form>>& forms);

// Pictures by handle (signed 16-bit, 0 = none).
std::int16_t AddPicture(Picture p);
const Picture* FindPicture(std::int16_t handle);

// A name the designer gives a form or control: a letter first, then letters
// (those of the project's code page too), digits and '_', at most 40 of them.
// The loader refuses a file whose names break it, since no rename could give
// them back.
inline constexpr std::size_t MaxNameLength = 41;
// The later designers (VERSION 4.00 and 5.00) take a name as long as one of
// their identifiers; a script still reaches such a control through Controls(i)
// and compares its first 41 characters.
inline constexpr std::size_t MaxLaterNameLength = 255;
inline constexpr std::size_t NameLimitOf(int version) {
  return version >= 4 ? MaxLaterNameLength : MaxNameLength;
}
bool IsNameText(std::string_view n, std::size_t limit = MaxNameLength);

// Setting a property as HostSetProperty does; returns "" or the refusal reason.
std::string SetPropertyValue(Control& c, int prop, PropValue v);

// The other option buttons of an option button's group (those of its container),
// which setting its Value to True turns off.
std::vector<Control*> OptionGroupOthers(const Control& c);
bool IsOptionValue(const Control& c, int prop);

// The designer's one path for controls joining and leaving a form after it was
// read. `made` is in file order, its containers and Child items counted within
// `made` (container -1: the one given); they join `container` (-1: the form) as
// its children from the `slot`-th on (-1: after the last), get refs, and the
// form is marked changed.
void AttachControls(Form& f, int container, int slot, std::vector<std::unique_ptr<Control>> made);
// Removes the controls at these positions with everything they contain; their
// refs die. The form is marked changed. They are handed back in file order,
// counted as `AttachControls` takes them.
std::vector<std::unique_ptr<Control>> DetachControls(Form& f, const std::vector<std::uint32_t>& positions);
// The position after the last control inside the control at `pos` (-1: the form).
std::size_t SubtreeEnd(const Form& f, int pos);

}  // namespace designer
