/*
 * Registers the menu and the dialogs; the icon is looked up through FindIconResource instead.
 */
#include "resources/resources.h"

void RegisterResources() {
  RegisterMenuResources();
  RegisterEditorDialogResources();
  RegisterInputBoxDialogResource();
}
