// The library's resources: the menu, the dialogs and the icon, as data.
#pragma once

inline constexpr int IconResourceId = 101;
inline constexpr const char* MenuResourceName = "QUILMARK";
inline constexpr int GoToLineDialogId = 105;
inline constexpr const char* AboutDialogName = "About";

// Registers every resource with the platform (idempotent).
void RegisterResources();
// The parts, each kept with its own data.
void RegisterMenuResources();
void RegisterEditorDialogResources();
void RegisterInputBoxDialogResource();
