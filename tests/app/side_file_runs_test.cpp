// quilmark run on a form that points into a side file of a gigabyte, nearly
// all of it a hole: a run reads only what the form's lines refer to, and every
// save (--write, --out) gives the bytes the whole file would have given, copied
// from the file only while it is still what was read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/runner.h"
#include "support/fixture.h"
#include "support/sparse_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Blob;
using testsupport::Hex;
using testsupport::HoldsOnly;
using testsupport::MakeSparse;
using testsupport::Records;

constexpr std::uint64_t kSize = std::uint64_t{1} << 30;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What another program does to the side file between the run and its save:
// one byte written in place, as an editor that saves a moment later leaves it.
fs::path gChanged;
void ChangeSideFile() {
  const int fd = ::open(gChanged.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::pwrite(fd, "X", 1, 4096) == 1 && ::fstat(fd, &st) == 0) {
    const struct timespec later[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    (void)::futimens(fd, later);
  }
  ::close(fd);
}

class SideFileRuns : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    records_ = {{kSize - 256, Blob("PICTURE-BYTES")}};
    if (!MakeSparse(dir_ / "BIG.FRX", kSize, records_))
      GTEST_SKIP() << "the folder's file system keeps no holes";
    form_ =
        "VERSION 5.00\r\nBegin VB.Form Big \r\n   Caption         =   \"Big\"\r\n"
        "   Icon            =   \"BIG.FRX\":" +
        Hex(kSize - 256) +
        "\r\n   Begin VB.CommandButton Command1 \r\n      Caption         =   \"Go\"\r\n"
        "   End\r\nEnd\r\nAttribute VB_Name = \"Big\"\r\n";
    Write("BIG.FRM", form_);
    Write("s.qmk", "Command1.Caption = \"" + caption_ + "\"\r\n");
  }
  void TearDown() override {
    SetBeforeSaveHook(nullptr);
    FolderTest::TearDown();
  }
  RunOptions Options() const {
    RunOptions o;
    o.script = (dir_ / "s.qmk").string();
    o.forms = {(dir_ / "BIG.FRM").string()};
    return o;
  }
  struct Result {
    int status;
    std::string err;
  };
  static Result Run(const RunOptions& o) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunBatch(o, out, err);
    Result r{status, ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }
  // The form as the run saves it: its caption's line refers to the text added behind the file.
  std::string Changed() const {
    std::string f = form_;
    const std::string was = "Caption         =   \"Go\"";
    f.replace(f.find(was), was.size(), "Caption         =   $\"BIG.FRX\":" + Hex(kSize));
    return f;
  }
  Records Added() const {
    Records r = records_;
    r[kSize] = Blob(caption_);
    return r;
  }

  const std::string caption_ = std::string(150, 'x');
  Records records_;
  std::string form_;
};

TEST_F(SideFileRuns, EverySaveGivesTheBytesOfTheWholeFileAndWhatTheRunAdded) {
  // Reading only: nothing is written.
  Result r = Run(Options());
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", kSize, records_));
  EXPECT_EQ(Slurp(dir_ / "BIG.FRM"), form_);

  // --out: the copy holds the file as read and the text behind it; the original is left.
  RunOptions out = Options();
  out.outDir = (dir_ / "out").string();
  r = Run(out);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(HoldsOnly(dir_ / "out" / "BIG.FRX", kSize + 154, Added()));
  EXPECT_EQ(Slurp(dir_ / "out" / "BIG.FRM"), Changed());
  EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", kSize, records_));

  // --write: the same bytes, in place.
  RunOptions write = Options();
  write.write = true;
  r = Run(write);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", kSize + 154, Added()));
  EXPECT_EQ(Slurp(dir_ / "BIG.FRM"), Changed());
}

TEST_F(SideFileRuns, AnUnchangedSideFileIsCopiedWholeByOut) {
  Write("s.qmk", "Command1.Caption = \"Short\"\r\n");
  RunOptions out = Options();
  out.outDir = (dir_ / "out").string();
  const Result r = Run(out);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(HoldsOnly(dir_ / "out" / "BIG.FRX", kSize, records_));
}

TEST_F(SideFileRuns, ASideFileChangedBeforeTheSaveIsRefusedAndNothingIsWritten) {
  gChanged = dir_ / "BIG.FRX";
  for (const bool write : {true, false}) {
    SCOPED_TRACE(write ? "--write" : "--out");
    ASSERT_TRUE(MakeSparse(dir_ / "BIG.FRX", kSize, records_));
    RunOptions o = Options();
    if (write)
      o.write = true;
    else
      o.outDir = (dir_ / "out").string();
    SetBeforeSaveHook(&ChangeSideFile);
    const Result r = Run(o);
    SetBeforeSaveHook(nullptr);
    EXPECT_EQ(r.status, RunCannotRun) << r.err;
    EXPECT_NE(r.err.find("BIG.FRX: was changed by another program since it was read"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(dir_ / "BIG.FRM"), form_);
    EXPECT_FALSE(fs::exists(dir_ / "out" / "BIG.FRM"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "BIG.FRX"));
    Records changed = records_;
    changed[4096] = "X";
    EXPECT_TRUE(HoldsOnly(dir_ / "BIG.FRX", kSize, changed));  // the other program's bytes, kept
  }
}

}  // namespace
