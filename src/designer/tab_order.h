// The tab order of a form, kept as the designer keeps it: the controls that
// have a TabIndex are numbered 0..n-1, each number once, across the whole form
// whatever container holds them. Setting one moves it in that order and the
// controls between its old and new place one step to close up; a control that
// joins the form comes last; one that leaves closes its gap.
//
// Every move is a move in one ordered list, so a move back undoes it exactly:
// Undo Script, which puts each recorded TabIndex back through the same path,
// puts every control it moved back too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/model.h"

namespace designer {

// The position of the control's TabIndex among its class's properties, or -1
// when it has none (a form, a menu, a line, a timer). A custom control has one
// when its files list it.
int TabIndexProperty(const Control& c);
// The control's number (it must have a TabIndex).
std::int16_t TabNumber(const Control& c);

// The form's controls that have a TabIndex, in tab order: by number, those
// of one number in file order.
std::vector<Control*> TabOrder(const Form& f);

// Numbers the tab order 0..n-1 in the order it has. A form read from a file
// may hold gaps or a number twice (another designer, a hand edit): it is read
// in the order its numbers give, as the designer loads it, with nothing marked
// changed, so the file's lines stay as they are until a TabIndex moves.
enum class Marking { Loaded, Changed };
void NumberTabOrder(Form& f, Marking marking);

// Controls that joined the form (pasted, added) take the numbers after those
// of the others, in file order, whatever numbers their blocks brought along.
void NumberJoinedLast(Form& f, const std::vector<Control*>& joined);

// After TabIndex numbers were put back or set directly (an undo): which lines a
// save rewrites, so that the file holds the order the form has.
void SettleTabLines(Form& f);

// Sets the control's TabIndex as the designer does: "" or the refusal reason.
// A number past the last puts it last.
std::string MoveInTabOrder(Control& c, std::int16_t number);

}  // namespace designer
