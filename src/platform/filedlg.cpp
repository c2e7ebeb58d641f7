// The Open and Save dialogs.
//
// Both go the same way: a name is chosen (by the responder when no front end
// is attached, else in the dialog a person sees), made a full path, given the
// default extension when it has none, and checked against the flags; a check
// that the user answers No sends him back to the dialog, which for the
// responder means the dialog is cancelled. Only an accepted name is written to
// the caller's buffers, and only when it fits whole: a path is never cut short.
//
// The dialog a person sees is the era's common one: the File Name field, the
// files of the current folder that match the filter, the Directories list (the
// folder, its parents and its subfolders), the Drives list (here the root and
// the user's home folder), the List Files of Type list and OK and Cancel. It
// lists and opens only what a typed path reaches: names resolve as they always
// did, against the folder the dialog shows, and pass the same checks.
#include "platform/filedlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/listbox.h"
#include "platform/modal.h"
#include "platform/responder.h"

namespace {

namespace fs = std::filesystem;

enum class FileDialogKind { Open, Save };

constexpr int FileNameFieldId = 1152;
constexpr int FileListId = 1120;
constexpr int DirectoryListId = 1121;
constexpr int FolderTextId = 1088;
constexpr int FileTypeListId = 1089;  // shows the selected filter's description
constexpr int DriveListId = 1137;

struct FilterPair {
  std::string description;
  std::string pattern;
};

struct FileDialogRun {
  OPENFILENAME* ofn = nullptr;
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string chosenPath;  // the accepted full path
  std::string filterText;  // the selected filter pair, as the dialog shows it
  // The dialog a person sees: its filters, the folder it shows and the pattern
  // its file list matches; the folders behind the Directories and Drives rows.
  std::vector<FilterPair> filters;
  std::string folder;
  std::string pattern;
  std::vector<std::string> directoryRows;
  std::vector<std::string> driveRows;
};

std::string InitialText(const OPENFILENAME& ofn) {
  if (ofn.lpstrFile == nullptr || ofn.nMaxFile == 0) return std::string();
  std::string text;
  for (DWORD i = 0; i < ofn.nMaxFile && ofn.lpstrFile[i] != '\0'; ++i) text += ofn.lpstrFile[i];
  return text;
}

// The filter's pairs: texts ended by a zero, the list ended by an empty text.
// The scan stops after a generous length, so a list without its end cannot run away.
std::vector<FilterPair> ParseFilter(const char* filter) {
  std::vector<FilterPair> pairs;
  if (filter == nullptr) return pairs;
  constexpr std::size_t MaxFilterLength = 65536;
  std::size_t at = 0;
  auto next = [&](std::string* out) {
    out->clear();
    while (at < MaxFilterLength && filter[at] != '\0') *out += filter[at++];
    if (at < MaxFilterLength) ++at;
    return !out->empty();
  };
  FilterPair pair;
  while (at < MaxFilterLength && next(&pair.description)) {
    next(&pair.pattern);
    pairs.push_back(pair);
  }
  return pairs;
}

std::string NamePart(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a relative name is taken in: the initial folder, else the initial
// file's, else the process's own.
fs::path StartFolder(const OPENFILENAME& ofn) {
  std::string initial = InitialText(ofn);
  if (ofn.lpstrInitialDir != nullptr && *ofn.lpstrInitialDir != '\0') return fs::path(ofn.lpstrInitialDir);
  if (initial.find('/') != std::string::npos) return fs::path(initial).parent_path();
  std::error_code ec;
  return fs::current_path(ec);
}

// The chosen name as a full path with the default extension where it has none.
std::optional<std::string> ResolveName(const OPENFILENAME& ofn, std::string name, const fs::path& base) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;  // a pattern, not a file
  fs::path path(name);
  if (path.is_relative()) path = base / path;
  std::string full = path.lexically_normal().string();
  std::string file = NamePart(full);
  if (file.empty() || file == "." || file == "..") return std::nullopt;
  if (file.find('.') == std::string::npos && ofn.lpstrDefExt != nullptr && *ofn.lpstrDefExt != '\0') {
    full += '.';
    full += ofn.lpstrDefExt;
  }
  return full;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The checks the flags ask for, with their prompts. True: the name is accepted.
bool AcceptName(const FileDialogRun& run, const std::string& path) {
  const OPENFILENAME& ofn = *run.ofn;
  if (IsDirectory(path)) return false;
  const char* caption = run.title.c_str();
  if ((ofn.Flags & OFN_PATHMUSTEXIST) != 0) {
    std::string dir = fs::path(path).parent_path().string();
    if (!dir.empty() && !IsDirectory(dir)) {
      std::string text = path + "\nPath does not exist.\nPlease verify the correct path was given.";
      MessageBox(ofn.hwndOwner, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  bool exists = Exists(path);
  if (run.kind == FileDialogKind::Open && !exists) {
    if ((ofn.Flags & OFN_FILEMUSTEXIST) != 0) {
      std::string text = path + "\nFile not found.\nPlease verify the correct file name was given.";
      MessageBox(ofn.hwndOwner, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if ((ofn.Flags & OFN_CREATEPROMPT) != 0) {
      std::string text = path + " does not exist. Create the file?";
      return MessageBox(ofn.hwndOwner, text.c_str(), caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
  }
  if (run.kind == FileDialogKind::Save && exists && (ofn.Flags & OFN_OVERWRITEPROMPT) != 0) {
    std::string text = path + " already exists. Replace it?";
    return MessageBox(ofn.hwndOwner, text.c_str(), caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  return true;
}

// Copies the accepted path and its title out; false, with nothing written, when either does not fit.
bool FillResult(OPENFILENAME* ofn, const std::string& path) {
  std::string title = NamePart(path);
  if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) return false;
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0 && title.size() + 1 > ofn->nMaxFileTitle)
    return false;
  for (std::size_t i = 0; i < path.size(); ++i) ofn->lpstrFile[i] = path[i];
  ofn->lpstrFile[path.size()] = '\0';
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    for (std::size_t i = 0; i < title.size(); ++i) ofn->lpstrFileTitle[i] = title[i];
    ofn->lpstrFileTitle[title.size()] = '\0';
  }
  std::size_t offset = path.size() - title.size();
  ofn->nFileOffset = static_cast<WORD>(offset);
  // The extension's offset; a name without one points at the closing zero, one ending in "." gives 0.
  std::size_t dot = title.find_last_of('.');
  if (dot == std::string::npos) {
    ofn->nFileExtension = static_cast<WORD>(path.size());
  } else if (dot + 1 == title.size()) {
    ofn->nFileExtension = 0;
  } else {
    ofn->nFileExtension = static_cast<WORD>(offset + dot + 1);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The dialog a person sees.

// A folder's path as the dialog shows it: whole, without a closing slash (but for the root).
std::string FolderText(const fs::path& folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? std::string("/") : text;
}

// Whether a name matches one pattern of * and ?, ignoring case as the era's file names did.
bool MatchesOne(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;  // every name, with a dot or without
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || common::AsciiLower(pattern[p]) == common::AsciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A filter may hold several patterns parted by semicolons.
bool Matches(std::string_view patterns, std::string_view name) {
  std::size_t at = 0;
  while (at <= patterns.size()) {
    std::size_t end = patterns.find(';', at);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view one = patterns.substr(at, end - at);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty() && MatchesOne(one, name)) return true;
    at = end + 1;
  }
  return false;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return common::CompareCodePageNoCase(a, b) < 0;
}

// The folder's entries that a person is shown: hidden ones (a leading dot) are left out.
void ReadFolder(const std::string& folder, const std::string& pattern, std::vector<std::string>* files,
                std::vector<std::string>* folders) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code statusError;
    const fs::file_status status = it->status(statusError);  // a link counts as what it leads to
    if (statusError) continue;
    if (fs::is_directory(status)) {
      folders->push_back(name);
    } else if (Matches(pattern, name)) {
      files->push_back(name);
    }
  }
  std::sort(files->begin(), files->end(), LessIgnoringCase);
  std::sort(folders->begin(), folders->end(), LessIgnoringCase);
}

// The Drives list: the root, and the user's home folder where he has one.
std::vector<std::string> DriveFolders() {
  std::vector<std::string> drives{"/"};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    std::string text = FolderText(home);
    if (text != "/") drives.push_back(text);
  }
  return drives;
}

bool IsWithinFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// Fills the lists from the dialog's folder and pattern.
void FillLists(HWND dialog, FileDialogRun* run) {
  SetDlgItemText(dialog, FolderTextId, run->folder.c_str());
  std::vector<std::string> files, folders;
  ReadFolder(run->folder, run->pattern, &files, &folders);

  SendDlgItemMessage(dialog, FileListId, LB_RESETCONTENT, 0, 0);
  for (const std::string& f : files)
    SendDlgItemMessage(dialog, FileListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));

  // The folder's parents from the root down, then its subfolders, each indented one step further.
  run->directoryRows.clear();
  SendDlgItemMessage(dialog, DirectoryListId, LB_RESETCONTENT, 0, 0);
  auto addRow = [&](const std::string& text, std::size_t depth, const std::string& path) {
    std::string row(depth * 2, ' ');
    row += text;
    SendDlgItemMessage(dialog, DirectoryListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    run->directoryRows.push_back(path);
  };
  fs::path walked("/");
  addRow("/", 0, "/");
  std::size_t depth = 0;
  for (const fs::path& part : fs::path(run->folder).relative_path()) {
    if (part.empty()) continue;
    walked /= part;
    addRow(part.string(), ++depth, walked.string());
  }
  const int current = static_cast<int>(run->directoryRows.size()) - 1;
  for (const std::string& f : folders) addRow(f, depth + 1, (fs::path(run->folder) / f).string());
  SendDlgItemMessage(dialog, DirectoryListId, LB_SETCURSEL, static_cast<WPARAM>(current), 0);

  int drive = 0;
  for (std::size_t i = 0; i < run->driveRows.size(); ++i)
    if (IsWithinFolder(run->folder, run->driveRows[i])) drive = static_cast<int>(i);
  SendDlgItemMessage(dialog, DriveListId, CB_SETCURSEL, static_cast<WPARAM>(drive), 0);
}

void ShowInField(HWND dialog, const std::string& text) {
  SetDlgItemText(dialog, FileNameFieldId, text.c_str());
  SendDlgItemMessage(dialog, FileNameFieldId, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// Shows another folder; the field shows the pattern again, as after every move.
void EnterFolder(HWND dialog, FileDialogRun* run, const std::string& folder) {
  run->folder = FolderText(folder);
  FillLists(dialog, run);
  ShowInField(dialog, run->pattern);
}

void EnterDirectoryRow(HWND dialog, FileDialogRun* run) {
  const LRESULT row = SendDlgItemMessage(dialog, DirectoryListId, LB_GETCURSEL, 0, 0);
  if (row < 0 || static_cast<std::size_t>(row) >= run->directoryRows.size()) return;
  EnterFolder(dialog, run, run->directoryRows[static_cast<std::size_t>(row)]);
}

std::string ListText(HWND dialog, int id, UINT lengthMessage, UINT textMessage, LRESULT row) {
  const LRESULT length = SendDlgItemMessage(dialog, id, lengthMessage, static_cast<WPARAM>(row), 0);
  if (length < 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, id, textMessage, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// OK, or Enter: a pattern filters the list (and may name a folder first), a
// folder is entered, and a file's name is checked and, accepted, chosen.
void OnOk(HWND dialog, FileDialogRun* run) {
  const HWND focus = GetFocus();
  if (focus == GetDlgItem(dialog, DirectoryListId)) {
    EnterDirectoryRow(dialog, run);
    return;
  }
  for (int id : {FileTypeListId, DriveListId}) {
    if (focus == GetDlgItem(dialog, id) && SendMessage(focus, CB_GETDROPPEDSTATE, 0, 0) != FALSE) {
      SendMessage(focus, CB_SHOWDROPDOWN, FALSE, 0);
      return;
    }
  }
  const HWND field = GetDlgItem(dialog, FileNameFieldId);
  const std::string typed = GetWindowTextString(field);
  if (typed.empty()) return;
  if (typed.find_first_of("*?") != std::string::npos) {
    const std::size_t slash = typed.find_last_of('/');
    std::string folder = run->folder;
    if (slash != std::string::npos) {
      fs::path named(typed.substr(0, slash + 1));
      folder = (named.is_relative() ? fs::path(run->folder) / named : named).string();
      if (!IsDirectory(folder)) {
        std::string text = typed + "\nPath does not exist.\nPlease verify the correct path was given.";
        MessageBox(dialog, text.c_str(), run->title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(field);
        return;
      }
    }
    run->pattern = slash == std::string::npos ? typed : typed.substr(slash + 1);
    EnterFolder(dialog, run, folder);
    return;
  }
  fs::path named(typed);
  const fs::path asFolder = named.is_relative() ? fs::path(run->folder) / named : named;
  if (IsDirectory(asFolder.string())) {
    EnterFolder(dialog, run, asFolder.string());
    return;
  }
  std::optional<std::string> path = ResolveName(*run->ofn, typed, run->folder);
  if (path && AcceptName(*run, *path)) {
    run->chosenPath = *path;
    EndDialog(dialog, IDOK);
  } else if (IsWindow(field)) {
    SetFocus(field);
  }
}

void OnInitDialog(HWND dialog, FileDialogRun* run) {
  SetWindowText(dialog, run->title.c_str());
  const std::string initial = InitialText(*run->ofn);
  DWORD limit = run->ofn->nMaxFile > 1 ? run->ofn->nMaxFile - 1 : 1;
  SendDlgItemMessage(dialog, FileNameFieldId, EM_LIMITTEXT, limit < 0xFFFF ? limit : 0xFFFF, 0);
  for (const FilterPair& f : run->filters)
    SendDlgItemMessage(dialog, FileTypeListId, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(f.description.c_str()));
  const DWORD index = run->ofn->nFilterIndex;
  if (index >= 1 && index <= run->filters.size())
    SendDlgItemMessage(dialog, FileTypeListId, CB_SETCURSEL, index - 1, 0);
  run->driveRows = DriveFolders();
  for (const std::string& d : run->driveRows)
    SendDlgItemMessage(dialog, DriveListId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
  FillLists(dialog, run);
  // The initial name shows as its title where it lies in the folder shown, else as it was given.
  std::string shown = initial;
  if (initial.find('/') != std::string::npos && FolderText(fs::path(initial).parent_path()) == run->folder)
    shown = NamePart(initial);
  SetDlgItemText(dialog, FileNameFieldId, (shown.empty() ? run->pattern : shown).c_str());
}

void OnCommand(HWND dialog, FileDialogRun* run, int id, WORD code) {
  switch (id) {
    case IDOK: OnOk(dialog, run); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case FileListId: {
      if (code != LBN_SELCHANGE && code != LBN_DBLCLK) break;
      const LRESULT row = SendDlgItemMessage(dialog, FileListId, LB_GETCURSEL, 0, 0);
      if (row < 0) break;
      SetDlgItemText(dialog, FileNameFieldId,
                     ListText(dialog, FileListId, LB_GETTEXTLEN, LB_GETTEXT, row).c_str());
      if (code == LBN_DBLCLK) {
        SetFocus(GetDlgItem(dialog, FileNameFieldId));
        OnOk(dialog, run);
      }
      break;
    }
    case DirectoryListId:
      if (code == LBN_DBLCLK) EnterDirectoryRow(dialog, run);
      break;
    case FileTypeListId: {
      if (code != CBN_SELCHANGE) break;
      const LRESULT row = SendDlgItemMessage(dialog, FileTypeListId, CB_GETCURSEL, 0, 0);
      if (row < 0 || static_cast<std::size_t>(row) >= run->filters.size()) break;
      run->pattern = run->filters[static_cast<std::size_t>(row)].pattern;
      run->filterText = run->filters[static_cast<std::size_t>(row)].description;
      FillLists(dialog, run);
      SetDlgItemText(dialog, FileNameFieldId, run->pattern.c_str());
      break;
    }
    case DriveListId: {
      if (code != CBN_SELCHANGE) break;
      const LRESULT row = SendDlgItemMessage(dialog, DriveListId, CB_GETCURSEL, 0, 0);
      if (row >= 0 && static_cast<std::size_t>(row) < run->driveRows.size())
        EnterFolder(dialog, run, run->driveRows[static_cast<std::size_t>(row)]);
      break;
    }
    default: break;
  }
}

// The procedure of the dialog shown to a front end.
BOOL FileNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowUserData(dialog, lParam);
      OnInitDialog(dialog, reinterpret_cast<FileDialogRun*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      auto* run = reinterpret_cast<FileDialogRun*>(GetWindowUserData(dialog));
      if (run == nullptr) return FALSE;
      OnCommand(dialog, run, LOWORD(wParam), CommandNotification(lParam));
      return TRUE;
    }
    default: return FALSE;
  }
}

DialogTemplate FileNameDialogTemplate(FileDialogKind kind) {
  constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
  constexpr DWORD List = Child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
  constexpr DWORD Combo = Child | WS_BORDER | WS_TABSTOP | CBS_DROPDOWNLIST;
  DialogTemplate t;
  t.name = kind == FileDialogKind::Open ? "FILEOPEN" : "FILESAVE";
  t.cx = 264;
  t.cy = 150;  // room below the two lists of types and drives for them to open into
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.items = {
      {-1, "static", "File &Name:", 6, 6, 90, 9, Child | SS_LEFT},
      {FileNameFieldId, "edit", "", 6, 16, 90, 12, Child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {FileListId, "listbox", "", 6, 32, 90, 68, List | LBS_SORT},
      {-1, "static", "&Directories:", 110, 6, 92, 9, Child | SS_LEFT},
      {FolderTextId, "static", "", 110, 18, 92, 9, Child | SS_LEFT},
      {DirectoryListId, "listbox", "", 110, 32, 92, 68, List},
      {-1, "static", "List Files of &Type:", 6, 104, 90, 9, Child | SS_LEFT},
      {FileTypeListId, "combobox", "", 6, 114, 90, 12, Combo},
      {-1, "static", "Dri&ves:", 110, 104, 92, 9, Child | SS_LEFT},
      {DriveListId, "combobox", "", 110, 114, 92, 12, Combo},
      {IDOK, "button", "OK", 208, 6, 50, 14, Child | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, "button", "Cancel", 208, 24, 50, 14, Child | WS_TABSTOP | BS_PUSHBUTTON},
  };
  return t;
}

BOOL RunFileDialog(OPENFILENAME* ofn, FileDialogKind kind) {
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return FALSE;
  FileDialogRun run;
  run.ofn = ofn;
  run.kind = kind;
  run.title =
      ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : (kind == FileDialogKind::Open ? "Open" : "Save As");

  Event event;
  event.name = "filedialog";
  event.Add("kind", kind == FileDialogKind::Open ? "open" : "save").Add("title", run.title);
  event.Add("initial", InitialText(*ofn));
  run.filters = ParseFilter(ofn->lpstrFilter);
  run.pattern = "*.*";
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= run.filters.size()) {
    const FilterPair& selected = run.filters[ofn->nFilterIndex - 1];
    event.Add("filter", selected.pattern);
    run.filterText = selected.description;
    run.pattern = selected.pattern;
  }

  bool accepted = false;
  if (ResponderHasFrontEnd()) {
    run.folder = FolderText(StartFolder(*ofn));
    DialogTemplate tmpl = FileNameDialogTemplate(kind);
    tmpl.caption = run.title;
    int result = DialogBoxIndirectParam(ofn->hInstance, tmpl, ofn->hwndOwner, FileNameDialogProc,
                                        reinterpret_cast<LPARAM>(&run));
    accepted = result == IDOK && !run.chosenPath.empty();
  } else {
    // Nobody can see a dialog: the run has no window, and the stand-in user gives the name.
    ModalRun modal;
    modal.kind = ModalKind::FileDialog;
    RunModal(modal);
    if (modal.result == IDOK && modal.hasTyped) {
      event.Add("typed", modal.typed);
      std::optional<std::string> path = ResolveName(*ofn, modal.typed, StartFolder(*ofn));
      if (path && AcceptName(run, *path)) {
        run.chosenPath = *path;
        accepted = true;
      }
    }
  }

  if (accepted && !FillResult(ofn, run.chosenPath)) {
    event.Add("path", run.chosenPath).Add("error", "buffer too small");
    RecordEvent(std::move(event));
    return FALSE;
  }
  if (accepted) {
    event.Add("path", run.chosenPath);
  } else {
    event.Add("cancelled", true);
  }
  RecordEvent(std::move(event));
  return accepted ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, FileDialogKind::Open); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, FileDialogKind::Save); }
