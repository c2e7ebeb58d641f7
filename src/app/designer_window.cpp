/*
 * Runs the designer's menu strip: menu messages reach one window procedure, which hands each
 * command to a small function that calls the designer, shows a failed status in a message box and,
 * where the mode or project changed, refreshes the caption. The menu's state is worked out when it
 * is entered: the Window popup is rebuilt and the items are greyed or enabled from the designer's
 * current forms, selection and run mode. The desktop colour and the environment settings are read
 * from the profile on first use, held in file-level variables, and written back when their dialogs
 * change them. Destroying the window drops those held values, so a later window starts from the
 * profile again.
 */
#include "app/designer_window.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/code_renames.h"
#include "app/designer_tools.h"
#include "designer/designer.h"
#include "designer/editing.h"
#include "editor/editor.h"
#include "host/host_services.h"
#include "host/library.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/profile.h"

namespace {

constexpr const char* kTitle = "Quilmark Designer";
// Label and pattern pairs, each ended by a NUL. The list must end in an empty string, which the
// literal's own terminator supplies after the last written \0.
constexpr char kProjectFilter[] =
    "Projects and Forms (*.MAK;*.VBP;*.FRM)\0*.mak;*.vbp;*.frm\0Forms (*.FRM)\0*.frm\0All Files (*.*)\0*.*\0";
// The strip across the top of the desktop: a caption and a menu bar.
constexpr int kLeft = 0, kTop = 0, kWidth = 640, kHeight = 38;

constexpr const char* kFormClass = "ThunderForm";
// Also bounds the command ids of the listed forms: 64 items from DesignerCmdFirstForm take 2100 to
// 2163, and DesignerProc tests for that same range.
constexpr std::size_t kMostFormsListed = 64;

HWND gWindow = 0;
// Item i has the command id DesignerCmdFirstForm + i, so this list must stay as it was when the
// popup was built. A window in it may be gone by the time its item is chosen.
std::vector<HWND> gListed;  // the forms' windows, as the Window menu lists them
void (*gOnExit)() = nullptr;
bool gRegistered = false;
// Both input and output of the Open dialog, and kept between calls, so the path chosen last is
// handed to the next dialog.
char gPath[260] = "";

bool Running() { return HostGetMode() == HostModeRunning; }

// ---------------------------------------------------------------------------
// The desktop's colour.

constexpr const char* kDesktopKey = "Desktop";
// Empty means not read yet; DesktopColor fills it on demand.
std::optional<std::string> gDesktop;  // as read from the profile, or chosen since

// "#rrggbb" in lower case, or nothing when the text is no colour.
std::optional<std::string> ColorOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // At most one '#' is dropped, so " #00FF80 " and "00ff80" both give "#00ff80", while "##00ff80"
  // is left with seven characters and refused.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Exactly six digits are taken: the short form "#fff" is no colour here.
  if (text.size() != 6) return std::nullopt;
  std::string out = "#";
  for (char c : text) {
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) return std::nullopt;
    out += lower;
  }
  return out;
}

// The dialog's choices: the classic desktops, then a colour typed in.
struct DesktopChoice {
  const char* name;
  const char* color;
};
// The index is the button's offset from kFirstChoiceId, so eight choices take ids 300 to 307. The
// list can grow to twenty before it meets kOtherFieldId at 320.
constexpr DesktopChoice kDesktopChoices[] = {
    {"&Teal", "#008080"},  {"&Gray", "#808080"},  {"&Silver", "#c0c0c0"}, {"&Navy", "#000080"},
    {"&Black", "#000000"}, {"&Olive", "#808000"}, {"&Maroon", "#800000"}, {"&Purple", "#800080"},
};
constexpr int kFirstChoiceId = 300;
constexpr int kOtherFieldId = 320;

// The typed colour, all of it selected, so that what is typed next replaces it.
void SelectOther(HWND dialog) {
  SetFocus(GetDlgItem(dialog, kOtherFieldId));
  // The low word of lParam is the start and the high word the end; 0x7FFF lies past the end of
  // what the field is meant to hold, so the whole text is taken.
  SendDlgItemMessage(dialog, kOtherFieldId, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

BOOL DesktopDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // DesktopColor gives '#' and six digits in every case, so dropping the first character
      // leaves just the digits.
      SetDlgItemText(dialog, kOtherFieldId, DesktopColor().substr(1).c_str());
      SelectOther(dialog);
      // FALSE tells the dialog manager that the focus is already placed; TRUE would move it from
      // the typed colour to the first tab stop.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // A colour button applies its colour and closes the dialog at once, without OK. Id 303, for
      // example, picks entry 3, navy.
      if (id >= kFirstChoiceId && id < kFirstChoiceId + static_cast<int>(std::size(kDesktopChoices))) {
        (void)SetDesktopColor(kDesktopChoices[id - kFirstChoiceId].color);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDOK) {
        // The text is checked by SetDesktopColor itself. A refused one changes nothing and keeps
        // the dialog open, with the text selected again for retyping.
        if (SetDesktopColor(GetWindowTextString(GetDlgItem(dialog, kOtherFieldId)))) {
          EndDialog(dialog, IDOK);
        } else {
          MessageBox(dialog, "A colour is six hexadecimal digits: red, green and blue (008080 is teal).",
                     kTitle, MB_OK | MB_ICONEXCLAMATION);
          SelectOther(dialog);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

void ChooseDesktop(HWND owner) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  DialogTemplate t;
  t.cx = 166;
  t.cy = 96;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.caption = "Desktop";
  t.items.push_back({-1, "static", "Colour of the desktop:", 6, 5, 150, 8, kChild | SS_LEFT});
  for (std::size_t i = 0; i < std::size(kDesktopChoices); ++i) {
    // Four buttons to a row, in dialog units: i = 5 falls in column 1 of row 1, at x = 6 + 39 = 45
    // and y = 17 + 18 = 35. A third row would start at y = 53 and run into the "Other" line.
    const int x = 6 + static_cast<int>(i % 4) * 39, y = 17 + static_cast<int>(i / 4) * 18;
    t.items.push_back({kFirstChoiceId + static_cast<int>(i), "button", kDesktopChoices[i].name, x, y, 36, 14,
                       kChild | WS_TABSTOP | BS_PUSHBUTTON});
  }
  t.items.push_back({-1, "static", "Other (RRGGBB):", 6, 58, 60, 8, kChild | SS_LEFT});
  t.items.push_back(
      {kOtherFieldId, "edit", "", 70, 56, 50, 12, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
  t.items.push_back({IDOK, "button", "OK", 54, 76, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON});
  t.items.push_back({IDCANCEL, "button", "Cancel", 110, 76, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON});
  (void)DialogBoxIndirectParam(0, t, owner, &DesktopDialogProc, 0);
}

// ---------------------------------------------------------------------------
// The environment: the grid.

constexpr const char* kAlignKey = "AlignToGrid";
constexpr const char* kGridKey = "GridWidth";
constexpr const char* kRenameCodeKey = "RenameCode";
constexpr int kAlignId = 401;
constexpr int kRenameCodeId = 402;
constexpr int kFirstGridId = 410;
// Doubles as the mark that all three settings are loaded: while it is empty, LoadEnvironment reads
// the profile, and once it is set the profile is not read again.
std::optional<bool> gAlign;  // as read from the profile, or chosen since
bool gRenameCode = false;    // read with gAlign

// Reads the grid's settings once; a width that is none of the choices is the usual one.
void LoadEnvironment() {
  if (gAlign) return;
  gAlign = GetPrivateProfileInt(ProfileSection, kAlignKey, 1, ProfileFileName) != 0;
  gRenameCode = GetPrivateProfileInt(ProfileSection, kRenameCodeKey, 0, ProfileFileName) != 0;
  // The width is not held in this file but handed to the designer, whose GridStep is read back
  // when the dialog opens and when it is saved. A kept width of 100, say, becomes GridTwips.
  const int width =
      static_cast<int>(GetPrivateProfileInt(ProfileSection, kGridKey, designer::GridTwips, ProfileFileName));
  const bool known = std::find(std::begin(GridWidthChoices), std::end(GridWidthChoices), width) !=
                     std::end(GridWidthChoices);
  designer::SetGridStep(known ? width : designer::GridTwips);
}

BOOL EnvironmentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // With three widths the radio buttons run from 410 to 412.
  constexpr int kLastGridId = kFirstGridId + static_cast<int>(std::size(GridWidthChoices)) - 1;
  switch (message) {
    case WM_INITDIALOG: {
      // AlignToGrid loads the settings if need be, so gRenameCode on the next line holds the kept
      // value and not its initial false.
      CheckDlgButton(dialog, kAlignId, AlignToGrid() ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kRenameCodeId, gRenameCode ? BST_CHECKED : BST_UNCHECKED);
      // The second width, 120 twips, is marked when the designer's step matches none of the
      // choices.
      int chosen = kFirstGridId + 1;
      for (std::size_t i = 0; i < std::size(GridWidthChoices); ++i)
        if (GridWidthChoices[i] == designer::GridStep()) chosen = kFirstGridId + static_cast<int>(i);
      CheckRadioButton(dialog, kFirstGridId, kLastGridId, chosen);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The settings change only on OK, and all of them together; Cancel leaves both the
        // variables and the profile as they were.
        gAlign = IsDlgButtonChecked(dialog, kAlignId) == BST_CHECKED;
        gRenameCode = IsDlgButtonChecked(dialog, kRenameCodeId) == BST_CHECKED;
        WritePrivateProfileString(ProfileSection, kRenameCodeKey, gRenameCode ? "1" : "0", ProfileFileName);
        // The checked button's offset is the index of its width: 412 gives entry 2, 240 twips. The
        // step must be set before GridStep is written to the profile below.
        for (int id = kFirstGridId; id <= kLastGridId; ++id)
          if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            designer::SetGridStep(GridWidthChoices[id - kFirstGridId]);
        WritePrivateProfileString(ProfileSection, kAlignKey, *gAlign ? "1" : "0", ProfileFileName);
        WritePrivateProfileString(ProfileSection, kGridKey, std::to_string(designer::GridStep()).c_str(),
                                  ProfileFileName);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

void ChooseEnvironment(HWND owner) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  LoadEnvironment();
  DialogTemplate t;
  t.cx = 170;
  t.cy = 98;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.caption = "Environment Options";
  t.items.push_back({kAlignId, "button", "&Align to Grid", 6, 6, 100, 12,
                     kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX});
  t.items.push_back({-1, "button", "Grid Width", 6, 22, 100, 56, kChild | WS_GROUP | BS_GROUPBOX});
  constexpr const char* kGridNames[] = {"&Fine (60 twips)", "&Normal (120 twips)", "&Coarse (240 twips)"};
  // Names and widths are matched by index, so a new width needs a name here. It needs room too: a
  // fourth button would span y = 73 to 85, past the group box's end at 78 and into the check box
  // at 82.
  static_assert(std::size(kGridNames) == std::size(GridWidthChoices));
  for (std::size_t i = 0; i < std::size(GridWidthChoices); ++i) {
    const int y = 34 + static_cast<int>(i) * 13;
    // Only the first radio button opens a group and is a tab stop; the others join it, so checking
    // one clears its siblings and the arrow keys move among them.
    t.items.push_back({kFirstGridId + static_cast<int>(i), "button", kGridNames[i], 12, y, 90, 12,
                       kChild | (i == 0 ? WS_TABSTOP | WS_GROUP : 0) | BS_AUTORADIOBUTTON});
  }
  // WS_GROUP here ends the radio buttons' group; without it this check box would belong to them.
  t.items.push_back({kRenameCodeId, "button", "&Rename in Code", 6, 82, 100, 12,
                     kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX});
  t.items.push_back(
      {IDOK, "button", "OK", 114, 6, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON});
  t.items.push_back({IDCANCEL, "button", "Cancel", 114, 24, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON});
  (void)DialogBoxIndirectParam(0, t, owner, &EnvironmentDialogProc, 0);
}

void UpdateCaption() {
  if (gWindow != 0) SetWindowText(gWindow, DesignerCaption().c_str());
}

void ShowProblem(HWND owner, const std::string& text) {
  MessageBox(owner, text.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The form a person means by "Save": the one most recently activated.
ControlRef CurrentForm() {
  // The list is taken to have the latest activated form first. With no form open the result is 0,
  // which callers must test for.
  const std::vector<ControlRef> forms = designer::Forms();
  return forms.empty() ? 0 : forms.front();
}

// The project's modules a rename was carried into go with the forms it renamed.
bool SaveModules(HWND owner) {
  std::string why;
  if (SaveChangedModules(why)) return true;
  ShowProblem(owner, why);
  return false;
}

// The modules are written only after the form has been saved. Any failure has already been shown
// when this returns false, so callers just stop.
bool Save(HWND owner, ControlRef form) {
  const designer::Status st = designer::SaveForm(form);
  if (!st.ok) ShowProblem(owner, st.message);
  return st.ok && SaveModules(owner);
}

// Stops at the first failure, so one problem gives one message; forms saved before it stay saved.
void SaveAll(HWND owner) {
  for (ControlRef form : designer::ChangedForms()) {
    if (!Save(owner, form)) return;
  }
  (void)SaveModules(owner);
}

void OpenProject(HWND owner) {
  // Changes are asked about before the file dialog opens, so forms may already have been saved
  // when the person then cancels the choice of file.
  if (!ConfirmLeavingForms(owner)) return;
  OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kProjectFilter;
  ofn.lpstrFile = gPath;
  ofn.nMaxFile = sizeof gPath;
  ofn.lpstrTitle = "Open Project";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // Nothing has been reset yet, so cancelling here keeps the present project open.
  if (!GetOpenFileName(&ofn)) return;
  // From here the old project is not brought back, even when loading the new one fails. The
  // designer and the code renames are reset as a pair, here and in CloseProject.
  designer::ResetDesigner();
  ResetCodeRenames();
  const designer::Status st = designer::OpenFiles({gPath});
  if (!st.ok) ShowProblem(owner, st.message);
  UpdateCaption();
}

void CloseProject(HWND owner) {
  if (!ConfirmLeavingForms(owner)) return;
  designer::ResetDesigner();
  ResetCodeRenames();
  UpdateCaption();
}

// The mode is switched first because the caption is made from the host's mode, not from `running`.
void SetRunning(bool running) {
  designer::SetRunMode(running);
  UpdateCaption();
}

// The forms' windows, hidden ones too (a closed form stays open), by caption.
std::vector<HWND> FormWindows() {
  std::vector<std::pair<std::string, HWND>> found;
  // Walks every window at the level of the designer's own, in stacking order, and keeps those of
  // the form class.
  for (HWND h = GetWindow(gWindow, GW_HWNDFIRST); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
    if (GetClassNameString(h) == kFormClass) found.emplace_back(GetWindowTextString(h), h);
  }
  // Sorting by caption, then by handle for equal captions, keeps an item's place from depending on
  // which form is in front.
  std::sort(found.begin(), found.end());
  std::vector<HWND> out;
  for (const auto& f : found) out.push_back(f.second);
  // Cut after the sort, so it is the last captions that go unlisted.
  if (out.size() > kMostFormsListed) out.resize(kMostFormsListed);
  return out;
}

// The Window popup is made again each time the menu is entered, so it lists
// the forms open now.
void RebuildWindowMenu() {
  // CreateDesignerWindow calls this even when its window could not be made.
  if (gWindow == 0) return;
  const HMENU bar = GetMenu(gWindow);
  if (bar == 0) return;
  gListed = FormWindows();
  const HMENU popup = CreatePopupMenu();
  for (std::size_t i = 0; i < gListed.size(); ++i) {
    // The access key is the last digit of the item's number: the first form gets 1, the tenth 0,
    // and the eleventh 1 again.
    const std::string text = "&" + std::to_string((i + 1) % 10) + " " + GetWindowTextString(gListed[i]);
    AppendMenu(popup, MF_STRING | (IsWindowVisible(gListed[i]) ? MF_CHECKED : 0),
               DesignerCmdFirstForm + static_cast<UINT>(i), text.c_str());
  }
  // The placeholder shares the first form's id, but it is greyed, and ShowListedForm refuses any
  // index while gListed is empty.
  if (gListed.empty()) AppendMenu(popup, MF_STRING | MF_GRAYED, DesignerCmdFirstForm, "(no forms)");
  // The tool windows, when there are any (a closed one is only hidden).
  if (PropertiesWindow() != 0) {
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, DesignerCmdProperties, "&Properties");
    AppendMenu(popup, MF_STRING, DesignerCmdProject, "Pro&ject");
    AppendMenu(popup, MF_STRING, DesignerCmdToolbox, "&Toolbox");
  }
  // The script editor, which a large form can cover.
  if (EditorWindow != 0 && IsWindow(EditorWindow)) {
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, DesignerCmdEditor, "&Editor");
  }
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenu(popup, MF_STRING, DesignerCmdDesktop, "&Desktop...");
  // Replaces the item by position, so Window must stay fifth in BuildMenu, at index 4. ModifyMenu
  // destroys the popup it replaces, so rebuilding at each entry does not pile up menus.
  ModifyMenu(bar, DesignerWindowMenuPosition, MF_BYPOSITION | MF_POPUP, static_cast<UINT>(popup), "&Window");
}

void ShowListedForm(UINT command) {
  // Command 2102 is gListed[2]. The subtraction is unsigned, so an id below the first would wrap
  // to a huge index and be refused as well.
  const std::size_t i = command - DesignerCmdFirstForm;
  if (i >= gListed.size() || !IsWindow(gListed[i])) return;
  ShowWindow(gListed[i], SW_SHOWNORMAL);
  BringWindowToTop(gListed[i]);
}

// The designer's Edit commands act on the current form's selection, as the
// form's own keys do.
void EditCommand(HWND owner, UINT command) {
  const ControlRef form = CurrentForm();
  if (form == 0) return;
  // Needed for Delete and Align to Grid, which take the controls themselves; the key commands are
  // given just the form.
  const std::vector<ControlRef> sel = designer::SelectedControls(form);
  designer::Status st = designer::Status::Ok();
  switch (command) {
    case DesignerCmdUndo:
      st = designer::DesignerKeyCommand(form, designer::DesignerKey::Undo, false, {});
      break;
    case DesignerCmdCut:
      st = designer::DesignerKeyCommand(form, designer::DesignerKey::Cut, false, {});
      break;
    case DesignerCmdCopy:
      st = designer::DesignerKeyCommand(form, designer::DesignerKey::Copy, false, {});
      break;
    // Paste is the one command here that is handed a way to put a question to the user; the others
    // pass an empty one.
    case DesignerCmdPaste:
      st = designer::DesignerKeyCommand(form, designer::DesignerKey::Paste, false,
                                        designer::AskWithMessageBox());
      break;
    case DesignerCmdDelete: st = designer::DeleteControls(sel); break;
    case DesignerCmdAlignToGrid: st = designer::AlignControls(sel, designer::AlignTo::Grid); break;
    default: break;
  }
  if (!st.ok) ShowProblem(owner, st.message);
}

// Called for whichever popup is opening, with no test of which it is: EnableMenuItem by command
// does nothing for an id the popup does not hold.
void InitPopup(HMENU popup) {
  const bool forms = designer::FormCount() > 0;
  // Edit: what there is to undo, to take, and to paste, on the current form.
  const ControlRef form = CurrentForm();
  // Run mode greys every edit, whatever is selected or copied.
  const bool selection = form != 0 && !designer::SelectedControls(form).empty() && !Running();
  const auto on = [](bool b) { return MF_BYCOMMAND | (b ? MF_ENABLED : MF_GRAYED); };
  EnableMenuItem(popup, DesignerCmdUndo, on(designer::CanUndoDesignerEdit() && !Running()));
  for (UINT id : {DesignerCmdCut, DesignerCmdCopy, DesignerCmdDelete, DesignerCmdAlignToGrid})
    EnableMenuItem(popup, id, on(selection));
  EnableMenuItem(popup, DesignerCmdPaste, on(form != 0 && designer::HasCopiedControls() && !Running()));
  const bool changed = !designer::ChangedForms().empty();
  const UINT idle = Running() ? MF_GRAYED : MF_ENABLED;
  EnableMenuItem(popup, DesignerCmdOpen, MF_BYCOMMAND | idle);
  // Saving depends on there being a form, not on the mode, so it stays available during a run,
  // unlike Open and Close.
  EnableMenuItem(popup, DesignerCmdSave, MF_BYCOMMAND | (forms ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, DesignerCmdSaveAll, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, DesignerCmdClose, MF_BYCOMMAND | (forms && !Running() ? MF_ENABLED : MF_GRAYED));
  // Start and End are never enabled together: Start needs design mode and at least one form, End
  // needs run mode.
  EnableMenuItem(popup, DesignerCmdStart, MF_BYCOMMAND | (Running() || !forms ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(popup, DesignerCmdEnd, MF_BYCOMMAND | (Running() ? MF_ENABLED : MF_GRAYED));
}

LRESULT DesignerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Sent when the menu is entered, before any popup opens, so the Window popup is replaced
    // before WM_INITMENUPOPUP can arrive for it.
    case WM_INITMENU: RebuildWindowMenu(); return 0;
    case WM_INITMENUPOPUP: InitPopup(static_cast<HMENU>(wParam)); return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case DesignerCmdOpen: OpenProject(hwnd); break;
        case DesignerCmdDesktop: ChooseDesktop(hwnd); break;
        case DesignerCmdEnvironment: ChooseEnvironment(hwnd); break;
        case DesignerCmdUndo:
        case DesignerCmdCut:
        case DesignerCmdCopy:
        case DesignerCmdPaste:
        case DesignerCmdDelete:
        case DesignerCmdAlignToGrid: EditCommand(hwnd, LOWORD(wParam)); break;
        case DesignerCmdProperties:
        case DesignerCmdProject:
        case DesignerCmdToolbox: {
          const UINT id = LOWORD(wParam);
          const HWND tool = id == DesignerCmdProperties ? PropertiesWindow()
                            : id == DesignerCmdProject  ? ProjectWindow()
                                                        : ToolboxWindow();
          // The tool windows' functions give 0 when there is no such window, and the command then
          // does nothing.
          if (tool != 0) {
            ShowWindow(tool, SW_SHOWNORMAL);
            BringWindowToTop(tool);
          }
          break;
        }
        case DesignerCmdEditor:
          if (EditorWindow != 0 && IsWindow(EditorWindow)) {
            // An icon is restored, as its own double-click restores it.
            ShowWindow(EditorWindow, IsIconic(EditorWindow) ? SW_RESTORE : SW_SHOWNORMAL);
            BringWindowToTop(EditorWindow);
          }
          break;
        case DesignerCmdSave:
          if (const ControlRef form = CurrentForm(); form != 0) Save(hwnd, form);
          break;
        case DesignerCmdSaveAll: SaveAll(hwnd); break;
        case DesignerCmdClose: CloseProject(hwnd); break;
        case DesignerCmdStart: SetRunning(true); break;
        case DesignerCmdEnd: SetRunning(false); break;
        case DesignerCmdExit:
          if (gOnExit != nullptr) gOnExit();
          break;
        default:
          // Ids outside the forms' range are ignored. A new command must stay out of 2100 to 2163
          // or it could be mistaken for a form.
          if (LOWORD(wParam) >= DesignerCmdFirstForm &&
              LOWORD(wParam) < DesignerCmdFirstForm + kMostFormsListed)
            ShowListedForm(LOWORD(wParam));
          break;
      }
      return 0;
    case WM_CLOSE:
      // Leaving the designer is the session's quit, with its prompts.
      if (gOnExit != nullptr) gOnExit();
      // Not passed to DefWindowProc, which would destroy the window at once; the exit callback
      // decides what follows.
      return 0;
    case WM_DESTROY:
      // However the window is destroyed, the handle is cleared, so UpdateCaption and
      // RebuildWindowMenu do nothing afterwards.
      if (hwnd == gWindow) gWindow = 0;
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The order of the bar matters for Window, which is found again by its position. The key names
// after \t are only text shown at the right; adding one here binds no key.
HMENU BuildMenu() {
  const HMENU bar = CreateMenu();
  const HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, DesignerCmdOpen, "&Open Project...");
  AppendMenu(file, MF_STRING, DesignerCmdSave, "&Save Form");
  AppendMenu(file, MF_STRING, DesignerCmdSaveAll, "Save A&ll");
  AppendMenu(file, MF_STRING, DesignerCmdClose, "&Close Project");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, DesignerCmdExit, "E&xit");
  const HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, DesignerCmdUndo, "&Undo\tCtrl+Z");
  AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenu(edit, MF_STRING, DesignerCmdCut, "Cu&t\tCtrl+X");
  AppendMenu(edit, MF_STRING, DesignerCmdCopy, "&Copy\tCtrl+C");
  AppendMenu(edit, MF_STRING, DesignerCmdPaste, "&Paste\tCtrl+V");
  AppendMenu(edit, MF_STRING, DesignerCmdDelete, "De&lete\tDel");
  AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenu(edit, MF_STRING, DesignerCmdAlignToGrid, "Align to &Grid");
  const HMENU run = CreatePopupMenu();
  AppendMenu(run, MF_STRING, DesignerCmdStart, "&Start");
  AppendMenu(run, MF_STRING, DesignerCmdEnd, "&End");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(file), "&File");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(edit), "&Edit");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(run), "&Run");
  const HMENU options = CreatePopupMenu();
  AppendMenu(options, MF_STRING, DesignerCmdEnvironment, "&Environment...");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(options), "&Options");
  // Left empty here, as RebuildWindowMenu puts a filled popup in its place.
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(CreatePopupMenu()), "&Window");
  return bar;
}

}  // namespace

std::string DesktopColor() {
  if (!gDesktop) {
    char text[32] = "";
    GetPrivateProfileString(ProfileSection, kDesktopKey, "", text, sizeof text, ProfileFileName);
    // An empty or malformed entry gives the default, which is held in memory but not written to
    // the profile.
    gDesktop = ColorOf(text).value_or(DefaultDesktopColor);
  }
  return *gDesktop;
}

bool SetDesktopColor(std::string_view colour) {
  const std::optional<std::string> c = ColorOf(colour);
  if (!c) return false;
  // The normalised text is what is held and kept, so "00FF80" is stored as "#00ff80". The result
  // tells whether the colour was valid, not whether the profile could be written.
  gDesktop = *c;
  WritePrivateProfileString(ProfileSection, kDesktopKey, c->c_str(), ProfileFileName);
  return true;
}

bool AlignToGrid() {
  LoadEnvironment();
  // LoadEnvironment leaves gAlign set on every path, so it can be dereferenced here.
  return *gAlign;
}

bool RenameInCode() {
  LoadEnvironment();
  return gRenameCode;
}

std::string DesignerCaption() { return std::string(kTitle) + (Running() ? " [run]" : " [design]"); }

HWND CreateDesignerWindow(void (*onExit)()) {
  // Set before the early return, so calling again with a window already made still replaces the
  // callback.
  gOnExit = onExit;
  if (gWindow != 0) return gWindow;
  if (!gRegistered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &DesignerProc;
    wc.lpszClassName = DesignerClassName;
    // A failed registration leaves the flag false, so the next call tries again.
    gRegistered = RegisterClass(&wc) != 0;
    if (!gRegistered) return 0;
  }
  // Messages sent during creation reach DesignerProc while gWindow is still 0.
  gWindow = CreateWindow(DesignerClassName, DesignerCaption().c_str(),
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, kLeft, kTop,
                         kWidth, kHeight, 0, BuildMenu(), 0, nullptr);
  RebuildWindowMenu();
  return gWindow;
}

HWND DesignerWindow() { return gWindow; }

void DestroyDesignerWindow() {
  // The window goes before its class, since a class with a window still open cannot be
  // unregistered.
  if (gWindow != 0) DestroyWindow(gWindow);
  gWindow = 0;
  if (gRegistered) UnregisterClass(DesignerClassName, 0);
  gRegistered = false;
  gOnExit = nullptr;
  gDesktop.reset();  // read again from the profile the next time
  // Also makes gRenameCode and the grid width be read again, as they load together with this one.
  gAlign.reset();
  designer::SetGridStep(designer::GridTwips);
}

bool ConfirmLeavingForms(HWND owner) {
  for (ControlRef form : designer::ChangedForms()) {
    std::string file = designer::FormFilePath(form);
    // Only the file's name is shown: "/work/demo/MAIN.FRM" becomes "MAIN.FRM", and a path without
    // a slash is shown whole.
    const std::size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    const std::string text = "Save changes to " + designer::PathOf(form) + " (" + file + ")?";
    switch (MessageBox(owner, text.c_str(), kTitle, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
      case IDYES:
        // Save also writes the changed modules, so after a Yes here the question about modules
        // below comes up only if some are still changed.
        if (!Save(owner, form)) return false;
        break;
      // Nothing is discarded at this point; the changes are lost when the caller goes on to reset
      // the designer.
      case IDNO: break;
      // Cancel ends the questions at once, but forms already saved by an earlier Yes stay saved.
      default: return false;
    }
  }
  // The modules are asked about together, in one question with their names joined by commas, as in
  // "A.BAS, B.BAS".
  const std::vector<ModuleChange> modules = ChangedModules();
  if (modules.empty()) return true;
  std::string names;
  for (const ModuleChange& m : modules) {
    const std::size_t slash = m.path.find_last_of('/');
    names += (names.empty() ? "" : ", ") + (slash == std::string::npos ? m.path : m.path.substr(slash + 1));
  }
  const std::string text = "Save changes to the modules " + names + "?";
  switch (MessageBox(owner, text.c_str(), kTitle, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: return SaveModules(owner);
    case IDNO: return true;
    default: return false;
  }
}
