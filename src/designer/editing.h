// The designer's own editing of forms: moving and sizing controls on the grid,
// adding controls from the toolbox, deleting, copying and pasting them (with
// control arrays), property edits of the properties window, and the designer's
// undo of its last edits. Every edit goes through the same property path the
// host services use, so a script sees it at once, and marks its form changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "designer/designer.h"
#include "designer/model.h"

namespace designer {

// The form's grid, in twips; a move or size lands on it unless made freely (Alt).
inline constexpr int GridTwips = 120;
enum class Snap { Grid, Free };
// The grid's spacing now (GridTwips until the user picks another); a step of
// the arrow keys too. Values below 1 are taken as GridTwips.
int GridStep();
void SetGridStep(int twips);

// The caption of the designer's own message boxes.
inline constexpr const char* DesignerTitle = "Form Designer";

// The standard classes of the toolbox, in its order.
const std::vector<std::string>& ToolboxClasses();
// The name the designer gives a new control of a class on a form: the class's
// base name and the lowest number not taken (Command1, Command2, ...).
std::string FreshControlName(ControlRef form, std::string_view className);

// The selected controls of a form, in file order; selecting only some.
std::vector<ControlRef> SelectedControls(ControlRef form);
void SelectOnly(const std::vector<ControlRef>& controls);

// Moves controls by an offset in twips (each lands on the grid), sizes them
// (their right and bottom edges land on it), or places one control (each edge
// on the grid). Forms are left alone. One designer edit each.
Status MoveControls(const std::vector<ControlRef>& controls, double dx, double dy, Snap snap);
Status SizeControls(const std::vector<ControlRef>& controls, double dw, double dh, Snap snap);
Status PlaceControl(ControlRef control, double left, double top, double width, double height, Snap snap);

// Adds a control of a toolbox class to a form or to a container on it, drawn as
// the rectangle given in twips of the container (no size: the class's own). It
// gets a fresh name and the class's defaults, and becomes the selection.
Status AddControl(ControlRef container, std::string_view className, double left, double top, double width,
                  double height, Snap snap, ControlRef* made = nullptr);

// Adds a control of the class's own size in the middle of a form, as a
// double-click on the toolbox does. One designer edit; it becomes the selection.
Status AddControlCentered(ControlRef form, std::string_view className, ControlRef* made = nullptr);

// The container at a point of a form (twips of its client area): the topmost
// frame, picture box or other container there, else the form itself. The
// controls of `except`, and what they hold, are passed over.
ControlRef ContainerAt(ControlRef form, double x, double y, const std::vector<ControlRef>& except = {});

// Adds a control drawn on a form as AddControl does, the rectangle given in
// twips of the form: it goes into the container under the rectangle's first
// corner, in that container's own coordinates.
Status AddControlOnForm(ControlRef form, std::string_view className, double left, double top, double width,
                        double height, Snap snap, ControlRef* made = nullptr);

// Moves controls by an offset, as MoveControls does; those not already held
// by `into` (a form, or a container control on it) go into it, keeping their
// place on the form: their blocks go inside its Begin ... End, so a save
// writes them there. One designer edit; the moved controls become the selection.
Status MoveControlsInto(const std::vector<ControlRef>& controls, double dx, double dy, Snap snap,
                        ControlRef into);

// The form's own window moved or sized by the user, by offsets in twips: its
// place and size properties follow (those its file gives, as the designer
// writes them: Left/Top and ClientLeft/ClientTop, Width/Height with
// ClientWidth/ClientHeight and, in twips, ScaleWidth/ScaleHeight). One designer edit.
Status MoveSizeFormWindow(ControlRef form, double dx, double dy, double dw, double dh);

// Deletes controls together with the controls they contain.
Status DeleteControls(const std::vector<ControlRef>& controls);

// Copies controls (with their contents) to the designer's clipboard.
Status CopyControls(const std::vector<ControlRef>& controls);
bool HasCopiedControls();
// The question a paste asks for each name the form already has; Yes makes a
// control array of them, No gives the pasted control a fresh name.
std::string ControlArrayQuestion(std::string_view name);
using AskYesNo = std::function<bool(const std::string& question)>;
AskYesNo AskWithMessageBox();  // the designer's message box, Yes or No
// Pastes the clipboard's controls into a form or a container on it; they become the selection.
Status PasteControls(ControlRef container, const AskYesNo& ask, std::vector<ControlRef>* made = nullptr);

// The rubber band: selects the controls directly in `container` (a form or a
// container control) that the rectangle (twips of the container) touches; with
// `add`, the selection so far stays.
void SelectInRectangle(ControlRef container, double left, double top, double width, double height, bool add);

// Lines controls up with the first one given (its edge or centre), or puts
// each one's corner on the grid. One designer edit.
enum class AlignTo { Lefts, Centers, Rights, Tops, Middles, Bottoms, Grid };
Status AlignControls(const std::vector<ControlRef>& controls, AlignTo how);

// The keys of a form in the designer: the arrows move the selection one grid
// step (with Shift they size it), Delete deletes it, Ctrl+Z undoes the last
// edit, Ctrl+C / Ctrl+X / Ctrl+V copy, cut and paste (into the one selected
// container, else the form).
enum class DesignerKey { Left, Right, Up, Down, Delete, Undo, Copy, Cut, Paste };
Status DesignerKeyCommand(ControlRef form, DesignerKey key, bool shift, const AskYesNo& ask);

// Sets properties of controls as one designer edit: all of them or, when one is
// refused, none (the refusal is the designer's reason, as a script gets it).
Status SetPropertiesAsEdit(const std::vector<ControlRef>& controls,
                           const std::vector<std::pair<std::string, PropValue>>& values);

// The designer's undo: the last edit made through these operations, apart
// from the add-in's Undo Script.
bool CanUndoDesignerEdit();
Status UndoDesignerEdit();
void ClearDesignerEdits();

}  // namespace designer
