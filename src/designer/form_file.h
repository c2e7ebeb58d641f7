// Form files: reading one into the model (through the form reader and the
// binder, which reads its side file) and writing the model back.
#pragma once

#include <string>
#include <string_view>

#include "designer/designer.h"
#include "designer/model.h"

namespace designer {

// Fills `form` (not yet registered) from a form file's bytes. The side file is
// read beside `path` (the records its lines refer to), unless it is given in `frx`.
Status ParseForm(std::string_view bytes, const std::string& path, Form& form, const SideFile* frx = nullptr);
// Writes the form's bytes and its side file's: the side file as loaded with
// what the form adds behind it (with WhenChanged, `frxOut` is left empty when
// the form adds nothing to its side file).
Status WriteForm(Form& form, std::string& out, common::FileContent& frxOut, bool& frxChanged,
                 SideFileCopy copy = SideFileCopy::Whole);
// Refuses to write a side file when a line that stays as it is refers to a range
// that the side file as loaded does not hold (or could not be read).
Status SideFileKeepsEveryRange(const Form& form);
// Whether a save to `frxPath` writes the side file: when it changed, or when the
// form is saved elsewhere and has one.
bool SideFileNeededAt(const Form& form, const std::string& frxPath, const common::FileContent& frxBytes,
                      bool frxChanged);
// After a successful save: the form then describes what was written.
// `frxOut` is the side file as written, or nullptr when the save left it as it was.
void CommitWrite(Form& form, const std::string& out, const common::FileContent* frxOut);
// Whether two paths name one file: the same path, or one file through links and
// other spellings (a file not there yet is the same only by its path).
bool IsSameFile(const std::string& a, const std::string& b);
// The side file at `path` holds `bytes` now: every open form but `except` that
// shares it, and loaded what these bytes begin with, builds on them. When the
// bytes were written to disk, `now` is the file that holds them (read afresh
// from it, by the records each form refers to, they stay where they were).
void AdoptSideFile(const Form* except, const std::string& path, const common::FileContent& bytes,
                   const common::FileContent* now = nullptr);
// Finds a file beside `dir` under `name` ignoring letter case; "" when none.
std::string ResolveCaseInsensitive(const std::string& dir, const std::string& name);

}  // namespace designer
