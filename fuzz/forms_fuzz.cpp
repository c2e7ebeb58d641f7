// Form files: any bytes as a form file, or as the .frx of a small form, either
// fail to load with a message or load; a form that loads saves back exactly as
// it was, both as text and when written to disk (with its .frx).
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

// A folder of this process's own for the files of one input; removed when the fuzzer exits.
std::string Dir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("quilmark-fuzz-forms-" + std::to_string(getpid()));
    std::filesystem::create_directories(d / "saved");
    return d.string();
  }();
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                std::filesystem::remove_all(Dir(), ec);
                              }) == 0;
  (void)cleanup;
  return dir;
}

// A failed check names itself before it stops the fuzzer.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "forms_fuzz: check failed: %s\n", what);
  std::abort();
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

constexpr const char* kFormWithFrx =
    "VERSION 2.00\r\nBegin Form Form1 \r\n   Caption         =   \"F\"\r\n   Icon            =   "
    "FORM1.FRX:0000\r\n"
    "   Begin PictureBox Picture1 \r\n      Picture         =   FORM1.FRX:0010\r\n   End\r\nEnd\r\n";

}  // namespace

// The first byte chooses what the rest is: odd, the form file; even, the .frx.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ResetWorld();
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool frxMode = (data[0] & 1) == 0;
  std::string form;
  if (!frxMode) {
    form = body;
    std::filesystem::remove(Dir() + "/FORM1.FRX");
  } else {
    form = kFormWithFrx;
    std::ofstream(Dir() + "/FORM1.FRX", std::ios::binary) << body;
  }
  designer::Status st = designer::OpenFormText(form, Dir() + "/FORM1.FRM");
  if (!st.ok) {
    Require(!st.message.empty(), "a refusal says why");
    return 0;
  }
  auto forms = designer::Forms();
  Require(forms.size() == 1, "one form is open");
  Require(designer::SerializeForm(forms[0]) == form, "the form's text saves back as it was");

  // Written to another folder, the form file and its side file are the input's bytes.
  const std::string saved = Dir() + "/saved";
  std::filesystem::remove(saved + "/FORM1.FRM");
  std::filesystem::remove(saved + "/FORM1.FRX");
  st = designer::SaveFormTo(forms[0], saved);
  Require(st.ok, "an unchanged form saves");
  std::string bytes;
  Require(ReadFile(saved + "/FORM1.FRM", bytes) && bytes == form, "the saved form file is the input");
  if (frxMode && ReadFile(saved + "/FORM1.FRX", bytes)) Require(bytes == body, "the saved .frx is the input");
  return 0;
}
