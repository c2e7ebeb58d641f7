// The editor's dialogs, Go To Line (105), Find (107), Replace (108) and About,
// and the library's icon 101.
#include <array>
#include <cstring>

#include "platform/dialog.h"
#include "resources/icon.h"
#include "resources/resources.h"

namespace {

// Builds the editor's dialog templates and the icon picture as constant data. Each template
// function fills a fresh DialogTemplate, RegisterEditorDialogResources hands them to the platform,
// and FindIconResource gives out the icon. The templates share these style values; DS_SETFONT goes
// with the font name and size each template sets, and positions and sizes are in dialog units,
// which scale with that font.
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Tab stops are left out here and added per control, so Tab passes over the static labels.
constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE;
// Shared by labels and pictures that no code has to find by number.
constexpr int NoNumber = -1;

DialogTemplate GoToLineTemplate() {
  DialogTemplate t;
  t.resourceId = GoToLineDialogId;
  t.x = 0;
  t.y = 0;
  t.cx = 117;
  t.cy = 43;
  t.style = DialogStyle;
  t.caption = "Go To Line";
  t.fontName = "MS Sans Serif";
  t.fontPoints = 8;
  // The order of the items is also the Tab order: OK, Cancel, then the field. ES_AUTOHSCROLL lets
  // a number wider than the 25-unit field scroll.
  t.items = {
      {IDOK, "button", "OK", 60, 5, 50, 14, ChildStyle | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, "button", "Cancel", 60, 22, 50, 14, ChildStyle | WS_TABSTOP | BS_PUSHBUTTON},
      {NoNumber, "static", "Line Number:", 5, 5, 44, 8, ChildStyle | SS_LEFT},
      {GoToLineFieldId, "edit", "", 5, 15, 25, 12, ChildStyle | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
  };
  return t;
}

// Find (107) and Replace (108): the text looked for (and what replaces it), Match
// Case, and the buttons down the right, Find Next the default.
DialogTemplate FindTemplate(bool replace) {
  DialogTemplate t;
  t.resourceId = replace ? ReplaceDialogId : FindDialogId;
  t.x = 0;
  t.y = 0;
  t.cx = 236;
  // Leaves room under the lowest control: Replace's Cancel ends at 56 + 14 = 70 of 78, Find's
  // check box at 30 + 12 = 42 of 48.
  t.cy = replace ? 78 : 48;
  t.style = DialogStyle;
  t.caption = replace ? "Replace" : "Find";
  t.fontName = "MS Sans Serif";
  t.fontPoints = 8;
  constexpr DWORD Field = ChildStyle | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  constexpr DWORD Button = ChildStyle | WS_TABSTOP | BS_PUSHBUTTON;
  t.items = {
      {NoNumber, "static", "Fi&nd What:", 5, 7, 44, 8, ChildStyle | SS_LEFT},
      {FindWhatFieldId, "edit", "", 52, 5, 124, 12, Field},
  };
  // Added before the check box so that Tab goes from one field to the next. Each label stands
  // directly before its field, because a label's mnemonic moves the focus to the control after it.
  if (replace) {
    t.items.push_back({NoNumber, "static", "Re&place With:", 5, 25, 46, 8, ChildStyle | SS_LEFT});
    t.items.push_back({ReplaceWithFieldId, "edit", "", 52, 23, 124, 12, Field});
  }
  const int below = replace ? 58 : 30;
  t.items.push_back(
      {MatchCaseBoxId, "button", "Match &Case", 5, below, 64, 12, ChildStyle | WS_TABSTOP | BS_AUTOCHECKBOX});
  // IDOK with the default style makes Enter press Find Next.
  t.items.push_back(
      {IDOK, "button", "&Find Next", 182, 5, 50, 14, ChildStyle | WS_TABSTOP | BS_DEFPUSHBUTTON});
  if (replace) {
    t.items.push_back({ReplaceButtonId, "button", "&Replace", 182, 22, 50, 14, Button});
    t.items.push_back({ReplaceAllButtonId, "button", "Replace &All", 182, 39, 50, 14, Button});
  }
  // Buttons are 14 high and 17 apart, so Cancel takes the next free place: 22 below Find Next
  // alone, 56 below Replace All at 39.
  t.items.push_back({IDCANCEL, "button", "Cancel", 182, replace ? 56 : 22, 50, 14, Button});
  return t;
}

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  // This dialog is identified by its name, not by a number.
  t.resourceId = 0;
  t.name = "ABOUT";
  t.x = 0;
  t.y = 0;
  t.cx = 181;
  t.cy = 153;
  t.style = DialogStyle;
  t.caption = "About Quilmark";
  t.fontName = "MS Sans Serif";
  t.fontPoints = 8;
  // For the SS_ICON item the text names the icon to show: "101" is IconResourceId written out, so
  // both must change together.
  t.items = {
      {IDOK, "button", "OK", 65, 135, 50, 14, ChildStyle | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {NoNumber, "static", "Quilmark", 56, 5, 68, 8, ChildStyle | SS_CENTER},
      {NoNumber, "static", "101", 5, 5, 18, 20, ChildStyle | SS_ICON},
      {NoNumber, "static", "Version 1.0", 68, 15, 45, 8, ChildStyle | SS_CENTER},
  };
  return t;
}

// A page with a quill: black outline, white page, grey lines, blue feather.
constexpr std::array<const char*, 32> QuillIconRows{
    "................................", "................................",
    "............................k...", "...........................kk...",
    "...kkkkkkkkkkkkkkkkkkk..bbkk....", "...kwwwwwwwwwwwwwwwwwk.bbkk.....",
    "...kwwwwwwwwwwwwwwwwwk.bkkbb....", "...kwwwwwwwwwwwwwwwwbkb.kbb.....",
    "...kwwgggggggggggggbbkbk.b......", "...kwwwwwwwwwwwwwwbbbkkkb.......",
    "...kwwwwwwwwwwwwwbbbbkkbbb......", "...kwwgggggggggggbbbkkbbbb......",
    "...kwwwwwwwwwwwwbbbkkkbbb.......", "...kwwwwwwwwwwwbbbbkbkbb........",
    "...kwwggggggggbbbbkkbkb.........", "...kwwwwwwwwwbbbbkkbbk..........",
    "...kwwwwwwwwwbbbkkbbbk..........", "...kwwggggggbgbkkbbbbk..........",
    "...kwwwwwwwwbbwkbbbbwk..........", "...kwwwwwwwwwbkwbbbwwk..........",
    "...kwwgggggggkkbgbgwwk..........", "...kwwwwwwwwkkwbbwwwwk..........",
    "...kwwwwwwwkkwwwbwwwwk..........", "...kwwggggkkgggggggwwk..........",
    "...kwwwwwwkwwwwwwwwwwk..........", "...kwwwwwkwwwwwwwwwwwk..........",
    "...kwwgggkgggggggggwwk..........", "...kwwwwwwwwwwwwwwwwwk..........",
    "...kwwwwwwwwwwwwwwwwwk..........", "...kkkkkkkkkkkkkkkkkkk..........",
    "................................", "................................"};
// Every letter used in the rows needs an entry here, except '.', which is transparent.
constexpr std::array<IconColour, 4> QuillIconPalette{{
    {'k', 0x00, 0x00, 0x00},
    {'w', 0xFF, 0xFF, 0xFF},
    {'g', 0x80, 0x80, 0x80},
    {'b', 0x00, 0x00, 0x80},
}};

// Compares each row's length with the number of rows, 32; the letters themselves are not checked.
constexpr bool RowsAreSquare() {
  for (const char* row : QuillIconRows) {
    if (std::char_traits<char>::length(row) != QuillIconRows.size()) return false;
  }
  return true;
}
static_assert(RowsAreSquare());

// The row count serves as width and height alike, which holds only because of the assertion above.
const IconResource QuillIcon{IconResourceId,
                             static_cast<int>(QuillIconRows.size()),
                             static_cast<int>(QuillIconRows.size()),
                             QuillIconRows.data(),
                             QuillIconPalette.data(),
                             static_cast<int>(QuillIconPalette.size())};

}  // namespace

// The result points to static data, so callers must not free it.
const IconResource* FindIconResource(int id) { return id == IconResourceId ? &QuillIcon : nullptr; }

void RegisterEditorDialogResources() {
  RegisterDialogResource(GoToLineTemplate());
  RegisterDialogResource(AboutTemplate());
  // One builder serves both dialogs: false gives 107, true gives 108.
  RegisterDialogResource(FindTemplate(false));
  RegisterDialogResource(FindTemplate(true));
}
