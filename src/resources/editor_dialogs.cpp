// STUB: replaced by the editor work.
#include "resources/resources.h"
void RegisterEditorDialogResources() {}
