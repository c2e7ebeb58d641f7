#include "app/designer_window.h"

#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/host_services.h"
#include "platform/filedlg.h"

namespace {

constexpr const char* kTitle = "Quilmark Designer";
constexpr char kProjectFilter[] =
    "Projects and Forms (*.MAK;*.VBP;*.FRM)\0*.mak;*.vbp;*.frm\0Forms (*.FRM)\0*.frm\0All Files (*.*)\0*.*\0";
// The strip across the top of the desktop: a caption and a menu bar.
constexpr int kLeft = 0, kTop = 0, kWidth = 640, kHeight = 38;

HWND gWindow = 0;
void (*gOnExit)() = nullptr;
bool gRegistered = false;
char gPath[260] = "";

bool Running() { return HostGetMode() == HostModeRunning; }

void UpdateCaption() {
  if (gWindow != 0) SetWindowText(gWindow, DesignerCaption().c_str());
}

void ShowProblem(HWND owner, const std::string& text) {
  MessageBox(owner, text.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The form a person means by "Save": the one most recently activated.
ControlRef CurrentForm() {
  const std::vector<ControlRef> forms = designer::Forms();
  return forms.empty() ? 0 : forms.front();
}

bool Save(HWND owner, ControlRef form) {
  const designer::Status st = designer::SaveForm(form);
  if (!st.ok) ShowProblem(owner, st.message);
  return st.ok;
}

void SaveAll(HWND owner) {
  for (ControlRef form : designer::ChangedForms()) {
    if (!Save(owner, form)) return;
  }
}

void OpenProject(HWND owner) {
  if (!ConfirmLeavingForms(owner)) return;
  OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kProjectFilter;
  ofn.lpstrFile = gPath;
  ofn.nMaxFile = sizeof gPath;
  ofn.lpstrTitle = "Open Project";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) return;
  designer::ResetDesigner();
  const designer::Status st = designer::OpenFiles({gPath});
  if (!st.ok) ShowProblem(owner, st.message);
  UpdateCaption();
}

void CloseProject(HWND owner) {
  if (!ConfirmLeavingForms(owner)) return;
  designer::ResetDesigner();
  UpdateCaption();
}

void SetRunning(bool running) {
  designer::SetRunMode(running);
  UpdateCaption();
}

void InitPopup(HMENU popup) {
  const bool forms = designer::FormCount() > 0;
  const bool changed = !designer::ChangedForms().empty();
  const UINT idle = Running() ? MF_GRAYED : MF_ENABLED;
  EnableMenuItem(popup, DesignerCmdOpen, MF_BYCOMMAND | idle);
  EnableMenuItem(popup, DesignerCmdSave, MF_BYCOMMAND | (forms ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, DesignerCmdSaveAll, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, DesignerCmdClose, MF_BYCOMMAND | (forms && !Running() ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(popup, DesignerCmdStart, MF_BYCOMMAND | (Running() || !forms ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(popup, DesignerCmdEnd, MF_BYCOMMAND | (Running() ? MF_ENABLED : MF_GRAYED));
}

LRESULT DesignerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      InitPopup(static_cast<HMENU>(wParam));
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case DesignerCmdOpen:
          OpenProject(hwnd);
          break;
        case DesignerCmdSave:
          if (const ControlRef form = CurrentForm(); form != 0) Save(hwnd, form);
          break;
        case DesignerCmdSaveAll:
          SaveAll(hwnd);
          break;
        case DesignerCmdClose:
          CloseProject(hwnd);
          break;
        case DesignerCmdStart:
          SetRunning(true);
          break;
        case DesignerCmdEnd:
          SetRunning(false);
          break;
        case DesignerCmdExit:
          if (gOnExit != nullptr) gOnExit();
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      // Leaving the designer is the session's quit, with its prompts.
      if (gOnExit != nullptr) gOnExit();
      return 0;
    case WM_DESTROY:
      if (hwnd == gWindow) gWindow = 0;
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

HMENU BuildMenu() {
  const HMENU bar = CreateMenu();
  const HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, DesignerCmdOpen, "&Open Project...");
  AppendMenu(file, MF_STRING, DesignerCmdSave, "&Save Form");
  AppendMenu(file, MF_STRING, DesignerCmdSaveAll, "Save A&ll");
  AppendMenu(file, MF_STRING, DesignerCmdClose, "&Close Project");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, DesignerCmdExit, "E&xit");
  const HMENU run = CreatePopupMenu();
  AppendMenu(run, MF_STRING, DesignerCmdStart, "&Start");
  AppendMenu(run, MF_STRING, DesignerCmdEnd, "&End");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(file), "&File");
  AppendMenu(bar, MF_POPUP, static_cast<UINT>(run), "&Run");
  return bar;
}

}  // namespace

std::string DesignerCaption() {
  return std::string(kTitle) + (Running() ? " [run]" : " [design]");
}

HWND CreateDesignerWindow(void (*onExit)()) {
  gOnExit = onExit;
  if (gWindow != 0) return gWindow;
  if (!gRegistered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &DesignerProc;
    wc.lpszClassName = DesignerClassName;
    gRegistered = RegisterClass(&wc) != 0;
    if (!gRegistered) return 0;
  }
  gWindow = CreateWindow(DesignerClassName, DesignerCaption().c_str(),
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, kLeft, kTop, kWidth,
                         kHeight, 0, BuildMenu(), 0, nullptr);
  return gWindow;
}

HWND DesignerWindow() { return gWindow; }

void DestroyDesignerWindow() {
  if (gWindow != 0) DestroyWindow(gWindow);
  gWindow = 0;
  if (gRegistered) UnregisterClass(DesignerClassName, 0);
  gRegistered = false;
  gOnExit = nullptr;
}

bool ConfirmLeavingForms(HWND owner) {
  for (ControlRef form : designer::ChangedForms()) {
    std::string file = designer::FormFilePath(form);
    const std::size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    const std::string text = "Save changes to " + designer::PathOf(form) + " (" + file + ")?";
    switch (MessageBox(owner, text.c_str(), kTitle, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
      case IDYES:
        if (!Save(owner, form)) return false;
        break;
      case IDNO:
        break;
      default:
        return false;
    }
  }
  return true;
}
