// STUB: replaced by the built-ins work.
#include "resources/resources.h"
void RegisterInputBoxDialogResource() {}
