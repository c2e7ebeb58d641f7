// The forms designer that hosts the add-in: open forms, their controls, models
// and properties, the selection and the run mode, and real form files on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "hostapi/services.h"

namespace designer {

// The outcome of loading or saving: ok, or a message naming the file, the line and the reason.
struct Status {
  bool ok = true;
  std::string message;
  static Status Ok() { return {}; }
  static Status Error(std::string m) { return {false, std::move(m)}; }
};

// Closes every form (their windows are destroyed) and clears the selection and run mode.
void ResetDesigner();
// Opens form files, or one project file (.mak/.vbp, recognised by content) whose forms are opened.
Status OpenFiles(const std::vector<std::string>& paths);
// A form a project file lists: its file, found as OpenFiles finds it, or, when
// it cannot be found, the message OpenFiles refuses the project with.
struct ProjectForm {
  std::string path;
  std::string missing;
};
// The forms a project file (.mak/.vbp) lists, in its order; empty when `path`
// cannot be read or is no project (a form file).
std::vector<ProjectForm> ListProjectForms(const std::string& path);
// Opens a form from bytes as if read from `path` (its .frx, if any, is looked up beside `path`).
Status OpenFormText(std::string_view bytes, const std::string& path);
// While one lives, a folder that opening forms searches for a file named in
// another letter case (a side file, a project's form) is read once, not once a
// form, so that a thousand forms of one folder open in time linear in their
// number. Files made or removed in such a folder meanwhile are not seen: hold
// one only while nothing is written. Scopes nest; the outermost one counts.
class FolderListingScope {
 public:
  FolderListingScope();
  ~FolderListingScope();
  FolderListingScope(const FolderListingScope&) = delete;
  FolderListingScope& operator=(const FolderListingScope&) = delete;

 private:
  bool owner_;
};

// Opens the built-in sample project.
Status OpenSampleProject();
std::size_t FormCount();

// The code page the project was written in (1252 unless set): which bytes of a
// name are letters and how names compare. Set it before forms are opened.
void SetCodePage(int codePage);
int CodePage();

// What loading the open forms found wrong without refusing them (a side file
// that is missing, a reference outside it), each naming the file and line, the
// first opened form first.
std::vector<std::string> LoadNotes();

// Looks a form or control up by a reference such as "Form1", "Form1!Text1" or "Form1!Option1(2)".
ControlRef FindByPath(std::string_view path);
// The name of a form, or "Form1!Text1" / "Form1!Option1(2)" for a control, as the trace writes it.
std::string PathOf(ControlRef ref);
// A property as a script would read it ("" and false when there is no such property).
std::optional<std::string> PropertyAsText(ControlRef ref, std::string_view property);

void SetSelected(ControlRef control, bool selected);
void SetRunMode(bool running);  // HostGetMode gives 2 while set

// Saving. Forms changed since load or last save.
std::vector<ControlRef> ChangedForms();
std::string FormFilePath(ControlRef form);
// The bytes the form would be saved as (and its .frx, empty when it has none).
std::string SerializeForm(ControlRef form);
Status SaveForm(ControlRef form);                            // back to its own file, atomically
Status SaveFormTo(ControlRef form, const std::string& dir);  // into dir, under its own file name

// A form's files as they would be saved, rendered without writing anything, so
// that a caller can check every output before it replaces any file.
// Whether a rendering holds the side file's bytes when the form adds nothing
// to it. A side file can be far larger than its form (a gigabyte, most of it a
// hole), and only a copy of the form elsewhere needs its unchanged bytes.
enum class SideFileCopy { Whole, WhenChanged };

struct RenderedForm {
  Status status;        // not ok: the form cannot be saved (nothing else is set)
  std::string path;     // the form's own file
  std::string frxPath;  // its side file beside it (may not exist yet)
  std::string frxName;  // the side file's name as the form refers to it ("" when none)
  std::string frm;      // the form's bytes
  // The side file's: those of the file as read (copied from it when written)
  // and what the form adds; empty when the form has no side file.
  common::FileContent frx;
  bool frxChanged = false;  // the side file's bytes differ from those loaded
  // The side file's size, also where frx is left empty (SideFileCopy::WhenChanged).
  std::size_t frxSize = 0;
  std::string loaded;  // the form file's bytes as loaded or last saved
  // Other side files its lines refer to (inside its folder): the name the lines
  // give, the file, its bytes. A copy of the form elsewhere needs them beside it.
  struct OtherSideFile {
    std::string name, path;
    common::FileContent bytes;
  };
  std::vector<OtherSideFile> otherSideFiles;
};
RenderedForm RenderForm(ControlRef form, SideFileCopy copy = SideFileCopy::Whole);
// Several forms rendered to be saved together. Forms that share one side file
// (a form copied under another name goes on referring to the original's) each
// add behind what the forms before them added, and every one of them carries
// the side file's whole new bytes, so that no form's additions overwrite another's.
std::vector<RenderedForm> RenderForms(const std::vector<ControlRef>& forms,
                                      SideFileCopy copy = SideFileCopy::Whole);
// The side file at `path` will hold `bytes` (an earlier run of a batch adds to
// it): the open forms that share it render their additions behind those bytes,
// provided the bytes begin with what they loaded.
void BuildOnSideFile(const std::string& path, const common::FileContent& bytes);
// After the caller has put `rendered` in place of the form's own files: the form
// now describes them, and counts as unchanged.
void MarkFormSaved(ControlRef form, const RenderedForm& rendered);

// String and counted-text handles the services gave out and nobody released yet,
// and releases of handles that were not live (a double release, or a made-up handle).
std::size_t LiveHandleCount();
std::size_t HandleMisuseCount();

// The forms list, most recently activated first.
std::vector<ControlRef> Forms();
// Makes a form the most recently activated one (as clicking it in the designer does).
void ActivateForm(ControlRef form);

}  // namespace designer
