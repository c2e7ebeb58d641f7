// STUB: replaced by the editor work.
#include "host/lifecycle.h"
HINSTANCE LibraryInstance = 0;
int LibMain(HINSTANCE, WORD, WORD, const char*) { return 0; }
int VBINITCC(WORD, BOOL) { return 1; }
void VBTERMCC() {}
int WEP(int) { return 1; }
void RegisterExports() {}
