// Start-up and shutdown of the add-in, and its exports.
#pragma once

#include "host/library.h"
#include "platform/hook.h"
#include "platform/platform.h"

// The library's initialisation entry: registers the editor's class and creates
// the editor window. Returns 1 on success, 0 when the class cannot be registered.
int LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, const char* commandLine);
int VBINITCC(WORD hostVersion, BOOL runtime);
void VBTERMCC();
int WEP(int exitType);
// Registers every export by name for GetProcAddress.
void RegisterExports();
// Forgets the library's start-up (instance, windows, hook), for tests and front
// ends that reset the platform and load the add-in again.
void ResetLibraryState();
