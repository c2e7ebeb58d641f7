// Form files: any bytes as a form file, or as the .frx of a small form, either
// fail to load with a message or load; a form that loads saves back exactly as it was.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_support.h"

namespace {

std::string Dir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("quilmark-fuzz-forms-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

constexpr const char* kFormWithFrx =
    "VERSION 2.00\r\nBegin Form Form1 \r\n   Caption         =   \"F\"\r\n   Icon            =   FORM1.FRX:0000\r\n"
    "   Begin PictureBox Picture1 \r\n      Picture         =   FORM1.FRX:0010\r\n   End\r\nEnd\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzResetWorld();
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string form;
  if (data[0] & 1) {
    form = body;
    std::filesystem::remove(Dir() + "/FORM1.FRX");
  } else {
    form = kFormWithFrx;
    std::ofstream(Dir() + "/FORM1.FRX", std::ios::binary) << body;
  }
  designer::Status st = designer::OpenFormText(form, Dir() + "/FORM1.FRM");
  if (!st.ok) {
    if (st.message.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  auto forms = FuzzOpenForms();
  if (forms.size() != 1) std::abort();
  if (designer::SerializeForm(forms[0]) != form) std::abort();
  return 0;
}
