// The text of a changed script that could not be saved when the add-in was
// unloaded: kept in a recovery file beside quilmark.ini, and offered back the
// next time the editor starts.
#pragma once

#include <ctime>
#include <string>

// Recovery files are named recovered-YYYYMMDD-HHMMSS.qmk by the local time of
// the unload; a second one in the same second gets -2, -3, ... before ".qmk".
inline constexpr const char* RecoveryFilePrefix = "recovered-";
// A recovery file the user chose not to open is kept under this prefix instead,
// so it is not offered again but can still be opened with Open.
inline constexpr const char* DeclinedFilePrefix = "declined-";

inline constexpr const char* RecoveryKeptMessage =
    "Changes made in %s were not saved. They were kept in %s, which Quilmark offers to open the next time it "
    "starts.";
inline constexpr const char* RecoveryLostMessage =
    "Changes made in %s were not saved and could not be kept in %s: %s";
inline constexpr const char* RecoveryOfferMessage =
    "A script that was not saved when Quilmark last ended was kept in %s. Open it?";

// The folder of quilmark.ini, where recovery files lie.
std::string RecoveryDirectory();
// recovered-YYYYMMDD-HHMMSS.qmk for a local time.
std::string RecoveryFileName(const std::tm& localTime);
// The full path of the newest recovery file in `dir`, "" when there is none.
// Names that do not follow the pattern are not recovery files.
std::string NewestRecoveryFile(const std::string& dir);

// At unload, after Yes did not save the changed script: writes the edit
// control's text to a new recovery file and tells where. Does nothing while the
// profile is read-only (a batch run leaves the user's settings folder alone).
void KeepUnsavedScript();

// At start-up, once the editor exists: offers the newest recovery file. Yes
// loads it as a changed, untitled script and removes the file; No renames it to
// declined-... beside it. Nothing is offered while the profile is read-only.
void OfferRecoveredScript();
