// The InputBox dialog, resource 106: a prompt, an edit field and an OK button.
// Its caption, prompt and field text are filled in by INPUTBOXWNDPROC.
#include "platform/dialog.h"
#include "resources/resources.h"

namespace {

constexpr int InputBoxResourceId = 106;

DialogTemplate InputBoxTemplate() {
  DialogTemplate t;
  t.resourceId = InputBoxResourceId;
  t.x = 0;
  t.y = 0;
  t.cx = 185;
  t.cy = 58;
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.caption = "";
  t.fontName = "MS Sans Serif";
  t.fontPoints = 8;
  t.items = {
      {1, "button", "OK", 129, 6, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {1001, "static", "", 6, 7, 114, 11, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
      {1002, "edit", "", 5, 40, 174, 13, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
  };
  return t;
}

}  // namespace

void RegisterInputBoxDialogResource() { RegisterDialogResource(InputBoxTemplate()); }
