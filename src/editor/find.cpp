// Find and Replace in the script: the search itself, the two dialogs, and Find
// Next. The search starts at the caret (the end of the selection), goes to the
// end of the text and wraps to its start, as the era's editors searched; a match
// is selected in the edit control. No shortcut key reaches these commands: the
// keyboard hook gives the Ctrl keys and F3 no meaning, so they come through the
// Edit menu and its access keys only.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "editor/editor.h"
#include "script/state.h"

FindSettings FindState;

namespace {

// The text matches `what` at `at`: byte for byte, or with Match Case off,
// letter for letter in the code page texts are shown in.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view what, bool matchCase, int codePage) {
  if (text.size() - at < what.size()) return false;
  const std::string_view here = text.substr(at, what.size());
  return matchCase ? here == what : common::EqualsCodePageNoCase(here, what, codePage);
}

// The first match at or after `from` up to `end` that starts a character (never
// inside a double-byte character, whose trail byte may look like a letter).
std::optional<std::size_t> FirstMatch(std::string_view text, std::string_view what, std::size_t from,
                                      std::size_t end, bool matchCase, int codePage) {
  for (std::size_t i = 0; i < text.size() && i < end;) {
    if (i >= from && MatchesAt(text, i, what, matchCase, codePage)) return i;
    i += common::CharLengthAt(text, i, codePage);
  }
  return std::nullopt;
}

std::string EditText() { return EditControl != 0 ? GetWindowTextString(EditControl) : std::string(); }

std::pair<std::size_t, std::size_t> EditSelection() {
  const auto sel = static_cast<DWORD>(SendMessage(EditControl, EM_GETSEL, 0, 0));
  const std::size_t a = LOWORD(sel), b = HIWORD(sel);
  return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
}

void SelectInEdit(std::size_t from, std::size_t to) {
  SendMessage(EditControl, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(from), static_cast<WORD>(to)));
}

void ShowNotFound() {
  const std::string message = std::string(CannotFindPrefix) + FindState.what + "\"";
  MessageBox(0, message.c_str(), ApplicationTitle, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

// The dialog's fields into FindState.
void TakeFields(HWND dialog, bool withReplacement) {
  GetDlgItemText(dialog, FindWhatFieldId, FindState.what, static_cast<int>(sizeof FindState.what));
  if (withReplacement)
    GetDlgItemText(dialog, ReplaceWithFieldId, FindState.with, static_cast<int>(sizeof FindState.with));
  FindState.matchCase = IsDlgButtonChecked(dialog, MatchCaseBoxId) == BST_CHECKED;
}

void InitFields(HWND dialog, bool withReplacement) {
  SendDlgItemMessage(dialog, FindWhatFieldId, EM_LIMITTEXT, FindFieldLimit, 0);
  SetDlgItemText(dialog, FindWhatFieldId, FindState.what);
  if (withReplacement) {
    SendDlgItemMessage(dialog, ReplaceWithFieldId, EM_LIMITTEXT, FindFieldLimit, 0);
    SetDlgItemText(dialog, ReplaceWithFieldId, FindState.with);
  }
  CheckDlgButton(dialog, MatchCaseBoxId, FindState.matchCase ? BST_CHECKED : BST_UNCHECKED);
  SetFocus(GetDlgItem(dialog, FindWhatFieldId));
  SendDlgItemMessage(dialog, FindWhatFieldId, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

// The selection holds the text looked for (as Match Case compares).
bool SelectionIsAMatch() {
  const std::string text = EditText();
  const auto [from, to] = EditSelection();
  const std::string_view what = FindState.what;
  return to <= text.size() && to - from == what.size() &&
         MatchesAt(text, from, what, FindState.matchCase, common::DisplayCodePage());
}

// Replaces every match in the text in one edit, so that one Undo takes it back.
int ReplaceEveryMatch() {
  const std::string text = EditText();
  const std::string_view what = FindState.what;
  if (what.empty()) return 0;
  const int codePage = common::DisplayCodePage();
  std::string result;
  int count = 0;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (MatchesAt(text, i, what, FindState.matchCase, codePage)) {
      result.append(text, copied, i - copied);
      result += FindState.with;
      i += what.size();
      copied = i;
      ++count;
      continue;
    }
    i += common::CharLengthAt(text, i, codePage);
  }
  if (count == 0) return 0;
  result.append(text, copied, std::string::npos);
  if (result.size() >= static_cast<std::size_t>(ScriptTextLimit)) {
    MessageBox(0, EditOutOfSpaceMessage, ApplicationTitle, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return -1;
  }
  SendMessage(EditControl, EM_SETSEL, 0, MAKELPARAM(0, 32767));
  SendMessage(EditControl, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(result.c_str()));
  SelectInEdit(0, 0);
  return count;
}

BOOL FindDialogCommand(HWND dialog, WORD id, bool withReplacement) {
  switch (id) {
    case IDOK:  // Find Next
      TakeFields(dialog, withReplacement);
      if (FindState.what[0] != '\0') (void)FindNextMatch();
      return TRUE;
    case ReplaceButtonId:
      TakeFields(dialog, true);
      if (FindState.what[0] == '\0') return TRUE;
      if (SelectionIsAMatch())
        SendMessage(EditControl, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(FindState.with));
      (void)FindNextMatch();
      return TRUE;
    case ReplaceAllButtonId:
      TakeFields(dialog, true);
      if (FindState.what[0] != '\0' && ReplaceEveryMatch() == 0) ShowNotFound();
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<std::size_t> FindFrom(std::string_view text, std::string_view what, std::size_t from,
                                    bool matchCase, int codePage) {
  if (what.empty() || what.size() > text.size()) return std::nullopt;
  if (from > text.size()) from = text.size();
  if (auto at = FirstMatch(text, what, from, text.size(), matchCase, codePage)) return at;
  return FirstMatch(text, what, 0, from, matchCase, codePage);  // wrapped round from the start
}

bool FindNextMatch() {
  if (EditControl == 0 || FindState.what[0] == '\0') return false;
  const std::string text = EditText();
  const auto [from, to] = EditSelection();
  // From the end of the selection, so that Find Next passes the match it selected.
  const auto at = FindFrom(text, FindState.what, to, FindState.matchCase, common::DisplayCodePage());
  if (!at) {
    ShowNotFound();
    return false;
  }
  (void)from;
  SelectInEdit(*at, *at + std::strlen(FindState.what));
  return true;
}

BOOL FINDWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitFields(dialog, false); return FALSE;
    case WM_COMMAND: return FindDialogCommand(dialog, LOWORD(wParam), false);
    default: return FALSE;
  }
}

BOOL REPLACEWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitFields(dialog, true); return FALSE;
    case WM_COMMAND: return FindDialogCommand(dialog, LOWORD(wParam), true);
    default: return FALSE;
  }
}
