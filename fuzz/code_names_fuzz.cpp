// The code reader and the rename finder on any bytes: no input reads outside
// the text, every place found is the old name as written (letter case aside),
// and a rewrite changes exactly those places, keeping every other byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "designer/code_names.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "code_names_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte: dialect, code page, what is renamed and whether the file is the form's own.
  const std::uint8_t how = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr int kCodePages[] = {1252, 932, 1250, 950};
  designer::CodeFile file;
  file.path = "fuzz";
  file.bytes = bytes;
  file.start = bytes.empty() ? 0 : (how >> 5) % (bytes.size() + 1);
  file.dialect = (how & 1) != 0 ? designer::CodeDialect::Brackets : designer::CodeDialect::NoBrackets;
  file.codePage = kCodePages[(how >> 1) & 3];
  file.ownForm = (how & 8) != 0 ? "frmMain" : "";
  designer::CodeRename rename;
  if ((how & 16) != 0) {
    rename.what = designer::CodeRename::What::Form;
    rename.oldName = rename.formOld = "frmMain";
    rename.newName = rename.formNew = "frmMainWindow";
  } else {
    rename.oldName = "cmdOK";
    rename.newName = "btnOK";
    rename.formOld = rename.formNew = "frmMain";
    rename.fileClass = (how & 4) != 0 ? "VB.CommandButton" : "Threed.SSCommand";
  }
  for (const designer::CodeToken& t : designer::TokenizeCode(bytes, file.start, file.dialect, file.codePage))
    Check(t.off + t.len <= bytes.size() && t.off >= file.start, "a token outside the text");
  std::vector<designer::CodeUse> uses = designer::FindCodeUses(file, rename);
  std::size_t last = 0;
  for (const designer::CodeUse& u : uses) {
    Check(u.off >= file.start && u.off + u.len <= bytes.size(), "a place outside the code");
    Check(common::EqualsCodePageNoCase(std::string_view(bytes).substr(u.off, u.len), rename.oldName,
                                       file.codePage),
          "a place that is not the old name");
    Check(u.off >= last, "places out of the text's order");
    last = u.off;
  }
  std::string out;
  if (!designer::ApplyCodeUses(bytes, uses, out)) return 0;
  // Every byte outside the places is kept, in order.
  std::size_t at = 0, put = 0;
  for (const designer::CodeUse& u : uses) {
    if (u.action != designer::CodeAction::Rewrite) continue;
    Check(out.compare(put, u.off - at, bytes, at, u.off - at) == 0, "a byte outside the places changed");
    put += u.off - at;
    Check(out.compare(put, u.replacement.size(), u.replacement) == 0, "the new name is not in place");
    put += u.replacement.size();
    at = u.off + u.len;
  }
  Check(out.compare(put, std::string::npos, bytes, at, std::string::npos) == 0,
        "the end of the text changed");
  return 0;
}
