// Forms that point into side files far larger than what their lines refer to
// (gigabytes, nearly all of it a hole): only the records the lines refer to are
// held in memory, and every save gives the bytes the whole file would have
// given, taken from the file on disk only while it is still what was read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "designer/designer.h"
#include "designer/registry.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/sparse_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Blob;
using testsupport::Hex;
using testsupport::HoldsOnly;
using testsupport::MakeSparse;
using testsupport::Records;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A VB5 form whose icon and whose button's caption (a text kept in the side
// file) lie near the end of BIG.FRX.
std::string BigForm(std::uint64_t captionAt, std::uint64_t pictureAt) {
  return "VERSION 5.00\r\nBegin VB.Form Big \r\n   Caption         =   \"Big\"\r\n"
         "   Icon            =   \"BIG.FRX\":" +
         Hex(pictureAt) +
         "\r\n   Begin VB.CommandButton Command1 \r\n      Caption         =   $\"BIG.FRX\":" +
         Hex(captionAt) + "\r\n   End\r\nEnd\r\nAttribute VB_Name = \"Big\"\r\n";
}

class LargeSideFile : public FolderTest {
 protected:
  // The form and its side file of `size` bytes, the caption 512 and the picture 256 bytes before its end.
  void Make(std::uint64_t size) {
    size_ = size;
    records_ = {{size - 512, Blob(caption_)}, {size - 256, Blob("PICTURE-BYTES")}};
    if (!MakeSparse(dir_ / "BIG.FRX", size, records_))
      GTEST_SKIP() << "the folder's file system keeps no holes";
    form_ = BigForm(size - 512, size - 256);
    Write("Big.frm", form_);
    const designer::Status s = designer::OpenFiles({(dir_ / "Big.frm").string()});
    ASSERT_TRUE(s.ok) << s.message;
  }
  static designer::Form& Big() { return *designer::FormOf(designer::FindByPath("Big")); }
  static void SetCaption(const std::string& text) {
    const ControlRef r = designer::FindByPath("Big!Command1");
    ASSERT_NE(r, 0u);
    const std::int16_t p = FindProperty(r, "Caption");
    ASSERT_GE(p, 0);
    HostSetProperty(r, static_cast<std::uint16_t>(p), reinterpret_cast<std::uintptr_t>(text.c_str()));
  }
  std::string ReadForm(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  const std::string caption_ = std::string(200, 'c');
  std::uint64_t size_ = 0;
  Records records_;
  std::string form_;
};

TEST_F(LargeSideFile, AFormIntoFourGigabytesHoldsOnlyTheRecordsItsLinesReferTo) {
  Make(4 * kGiB);
  if (IsSkipped()) return;
  const designer::SideFile& frx = Big().frxFile;
  EXPECT_EQ(frx.size(), 4 * kGiB);
  std::size_t records = 0;
  for (const auto& [at, bytes] : records_) records += bytes.size();
  EXPECT_EQ(frx.HeldBytes(), records);
  EXPECT_TRUE(Big().notes.empty());
  // What the records hold reads as it would from the whole file.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Big!Command1"), "Caption"), caption_);
  std::string picture;
  EXPECT_TRUE(frx.Read(size_ - 256, 17, picture));
  EXPECT_EQ(picture, Blob("PICTURE-BYTES"));

  // A copy elsewhere takes the whole side file, its hole as a hole.
  fs::create_directories(dir_ / "copy");
  const designer::Status copied = designer::SaveFormTo(designer::FindByPath("Big"), (dir_ / "copy").string());
  ASSERT_TRUE(copied.ok) << copied.message;
  EXPECT_TRUE(HoldsOnly(dir_ / "copy" / "BIG.FRX", size_, records_));
  EXPECT_EQ(ReadForm(dir_ / "copy" / "Big.frm"), form_);

  // Nothing can be added behind its last byte that a line could refer to.
  SetCaption(std::string(150, 'n'));
  const designer::Status added = designer::SaveForm(designer::FindByPath("Big"));
  EXPECT_FALSE(added.ok);
  EXPECT_NE(added.message.find("would grow past 4 GB"), std::string::npos) << added.message;
  EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", size_, records_));
  EXPECT_EQ(ReadForm(dir_ / "Big.frm"), form_);
}

// Each save adds behind the file as the last save left it, in place or elsewhere.
TEST_F(LargeSideFile, SavesAddBehindTheFileAsTheWholeFileWould) {
  struct Case {
    const char* what;
    bool inPlace;
  };
  for (const Case c : {Case{"in place, twice", true}, Case{"elsewhere", false}}) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    Make(kGiB);
    if (IsSkipped()) return;
    const fs::path to = c.inPlace ? dir_ : dir_ / "elsewhere";
    fs::create_directories(to);
    const std::string first(150, '1'), second(140, '2');
    SetCaption(first);
    const ControlRef big = designer::FindByPath("Big");
    const designer::Status s1 = c.inPlace ? designer::SaveForm(big) : designer::SaveFormTo(big, to.string());
    ASSERT_TRUE(s1.ok) << s1.message;
    Records expected = records_;
    expected[size_] = Blob(first);
    EXPECT_TRUE(HoldsOnly(to / "BIG.FRX", size_ + 154, expected));
    std::string form = form_;
    form.replace(form.find(Hex(size_ - 512)), 8, Hex(size_));
    EXPECT_EQ(ReadForm(to / "Big.frm"), form);
    if (!c.inPlace) {
      EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", size_, records_));  // the original is left as it was
      continue;
    }
    // The second save copies from the file the first one wrote.
    EXPECT_LE(Big().frxFile.HeldBytes(), 1024u);
    SetCaption(second);
    const designer::Status s2 = designer::SaveForm(big);
    ASSERT_TRUE(s2.ok) << s2.message;
    expected[size_ + 154] = Blob(second);
    EXPECT_TRUE(HoldsOnly(to / "BIG.FRX", size_ + 154 + 144, expected));
    form.replace(form.find(Hex(size_)), 8, Hex(size_ + 154));
    EXPECT_EQ(ReadForm(to / "Big.frm"), form);
  }
}

// Another program changes the side file after the form was opened: no save
// copies the changed file as if it were what was read, and nothing is written.
TEST_F(LargeSideFile, ASideFileChangedSinceItWasReadIsNeverCopied) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& frx);
  };
  const Case cases[] = {
      {"a byte written in place",
       [](const fs::path& frx) {
         const int fd = ::open(frx.c_str(), O_WRONLY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "X", 1, 4096), 1);
         // As an editor that saves a moment later would leave it (within one tick of the clock, a
         // change of the same size is one no stamp can tell).
         struct stat st {};
         ASSERT_EQ(::fstat(fd, &st), 0);
         const struct timespec later[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
         ASSERT_EQ(::futimens(fd, later), 0);
         ::close(fd);
       }},
      {"cut short", [](const fs::path& frx) { fs::resize_file(frx, 1 << 20); }},
      {"replaced by another file",
       [](const fs::path& frx) {
         std::ofstream(frx.string() + ".new", std::ios::binary) << "other";
         fs::rename(frx.string() + ".new", frx);
       }},
  };
  for (const Case& c : cases)
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (inPlace ? ", in place" : ", elsewhere"));
      designer::ResetDesigner();
      fs::remove_all(dir_ / "elsewhere");
      Make(kGiB);
      if (IsSkipped()) return;
      SetCaption(std::string(150, 'n'));
      c.change(dir_ / "BIG.FRX");
      fs::create_directories(dir_ / "elsewhere");
      const ControlRef big = designer::FindByPath("Big");
      const designer::Status s =
          inPlace ? designer::SaveForm(big) : designer::SaveFormTo(big, (dir_ / "elsewhere").string());
      EXPECT_FALSE(s.ok);
      EXPECT_NE(s.message.find("was changed by another program since it was read"), std::string::npos)
          << s.message;
      EXPECT_EQ(ReadForm(dir_ / "Big.frm"), form_);
      EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
      for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".qmtmp"), std::string::npos) << e.path();
    }
}

}  // namespace
