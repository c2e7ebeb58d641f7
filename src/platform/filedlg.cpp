// The Open and Save dialogs.
//
// Both go the same way: a name is chosen (by the responder when no front end
// is attached, else typed into a small dialog of a file-name field with OK and
// Cancel), made a full path, given the default extension when it has none,
// and checked against the flags; a check that the user answers No sends him
// back to the dialog, which for the responder means the dialog is cancelled.
// Only an accepted name is written to the caller's buffers, and only when it
// fits whole: a path is never cut short.
#include "platform/filedlg.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/modal.h"
#include "platform/responder.h"

namespace {

namespace fs = std::filesystem;

enum class FileDialogKind { Open, Save };

constexpr int FileNameFieldId = 1152;
constexpr int FileTypeTextId = 1089;

struct FileDialogRun {
  OPENFILENAME* ofn = nullptr;
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string chosenPath;  // the accepted full path
  std::string filterText;  // the selected filter pair, as the dialog shows it
};

std::string InitialText(const OPENFILENAME& ofn) {
  if (ofn.lpstrFile == nullptr || ofn.nMaxFile == 0) return std::string();
  std::string text;
  for (DWORD i = 0; i < ofn.nMaxFile && ofn.lpstrFile[i] != '\0'; ++i) text += ofn.lpstrFile[i];
  return text;
}

struct FilterPair {
  std::string description;
  std::string pattern;
};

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

// The chosen name as a full path with the default extension where it has none.
std::optional<std::string> ResolveName(const OPENFILENAME& ofn, std::string name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;  // a pattern, not a file
  fs::path path(name);
  if (path.is_relative()) {
    std::error_code ec;
    fs::path base;
    std::string initial = InitialText(ofn);
    if (ofn.lpstrInitialDir != nullptr && *ofn.lpstrInitialDir != '\0') {
      base = ofn.lpstrInitialDir;
    } else if (initial.find('/') != std::string::npos) {
      base = fs::path(initial).parent_path();
    } else {
      base = fs::current_path(ec);
    }
    path = base / path;
  }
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

// The procedure of the file-name dialog shown to a front end.
BOOL FileNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowUserData(dialog, lParam);
      auto* run = reinterpret_cast<FileDialogRun*>(lParam);
      SetWindowText(dialog, run->title.c_str());
      std::string initial = InitialText(*run->ofn);
      SetDlgItemText(dialog, FileNameFieldId, initial.c_str());
      SetDlgItemText(dialog, FileTypeTextId, run->filterText.c_str());
      DWORD limit = run->ofn->nMaxFile > 1 ? run->ofn->nMaxFile - 1 : 1;
      SendDlgItemMessage(dialog, FileNameFieldId, EM_LIMITTEXT, limit < 0xFFFF ? limit : 0xFFFF, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* run = reinterpret_cast<FileDialogRun*>(GetWindowUserData(dialog));
      if (run == nullptr) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        std::optional<std::string> path =
            ResolveName(*run->ofn, GetWindowTextString(GetDlgItem(dialog, FileNameFieldId)));
        if (path && AcceptName(*run, *path)) {
          run->chosenPath = *path;
          EndDialog(dialog, IDOK);
        } else {
          SetFocus(GetDlgItem(dialog, FileNameFieldId));
        }
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

DialogTemplate FileNameDialogTemplate(FileDialogKind kind) {
  constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
  DialogTemplate t;
  t.name = kind == FileDialogKind::Open ? "FILEOPEN" : "FILESAVE";
  t.cx = 220;
  t.cy = 58;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.items = {
      {-1, "static", "File &Name:", 6, 6, 150, 8, Child | SS_LEFT},
      {FileNameFieldId, "edit", "", 6, 17, 208, 12, Child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {FileTypeTextId, "static", "", 6, 34, 96, 16, Child | SS_LEFT},
      {IDOK, "button", "OK", 108, 38, 50, 14, Child | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, "button", "Cancel", 164, 38, 50, 14, Child | WS_TABSTOP | BS_PUSHBUTTON},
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
  std::vector<FilterPair> filters = ParseFilter(ofn->lpstrFilter);
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= filters.size()) {
    const FilterPair& selected = filters[ofn->nFilterIndex - 1];
    event.Add("filter", selected.pattern);
    run.filterText = selected.description;
  }

  bool accepted = false;
  if (ResponderHasFrontEnd()) {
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
      std::optional<std::string> path = ResolveName(*ofn, modal.typed);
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
