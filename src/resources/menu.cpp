// The editor's menu QUILMARK: three popups with every command and its shortcut text.
// Find, Find Next and Replace have no shortcut: the keyboard hook keeps the
// Ctrl keys and function keys it gives no meaning from reaching anything.
#include <array>

#include "resources/resources.h"

namespace {

// In pre-order: each popup, then its items; the last item of each level carries MF_END.
constexpr std::array<MenuTemplateItem, 27> EditorMenuTemplate{{
    {MF_POPUP, 0, "&File"},
    {MF_STRING, CmdNew, "&New\tCtrl+N"},
    {MF_STRING, CmdOpen, "&Open...\tCtrl+O"},
    {MF_STRING, CmdSave, "&Save\tCtrl+S"},
    {MF_STRING, CmdSaveAs, "Save &As...\tCtrl+A"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, CmdExecuteScript, "&Execute Script\tF5"},
    {MF_STRING | MF_GRAYED, CmdUndoScript, "&Undo Script"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING | MF_END, CmdExit, "E&xit"},
    {MF_POPUP, 0, "&Edit"},
    {MF_STRING, CmdUndo, "&Undo\tCtrl+Z"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, CmdCut, "Cu&t\tCtrl+X"},
    {MF_STRING, CmdCopy, "&Copy\tCtrl+C"},
    {MF_STRING, CmdPaste, "&Paste\tCtrl+V"},
    {MF_STRING, CmdDelete, "De&lete\tDel"},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, CmdSelectAll, "&Select All"},
    {MF_STRING, CmdGoToLine, "&Go To Line..."},
    {MF_SEPARATOR, 0, ""},
    {MF_STRING, CmdFind, "&Find..."},
    {MF_STRING, CmdFindNext, "Find &Next"},
    {MF_STRING | MF_END, CmdReplace, "&Replace..."},
    {MF_POPUP | MF_END, 0, "&Help"},
    {MF_STRING, CmdHelp, "&Help\tF1"},
    {MF_STRING | MF_END, CmdAbout, "&About Quilmark..."},
}};

// The menu bar ends with its last popup, and every popup with its last item.
constexpr bool EndsAreMarked() {
  int popupEnds = 0;
  for (const auto& item : EditorMenuTemplate) {
    if ((item.flags & MF_POPUP) != 0 && (item.flags & MF_END) != 0) ++popupEnds;
  }
  return popupEnds == 1 && (EditorMenuTemplate.back().flags & MF_END) != 0;
}
static_assert(EndsAreMarked());

}  // namespace

void RegisterMenuResources() {
  RegisterMenuResource(MenuResourceName, 0, EditorMenuTemplate.data(), EditorMenuTemplate.size());
}
