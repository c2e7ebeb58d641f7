// A value a form file cannot hold is refused at save time, with the file and
// the property named, and nothing is written; VB4-6 texts with line breaks go
// to the side file instead, but a font's name has no place there. A form file
// another program changed since it was opened is not saved over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// The test opens this form, gives its FontName a value with a line break through the host's
// property call, and checks that saving to another folder and saving in place both fail without
// leaving a changed file. The text serves both as the file on disk and as the expected content
// afterwards, compared byte for byte.
constexpr const char* kVb6 =
    "VERSION 5.00\r\n"
    "Begin VB.Form Go2 \r\n"
    "   Caption         =   \"GoTo\"\r\n"
    "   ClientHeight    =   3000\r\n"
    "   ClientWidth     =   4000\r\n"
    "   BeginProperty Font \r\n"
    "      Name            =   \"MS Sans Serif\"\r\n"
    "      Size            =   8.25\r\n"
    "      Charset         =   0\r\n"
    "      Weight          =   700\r\n"
    "      Underline       =   0   'False\r\n"
    "      Italic          =   0   'False\r\n"
    "      Strikethrough   =   0   'False\r\n"
    "   EndProperty\r\n"
    "End\r\n"
    "Attribute VB_Name = \"Go2\"\r\n";

class SaveRefusalsTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder("quilmark-save-refusals");
    // The output folder exists beforehand, so a failed save into it cannot be put down to a
    // missing folder.
    fs::create_directories(dir_ / "out");
    // Binary mode keeps the carriage returns as they are, which the later comparison needs.
    std::ofstream(dir_ / "GO2.FRM", std::ios::binary) << kVb6;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  fs::path dir_;
};

TEST_F(SaveRefusalsTest, AFontNameWithALineBreakIsRefused) {
  ASSERT_TRUE(designer::OpenFiles({(dir_ / "GO2.FRM").string()}).ok);
  const ControlRef form = designer::Forms().at(0);
  const std::int16_t fontName = FindProperty(form, "FontName");
  // A negative index must stop the test here, since the cast below would turn -1 into 65535.
  ASSERT_GE(fontName, 0);
  for (const char* name : {"Two\nLines", "Two\r\nLines", "Cr\rOnly"}) {
    HostSetProperty(form, static_cast<std::uint16_t>(fontName), reinterpret_cast<std::uintptr_t>(name));
    const designer::Status into = designer::SaveFormTo(form, (dir_ / "out").string());
    EXPECT_FALSE(into.ok) << name;
    // The message uses the flat name FontName, although the file stores it as Name inside a Font
    // block.
    EXPECT_NE(into.message.find("Go2.FontName holds a line break"), std::string::npos) << into.message;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "GO2.FRM")) << name;
    const designer::Status inPlace = designer::SaveForm(form);
    EXPECT_FALSE(inPlace.ok) << name;
    std::ifstream in(dir_ / "GO2.FRM", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kVb6)
        << name;
  }
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another program's edit of the form file (in place, or a new file moved over
// it) between the open and the save is kept: the save is refused and names the
// file. A file gone is written again; and once saved, the form saves again.
TEST_F(SaveRefusalsTest, AFormFileChangedByAnotherProgramIsNotSavedOver) {
  const fs::path path = dir_ / "GO2.FRM";
  std::string edited = kVb6;
  edited.replace(edited.find("GoTo"), 4, "Go to");
  const struct {
    const char* what;
    std::function<void()> change;
    bool saved;
  } cases[] = {
      {"edited in place", [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << edited; }, false},
      {"replaced by a move",
       [&] {
         std::ofstream(dir_ / "new.tmp", std::ios::binary) << edited;
         fs::rename(dir_ / "new.tmp", path);
       },
       false},
      {"removed", [&] { fs::remove(path); }, true},
      {"left alone", [] {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kVb6;
    ASSERT_TRUE(designer::OpenFiles({path.string()}).ok);
    const ControlRef form = designer::Forms().at(0);
    const std::int16_t caption = FindProperty(form, "Caption");
    HostSetProperty(form, static_cast<std::uint16_t>(caption), reinterpret_cast<std::uintptr_t>("Mine"));
    c.change();
    const std::string there = fs::exists(path) ? ReadFile(path) : "";
    const designer::Status s = designer::SaveForm(form);
    EXPECT_EQ(s.ok, c.saved) << s.message;
    if (!c.saved) {
      EXPECT_NE(s.message.find("GO2.FRM: has been changed by another program since it was opened"),
                std::string::npos)
          << s.message;
      EXPECT_EQ(ReadFile(path), there);
      continue;
    }
    EXPECT_NE(ReadFile(path).find("\"Mine\""), std::string::npos);
    HostSetProperty(form, static_cast<std::uint16_t>(caption), reinterpret_cast<std::uintptr_t>("Again"));
    EXPECT_TRUE(designer::SaveForm(form).ok) << "a second save after the first";
    EXPECT_NE(ReadFile(path).find("\"Again\""), std::string::npos);
  }
}

}  // namespace
