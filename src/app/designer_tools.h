// The designer's tool windows on the desktop: the properties window (the
// active form's selection, or the form, with its properties edited in place),
// the project window (the project's forms) and the toolbox (the standard
// classes, one drawn on a form to add it). What they list travels as the
// windows' decorations; the page's edits come back as tool commands, and each
// goes through the designer's own operations, so a script sees it at once.
#pragma once

#include <string>

#include "platform/platform.h"

inline constexpr const char* PropertiesClassName = "QuilmarkProperties";
inline constexpr const char* ProjectClassName = "QuilmarkProject";
inline constexpr const char* ToolboxClassName = "QuilmarkToolbox";

// Host thread: makes the tool windows (once) and takes the page's tool commands.
void CreateDesignerTools();
void DestroyDesignerTools();
HWND PropertiesWindow();
HWND ProjectWindow();
HWND ToolboxWindow();

// Does one tool command (JSON, its texts UTF-8): refusals are shown in the
// designer's message box and change nothing.
void RunToolCommand(const std::string& command);
