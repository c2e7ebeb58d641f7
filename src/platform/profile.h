// Private profile (INI) files: sections and keys without regard to case, other content kept.
#pragma once

#include <string>

#include "platform/platform.h"

// A file named without a directory lies in the profile directory: the value of
// QUILMARK_CONFIG_DIR if set, else $XDG_CONFIG_HOME/quilmark/, else ~/.config/quilmark/.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* fileName);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
std::string ProfilePath(const char* fileName);
// Overrides the profile directory (tests, the batch runner); empty restores the default.
void SetProfileDirectory(const std::string& dir);
// While set, writes are dropped (the batch runner leaves the user's settings alone).
void SetProfileReadOnly(bool readOnly);
bool ProfileIsReadOnly();
