// A side file can be far larger than its form (a gigabyte, most of it a hole):
// a rendering that asks only for what changed leaves an unchanged side file's
// bytes out, and nothing a save then does loses them: the form goes on holding
// its side file, and what it adds later still goes behind every byte loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/file.h"
#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "support/sparse_file.h"

namespace {

namespace fs = std::filesystem;
using designer::SideFileCopy;
using testsupport::Blob;

// A rendered side file's bytes, read whole (the file as read, then what was added).
std::string Whole(const common::FileContent& c) {
  std::string bytes;
  EXPECT_TRUE(common::ReadContent(c, bytes));
  return bytes;
}

class SideFileCopies : public FolderTest {
 protected:
  std::string Read(const std::string& name) const { return FolderTest::Read(dir_ / name); }

  static void SetText(const char* path, const char* prop, const std::string& text) {
    const ControlRef r = designer::FindByPath(path);
    ASSERT_NE(r, 0u) << path;
    const std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0) << prop;
    HostSetProperty(r, static_cast<std::uint16_t>(p), reinterpret_cast<std::uintptr_t>(text.c_str()));
  }
  // Main.frm, whose icon is the first blob of Main.frx, with a label.
  void WriteMain() {
    Write("Main.frx", frx_);
    Write("Main.frm",
          "VERSION 5.00\r\nBegin VB.Form Main \r\n   Caption         =   \"Main\"\r\n"
          "   Icon            =   \"Main.frx\":0000\r\n   Begin VB.Label Label1 \r\n"
          "      Caption         =   \"x\"\r\n   End\r\nEnd\r\n");
  }
  const std::string frx_ = Blob("ICON-MAIN") + std::string(300, '\0');
};

// A text of two lines goes into the side file (a 32-bit length and the bytes,
// behind those loaded); a caption of one line leaves the side file as it was.
TEST_F(SideFileCopies, ARenderingHoldsTheSideFileAsAskedAndWhenItChanges) {
  struct Case {
    const char* what;
    const char* caption;
    SideFileCopy copy;
    bool changed;
  };
  const Case cases[] = {
      {"unchanged, only what changed", "one line", SideFileCopy::WhenChanged, false},
      {"unchanged, whole", "one line", SideFileCopy::Whole, false},
      {"added to, only what changed", "two\r\nlines", SideFileCopy::WhenChanged, true},
      {"added to, whole", "two\r\nlines", SideFileCopy::Whole, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    WriteMain();
    ASSERT_TRUE(designer::OpenFiles({(dir_ / "Main.frm").string()}).ok);
    SetText("Main!Label1", "Caption", c.caption);
    const designer::RenderedForm r = designer::RenderForm(designer::FindByPath("Main"), c.copy);
    ASSERT_TRUE(r.status.ok) << r.status.message;
    EXPECT_EQ(r.frxChanged, c.changed);
    const std::string expected = c.changed ? frx_ + Blob(c.caption) : frx_;
    EXPECT_EQ(Whole(r.frx), c.changed || c.copy == SideFileCopy::Whole ? expected : std::string());
    EXPECT_EQ(r.frxSize, expected.size());
    if (c.changed) {
      EXPECT_NE(r.frm.find("$\"Main.frx\":0139"), std::string::npos) << r.frm;
    }
  }
}

// Marked saved from a rendering that left the side file out, the form still
// holds it: a later save adds behind every byte loaded, and the icon reads.
// A picture set on a control whose file gave it none stays the control's after
// the save that writes its line, and the next save writes it again.
TEST_F(SideFileCopies, APictureSetWhereTheFileHadNoneStaysAfterTheSave) {
  Write("Main.frx", frx_);
  const std::string form = Write("Main.frm",
                                 "VERSION 5.00\r\nBegin VB.Form Main \r\n   Caption         =   \"Main\"\r\n"
                                 "   Icon            =   \"Main.frx\":0000\r\n   Begin VB.Image Image1 \r\n"
                                 "      Left            =   120\r\n   End\r\nEnd\r\n");
  ASSERT_TRUE(designer::OpenFiles({form}).ok);
  ASSERT_EQ(RunScript("Image1.Picture = Main.Icon").errorFlag, 0);
  const ControlRef image = designer::FindByPath("Main!Image1");
  const std::string set = designer::PropertyAsText(image, "Picture").value_or("0");
  ASSERT_NE(set, "0");
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  EXPECT_EQ(designer::PropertyAsText(image, "Picture").value_or("0"), set);
  const std::string saved = Read("Main.frm");
  EXPECT_NE(saved.find("Picture         =   \"Main.frx\":"), std::string::npos) << saved;
  SetText("Main", "Caption", "again");
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  EXPECT_NE(Read("Main.frm").find("Picture         =   \"Main.frx\":"), std::string::npos)
      << Read("Main.frm");
}

TEST_F(SideFileCopies, AFormSavedWithoutItsSideFileKeepsIt) {
  WriteMain();
  const std::string form = (dir_ / "Main.frm").string();
  ASSERT_TRUE(designer::OpenFiles({form}).ok);
  SetText("Main!Label1", "Caption", "one line");
  const ControlRef main = designer::FindByPath("Main");
  const designer::RenderedForm r = designer::RenderForm(main, SideFileCopy::WhenChanged);
  ASSERT_TRUE(r.status.ok);
  Write("Main.frm", r.frm);  // as the runner's save puts it in place
  designer::MarkFormSaved(main, r);

  SetText("Main!Label1", "Caption", "two\r\nlines");
  ASSERT_TRUE(designer::SaveForm(main).ok);
  EXPECT_EQ(Read("Main.frx"), frx_ + Blob("two\r\nlines"));
  EXPECT_NE(Read("Main.frm").find("Caption         =   $\"Main.frx\":0139"), std::string::npos)
      << Read("Main.frm");
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({form}).ok);
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Main!Label1"), "Caption").value_or(""),
            "two\r\nlines");
  EXPECT_TRUE(designer::LoadNotes().empty());
}

// Two forms that share a side file, rendered together, one of them adding to
// it: though the other adds nothing, both carry the whole side file, before or
// after the one that adds, so that whichever is written holds the additions.
TEST_F(SideFileCopies, FormsSharingASideFileRenderedTogether) {
  Write("S.frx", frx_);
  for (const char* name : {"A", "B"})
    Write(std::string(name) + ".frm", std::string("VERSION 5.00\r\nBegin VB.Form ") + name +
                                          " \r\n   Icon            =   \"S.frx\":0000\r\n"
                                          "   Begin VB.Label Label1 \r\n      Caption         =   \"x\"\r\n"
                                          "   End\r\nEnd\r\n");
  const std::string both = frx_ + Blob("two\r\nlines");
  for (const bool addingFirst : {true, false}) {
    SCOPED_TRACE(addingFirst ? "the form that adds first" : "the form that adds last");
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles({(dir_ / "A.frm").string(), (dir_ / "B.frm").string()}).ok);
    SetText("B!Label1", "Caption", "two\r\nlines");
    const ControlRef a = designer::FindByPath("A"), b = designer::FindByPath("B");
    const auto rendered =
        designer::RenderForms(addingFirst ? std::vector<ControlRef>{b, a} : std::vector<ControlRef>{a, b},
                              SideFileCopy::WhenChanged);
    ASSERT_EQ(rendered.size(), 2u);
    const designer::RenderedForm& ra = rendered[addingFirst ? 1 : 0];
    const designer::RenderedForm& rb = rendered[addingFirst ? 0 : 1];
    ASSERT_TRUE(ra.status.ok && rb.status.ok);
    EXPECT_TRUE(rb.frxChanged);
    EXPECT_EQ(Whole(rb.frx), both);
    EXPECT_TRUE(ra.frxChanged);
    EXPECT_EQ(Whole(ra.frx), both);
    EXPECT_EQ(ra.frxSize, both.size());
  }
}

}  // namespace
