/*
 * Tries the shared helpers for text and files: caseless comparison in a code page, reading a whole
 * file, atomic replacement, the names of save temporaries, and whether a path lies within a
 * folder. The text and name cases walk tables and touch no disk. The file cases get a new
 * temporary folder each, fill it with Put, and look at the result with Read and Entries, where the
 * number of entries tells whether a temporary file was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

#include "common/file.h"
#include "common/text.h"

namespace {

namespace fs = std::filesystem;

TEST(CaseFolding, CodePageLettersFoldAndOthersDoNot) {
  struct Case {
    const char* a;
    const char* b;
    int codePage;
    bool equal;
  } cases[] = {
      {"Text1", "TEXT1", 1252, true},
      {"\xC9t\xE9", "\xE9T\xC9", 1252, true},  // Été / éTÉ
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", 1252, true},
      {"\xD7", "\xF7", 1252, false},  // × and ÷ are not letters
      {"\xDF", "\xFF", 1252, false},  // ß has no capital here
      {"\xC9", "\xE9", 0, false},     // no code page: ASCII letters only
      {"\xA3", "\xB3", 1250, true},   // Ł ł
      {"\xC0", "\xE0", 1251, true},   // А а
      {"\xDD", "\xFD", 1254, false},  // İ and ı are two letters
      // A trail byte of Shift-JIS that looks like 'a' is not folded.
      {"\x82\x61", "\x82\x41", 932, false},
      {"a\x82\x61", "A\x82\x61", 932, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::EqualsCodePageNoCase(c.a, c.b, c.codePage), c.equal)
        << c.a << " / " << c.b << " in " << c.codePage;
  // The ASCII comparison takes no code page, so 0xC9 and 0xE9 stay different here although the
  // table above folds them in 1252.
  EXPECT_TRUE(common::EqualsAsciiNoCase("ThunderForm", "THUNDERFORM"));
  EXPECT_FALSE(common::EqualsAsciiNoCase("\xC9", "\xE9"));
  // Just the sign counts. "abc" comes before "ABD" because c sorts before d once case is folded,
  // and "abcd" comes after "ABC" because the longer of two texts with an equal start sorts later.
  EXPECT_LT(common::CompareCodePageNoCase("abc", "ABD"), 0);
  EXPECT_GT(common::CompareCodePageNoCase("abcd", "ABC"), 0);
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempFolder("qm-common"); }
  // The owner's rights come back first, since one test leaves the folder read-only and its entries
  // could not be removed then. Errors go to ec, so that cleaning up does not throw.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  // A failed read fails the test with its reason but does not end it, so the caller's comparison
  // still runs on whatever is in bytes.
  static std::string Read(const fs::path& p) {
    std::string bytes, why;
    EXPECT_TRUE(common::ReadWholeFile(p.string(), bytes, why)) << why;
    return bytes;
  }
  static void Put(const fs::path& p, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Counts what lies directly in the folder. A symbolic link is one entry of its own, beside the
  // file it points to.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
  }
  fs::path dir;
};

TEST_F(FileTest, ReadingRefusesWhatIsNotARegularFile) {
  std::string bytes, why;
  EXPECT_FALSE(common::ReadWholeFile((dir / "missing").string(), bytes, why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(common::ReadWholeFile(dir.string(), bytes, why));
  EXPECT_EQ(why, "Is a directory");
  // Nobody has the FIFO open for writing, so an ordinary blocking open for reading would wait for
  // a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(common::ReadWholeFile((dir / "fifo").string(), bytes, why));  // and does not hang
  EXPECT_EQ(why, "not a regular file");
  // The length is given because a string made from the bare literal would end at its zero byte.
  Put(dir / "f", std::string("a\0b", 3));
  EXPECT_EQ(Read(dir / "f"), std::string("a\0b", 3));
}

TEST_F(FileTest, ReplacingKeepsModeAndLinksAndLeavesNoTemporaryFile) {
  Put(dir / "target.frm", "old");
  ::chmod((dir / "target.frm").c_str(), 0600);
  // The link's target is relative and is resolved from the folder of the link. Writing through the
  // link must replace target.frm and leave the link standing.
  fs::create_symlink("target.frm", dir / "link.frm");
  std::string why;
  ASSERT_TRUE(common::WriteFileAtomically((dir / "link.frm").string(), "new", why)) << why;
  EXPECT_TRUE(fs::is_symlink(dir / "link.frm"));
  EXPECT_EQ(Read(dir / "target.frm"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "target.frm").c_str(), &st), 0);
  // The mask drops the file type bits, so that the permission bits alone are compared with the
  // 0600 set before the write.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(FileTest, APreparedFileThatIsNotCommittedChangesNothing) {
  Put(dir / "a.frm", "old");
  {
    // The inner block ends the life of pending without a commit. While it lives the folder holds
    // a.frm and the prepared file, two entries; its destructor brings that back to one.
    common::PendingFile pending;
    std::string why;
    ASSERT_TRUE(pending.Prepare((dir / "a.frm").string(), "new", why)) << why;
    EXPECT_EQ(Entries(), 2u);
  }
  EXPECT_EQ(Read(dir / "a.frm"), "old");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileTest, AFolderThatTakesNoFileIsReportedAndTheTargetKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Put(dir / "a.frm", "old");
  // Without the write right the folder takes no new entry, while a.frm can still be reached and
  // read.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  std::string why;
  EXPECT_FALSE(common::WriteFileAtomically((dir / "a.frm").string(), "new", why));
  EXPECT_NE(why.find("the folder does not take a new file"), std::string::npos) << why;
  EXPECT_EQ(Read(dir / "a.frm"), "old");
}

// An accepted name is ".qmtmp-", a decimal process id, "-" and six letters or digits.
TEST(SaveTemporaries, OnlyNamesOfOurOwnShapeAreOurs) {
  struct Case {
    const char* name;
    long pid;  // 0: not ours
  } cases[] = {
      {".qmtmp-4242-AbCd12", 4242},
      {".qmtmp-1-zzzzzz", 1},
      {".qmtmp-4242-AbCd1", 0},          // too short a tail
      {".qmtmp-4242-AbCd123", 0},        // too long a tail
      {".qmtmp-4242-AbC-12", 0},         // not letters and digits
      {".qmtmp--AbCd12", 0},             // no process
      {".qmtmp-0-AbCd12", 0},            // no process has id 0
      {".qmtmp-12345678901-AbCd12", 0},  // no process id is that long
      {".Form1.frm.qmtmp-AbCd12", 0},    // the shape another writer (or an older one) uses
      {"Form1.frm.qmtmp", 0},
      {"qmtmp-4242-AbCd12", 0},
      {".qmtmp-42a2-AbCd12", 0},
  };
  for (const Case& c : cases) {
    // Set anew for each row, so that an id found in an earlier row cannot pass for this one's.
    long pid = 0;
    EXPECT_EQ(common::IsOurTemporaryName(c.name, pid), c.pid != 0) << c.name;
    if (c.pid != 0) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
}

TEST_F(FileTest, ALinkDecidesWhereAFileLies) {
  fs::create_directories(dir / "form" / "sub");
  Put(dir / "outside.frx", "x");
  Put(dir / "form" / "sub" / "inside.frx", "x");
  fs::create_symlink(dir / "outside.frx", dir / "form" / "out.frx");
  fs::create_symlink("sub/inside.frx", dir / "form" / "in.frx");
  // This link leads from form back to its parent. The path form/up/outside.frx thus reads as if it
  // were below form but ends outside it.
  fs::create_directory_symlink(dir, dir / "form" / "up");
  const std::string form = (dir / "form").string();
  EXPECT_TRUE(common::LiesWithin((dir / "form" / "sub" / "inside.frx").string(), form));
  EXPECT_TRUE(common::LiesWithin((dir / "form" / "in.frx").string(), form));
  EXPECT_TRUE(common::LiesWithin((dir / "form" / "new.frx").string(), form));  // not there yet: its folder
  EXPECT_FALSE(common::LiesWithin((dir / "form" / "out.frx").string(), form));
  EXPECT_FALSE(common::LiesWithin((dir / "form" / "up" / "outside.frx").string(), form));
  // A folder does not count as lying within itself.
  EXPECT_FALSE(common::LiesWithin((dir / "form").string(), form));
}

}  // namespace
