// The designer's index of its forms list: each form's position in the list,
// the form of each window, and the forms and controls of each name, kept beside
// the list so that a step to the next form, the i-th form, the form of a window
// or a control of a name costs the same on any size of project. The controls
// of a form need no positions of their own: their list is in walk order and
// each control knows its position in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "designer/model.h"

namespace designer {

inline constexpr std::size_t NotListed = static_cast<std::size_t>(-1);

// Kept up to date by whoever changes the forms list.
void IndexFormAppended(Form* form);        // the form was added at the end of the list
void IndexFrontRotated(std::size_t upTo);  // the forms at positions 0..upTo moved (an activation)
void IndexClear();                         // every form went
// A form or control took a new name (the record holds the new one already).
void IndexRenamed(const Control& control, std::string_view oldName);
// A control of a listed form took a new Index (the record holds the new one already).
void IndexReindexed(const Control& control, std::int16_t oldIndex);
// Controls joined or left the form: the positions of its names are read afresh when next asked.
void IndexControlsChanged(const Form& form);

// The form's position in the list, or NotListed.
std::size_t IndexPositionOf(const Form* form);
// The listed form whose window this is, or nullptr.
Form* IndexFormOfWindow(std::uint32_t hwnd);

}  // namespace designer
