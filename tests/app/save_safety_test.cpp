// What a save may and may not replace: other programs' edits, links, read-only
// files, interrupts, other runs, and the statuses that tell the user what was
// done. Cases that need another process or a signal run the real executable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/runner.h"
#include "support/fixture.h"

// Sets up files, links, locks or a second actor under one test folder, lets a run save there, and
// compares its status, error text and the bytes left on disk. The earlier tests call RunBatch in
// this process, so a thread can edit files or interrupt while it works; the later ones spawn the
// executable, since signals, rival runs and another user need separate processes. A run locks the
// form's folder, and tests that must act in the middle of a run wait for that lock. The fixture
// keeps the form's first bytes as the measure of an untouched form.
extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  // Binary mode keeps CR LF as stored, so comparisons are byte for byte. A file that cannot be
  // opened reads as an empty string and does not throw.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& bytes) {
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the next step reads, renames or links it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The temporaries a save leaves in a folder (ours, whatever their shape).
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> left;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened yields an empty list instead of
  // an exception.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (Has(e.path().filename().string(), "qmtmp")) left.push_back(e.path().filename().string());
  return left;
}

// Waits until a run holds its lock on the folder of the form `path` (it has
// read its inputs and is about to run); false after `seconds`.
bool WaitUntilLocked(const fs::path& path, double seconds = 20) {
  // The steady clock keeps the limit right even if the system time is set during the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Opened afresh on each pass: a flock belongs to the open file description, so this descriptor
    // competes with a run's lock even when that run is a thread of this same process.
    const int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      // A shared, non-blocking request fails with EWOULDBLOCK just when somebody holds the
      // exclusive lock. If it succeeds instead, closing the descriptor gives the probe's own lock
      // back at once.
      const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
      if (held) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A VB5 form of `name` whose icon lies in the side file `frxName` at 0.
std::string FormWithIcon(const std::string& name, const std::string& frxName) {
  // The number after the colon is the offset into the side file. frxName goes in unchanged, so a
  // test can name a subfolder with a backslash.
  return "VERSION 5.00\r\nBegin VB.Form " + name + " \r\n   Caption         =   \"" + name +
         "\"\r\n   ClientHeight    =   3000\r\n   ClientLeft      =   60\r\n   ClientTop       =   345\r\n"
         "   ClientWidth     =   4000\r\n   Icon            =   \"" +
         frxName + "\":0000\r\nEnd\r\nAttribute VB_Name = \"" + name + "\"\r\n";
}
// A side file holding one picture.
const std::string kFrx = std::string("\x0c\x00\x00\x00", 4) + "ICONDATA1234";

// What one in-process run gave back; `out` stays empty when the caller supplied the output stream.
struct Result {
  int status;
  std::string out, err;
};

class SaveSafetyTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    fs::create_directories(dir_ / "proj");
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", Form());
    // Taken before any run, so a later comparison with it proves the form was not touched.
    original_ = Slurp(Form());
  }
  fs::path Form() const { return dir_ / "proj" / "Layout.frm"; }
  std::string Script(const std::string& text) {
    // One fixed name, so each call replaces the script before it. It lies beside proj, not in it,
    // and so stays put when a test renames or removes that folder.
    const fs::path p = dir_ / "script.qmk";
    Put(p, text);
    return p.string();
  }
  // Long enough for another program to act while it runs (it reads a
  // property over and over), then a change to the form.
  std::string SlowChange() {
    return Script(
        "Dim i, x As Variant\r\nFor i = 1 To 3000000\r\n  x = Layout.Caption\r\nNext\r\n"
        "Layout.Caption = \"changed\"\r\n");
  }
  Result Run(const RunOptions& o, std::FILE* out = nullptr) {
    // Without a stream from the caller, output goes to a temporary file that is read back and
    // closed here. A caller's stream is neither read nor closed, so the caller must close it.
    std::FILE* own = out ? nullptr : std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunBatch(o, out ? out : own, err);
    Result r{status, own ? ReadAll(own) : std::string(), ReadAll(err)};
    if (own) std::fclose(own);
    std::fclose(err);
    return r;
  }
  // The smallest run that must save: one changed property, written back in place. Tests adjust the
  // returned options before running them.
  RunOptions WriteChange() {
    RunOptions o;
    o.script = Script("Layout.Caption = \"changed\"\r\n");
    o.forms = {Form().string()};
    o.write = true;
    return o;
  }
  std::string original_;
};

// Each case changes the form's path while the run holds its lock, and the run must then refuse to
// save and leave the other program's bytes as they are.
TEST_F(SaveSafetyTest, AnotherProgramsChangeWhileTheRunWorksIsNeverOverwritten) {
  const std::string edited = original_ + "' another editor's line\r\n";
  const std::string otherForm = [&] {
    std::string t = original_;
    // Swaps the first quoted name, 8 characters with its quotes, so the form in the substitute
    // folder differs from the one that was read. If the text were absent, replace would throw.
    t.replace(t.find("\"Layout\""), 8, "\"Other\"");
    return t;
  }();
  // `act` runs on the second thread during the run; `check` runs on the test's thread after both
  // have ended.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  } cases[] = {
      {"a new file moved over the form",
       [&] {
         // Written under another name and then renamed, so the form's path switches in one step to
         // a different file, as with an editor that saves by replacement.
         Put(dir_ / "proj" / "edited.tmp", edited);
         fs::rename(dir_ / "proj" / "edited.tmp", Form());
       },
       [&] { EXPECT_EQ(Slurp(Form()), edited); }},
      {"the form edited in place",
       [&] { std::ofstream(Form(), std::ios::binary | std::ios::app) << "' another editor's line\r\n"; },
       [&] { EXPECT_EQ(Slurp(Form()), edited); }},
      {"the folder renamed away and another put in its place",
       [&] {
         // The run locked the folder now called proj.old, while the form's path leads to a new
         // one. Neither form may change, and no temporary may stay behind in the old folder.
         fs::rename(dir_ / "proj", dir_ / "proj.old");
         fs::create_directories(dir_ / "proj");
         Put(Form(), otherForm);
       },
       [&] {
         EXPECT_EQ(Slurp(Form()), otherForm);
         EXPECT_EQ(Slurp(dir_ / "proj.old" / "Layout.frm"), original_);
         EXPECT_TRUE(Temporaries(dir_ / "proj.old").empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before has left an edited form or moved folders, so everything is rebuilt to give
    // each case the same start.
    fs::remove_all(dir_ / "proj.old");
    fs::remove_all(dir_ / "proj");
    fs::create_directories(dir_ / "proj");
    Put(Form(), original_);
    RunOptions o;
    o.script = SlowChange();
    o.forms = {Form().string()};
    o.write = true;
    std::atomic<bool> acted{false};
    std::thread other([&] {
      // Returning here leaves `acted` false, so a run that was never seen holding the lock fails
      // the test instead of passing untested.
      if (!WaitUntilLocked(Form())) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the run reads the form once locked
      c.act();
      acted = true;
    });
    const Result r = Run(o);
    // Joined before the ASSERT below, which can leave the function: destroying a thread that is
    // still joinable would end the whole test program.
    other.join();
    ASSERT_TRUE(acted) << "the run ended before the other program acted\n" << r.err;
    EXPECT_EQ(r.status, RunCannotRun) << r.err;
    EXPECT_TRUE(Has(r.err, Form().string())) << r.err;
    EXPECT_TRUE(Has(r.err, "since it was read")) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
    c.check();
    EXPECT_TRUE(Temporaries(dir_ / "proj").empty());
  }
}

TEST_F(SaveSafetyTest, OutReplacesALinkItFindsInPlaceAndWritesThroughNone) {
  fs::create_directories(dir_ / "o");
  Put(dir_ / "elsewhere.txt", "someone's file\n");
  // The link holds the very name the output form needs. Writing through it would change
  // elsewhere.txt, so the save has to put a file in the link's place.
  fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "o" / "Layout.frm");
  RunOptions o;
  o.script = Script("Layout.Caption = \"changed\"\r\n");
  o.forms = {Form().string()};
  o.outDir = (dir_ / "o").string();
  Result r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "elsewhere.txt"), "someone's file\n");
  EXPECT_FALSE(fs::is_symlink(dir_ / "o" / "Layout.frm"));
  EXPECT_TRUE(Has(Slurp(dir_ / "o" / "Layout.frm"), "changed"));
  EXPECT_TRUE(Has(r.err, (dir_ / "o" / "Layout.frm").string() + ": was a symbolic link")) << r.err;
  EXPECT_TRUE(Has(r.err, "the link is replaced by the file")) << r.err;

  // A folder of the output that is a link is not written through either.
  Put(dir_ / "proj" / "Pics.frm", FormWithIcon("Pics", "sub\\real.frx"));
  fs::create_directories(dir_ / "proj" / "sub");
  Put(dir_ / "proj" / "sub" / "real.frx", kFrx);
  fs::create_directories(dir_ / "linked");
  fs::create_directories(dir_ / "o2");
  // Here the link is a folder on the way to the side file, not the final name. That case is
  // refused as a whole: even Pics.frm, whose own path has no link below o2, must not appear.
  fs::create_directory_symlink(dir_ / "linked", dir_ / "o2" / "sub");
  o.forms = {(dir_ / "proj" / "Pics.frm").string()};
  o.script = Script("Pics.Caption = \"changed\"\r\n");
  o.outDir = (dir_ / "o2").string();
  r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun) << r.err;
  EXPECT_TRUE(Has(r.err, "is a symbolic link")) << r.err;
  EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "linked"));
  EXPECT_FALSE(fs::exists(dir_ / "o2" / "Pics.frm"));
}

TEST_F(SaveSafetyTest, OutKeepsTheFolderASideFileIsNamedIn) {
  Put(dir_ / "proj" / "Pics.frm", FormWithIcon("Pics", "sub\\real.frx"));
  fs::create_directories(dir_ / "proj" / "sub");
  Put(dir_ / "proj" / "sub" / "real.frx", kFrx);
  RunOptions o;
  o.script = Script("Pics.Caption = \"changed\"\r\n");
  o.forms = {(dir_ / "proj" / "Pics.frm").string()};
  o.outDir = (dir_ / "o").string();
  const Result r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  // The backslash in the form's line becomes a real subfolder of the output. Flattening the path
  // to o/real.frx would leave the saved form pointing at a file that is not there.
  EXPECT_EQ(Slurp(dir_ / "o" / "sub" / "real.frx"), kFrx);
  EXPECT_FALSE(fs::exists(dir_ / "o" / "real.frx"));
  EXPECT_TRUE(Has(Slurp(dir_ / "o" / "Pics.frm"), "\"sub\\real.frx\":0000"))
      << Slurp(dir_ / "o" / "Pics.frm");
}

TEST_F(SaveSafetyTest, ASideFileThatALinkTakesOutOfTheFormsFolderIsNotRead) {
  Put(dir_ / "secret.frx", kFrx);
  Put(dir_ / "proj" / "Pics.frm", FormWithIcon("Pics", "Pics.frx"));
  // The name lies in the form's folder but its target is one level up, so a check of the name
  // alone would let the file in.
  fs::create_symlink(dir_ / "secret.frx", dir_ / "proj" / "Pics.frx");
  RunOptions o;
  o.script = Script("Pics.Caption = \"changed\"\r\n");
  o.forms = {(dir_ / "proj" / "Pics.frm").string()};
  o.outDir = (dir_ / "o").string();
  Result r = Run(o);
  EXPECT_TRUE(Has(r.err, "lies outside the form's folder")) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "o" / "Pics.frx"));

  // Nor written through: a picture added to the form cannot be saved there.
  o.outDir.clear();
  o.write = true;
  o.script = Script("Pics.Icon = Pics.Icon\r\nPics.Caption = \"changed\"\r\n");
  r = Run(o);
  // The status is left open here; what counts is that the link's target keeps its bytes and the
  // link is still a link.
  EXPECT_EQ(Slurp(dir_ / "secret.frx"), kFrx);
  EXPECT_TRUE(fs::is_symlink(dir_ / "proj" / "Pics.frx"));
}

TEST_F(SaveSafetyTest, SideFilesArePutInPlaceBeforeTheFormsThatPointIntoThem) {
  // The form's copy cannot be renamed into place (a folder holds its name);
  // its side file, renamed first, is in place, and the status says a part was written.
  Put(dir_ / "proj" / "Pics.frm", FormWithIcon("Pics", "Pics.frx"));
  Put(dir_ / "proj" / "Pics.frx", kFrx);
  // A file cannot be renamed over a folder, so the form's last step is bound to fail after its
  // side file has been handled.
  fs::create_directories(dir_ / "o" / "Pics.frm" / "inside");
  RunOptions o;
  o.script = Script("Pics.Caption = \"changed\"\r\n");
  o.forms = {(dir_ / "proj" / "Pics.frm").string()};
  o.outDir = (dir_ / "o").string();
  const Result r = Run(o);
  EXPECT_EQ(r.status, RunPartlyWritten) << r.err;
  EXPECT_EQ(Slurp(dir_ / "o" / "Pics.frx"), kFrx);
  // The error text has two lists, the replaced files and then those not replaced; their positions
  // tell which list a path stands in.
  const std::size_t replaced = r.err.find("were replaced:"), notReplaced = r.err.find("were not replaced");
  ASSERT_NE(replaced, std::string::npos) << r.err;
  ASSERT_NE(notReplaced, std::string::npos) << r.err;
  // A path that is missing gives npos, the largest value, so this comparison fails for it too.
  EXPECT_LT(r.err.find((dir_ / "o" / "Pics.frx").string(), replaced), notReplaced) << r.err;
  EXPECT_GT(r.err.find((dir_ / "o" / "Pics.frm").string(), notReplaced), notReplaced) << r.err;
  EXPECT_TRUE(Temporaries(dir_ / "o").empty());
}

TEST_F(SaveSafetyTest, StaleTemporariesAreRemovedOnlyWhenTheirWriterIsGone) {
  // A process that has ended: its id names nobody now.
  const pid_t gone = ::fork();
  // _exit ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test program.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The parent has already collected the child; until then the ended process would still have held
  // its id.
  const std::string stale = ".qmtmp-" + std::to_string(gone) + "-AbCd12";
  // Near misses that must survive: a writer still running, names of a different shape, an ending
  // of five characters where the stale name has six, and an unrelated file.
  const std::vector<std::string> kept = {".qmtmp-1-AbCd12",  // its writer runs
                                         ".Layout.frm.qmtmp-AbC123", "Layout.frm.qmtmp", ".qmtmp-12-short",
                                         "notes.txt"};
  Put(dir_ / "proj" / stale, "left by a kill\n");
  for (const std::string& name : kept) Put(dir_ / "proj" / name, "someone's\n");
  const Result r = Run(WriteChange());
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "proj" / stale));
  for (const std::string& name : kept) EXPECT_EQ(Slurp(dir_ / "proj" / name), "someone's\n") << name;
}

TEST_F(SaveSafetyTest, AnInterruptWhileTheFilesAreWrittenEndsWithStatus3AndOneConsistentState) {
  // Enough files that writing them takes a while, which gives the watcher a chance to see a
  // temporary before the save is over.
  constexpr int kForms = 1500;
  std::vector<std::string> forms;
  for (int i = 0; i < kForms; ++i) {
    const fs::path p = dir_ / "proj" / ("M" + std::to_string(i) + ".frm");
    Put(p,
        "VERSION 2.00\r\nBegin Form M" + std::to_string(i) + " \r\n   Caption         =   \"M\"\r\nEnd\r\n");
    forms.push_back(p.string());
  }
  RunOptions o;
  o.script =
      Script("Dim i As Variant\r\nFor i = 0 To Forms.Count - 1\r\n  Forms(i).Caption = \"N\"\r\nNext\r\n");
  o.forms = forms;
  o.write = true;
  std::atomic<bool> done{false}, seen{false};
  // Polls without sleeping, as the moment may be short. The first temporary seen proves that
  // writing has begun, and the interrupt is requested right then.
  std::thread watcher([&] {
    while (!done) {
      if (!Temporaries(dir_ / "proj").empty()) {
        RequestInterrupt();
        seen = true;
        return;
      }
    }
  });
  const Result r = Run(o);
  // Set after the run returns, so a watcher that never saw a temporary still leaves its loop and
  // the join below cannot hang.
  done = true;
  watcher.join();
  if (!seen) GTEST_SKIP() << "the save was over before a temporary file was seen";
  EXPECT_EQ(r.status, RunStopped) << r.err;
  int changed = 0;
  // The quotes matter: the forms start with the caption "M", so a quoted N can come only from the
  // script.
  for (const std::string& f : forms) changed += Has(Slurp(f), "\"N\"") ? 1 : 0;
  // The interrupt may land before or after the point where the save is carried through, so both
  // ends are accepted, but a mixture such as 700 of 1500 is not.
  EXPECT_TRUE(changed == 0 || changed == kForms) << changed << " of " << kForms << " changed\n" << r.err;
  EXPECT_TRUE(Has(r.err, changed == 0 ? "nothing was written" : "all")) << r.err;
  EXPECT_TRUE(Temporaries(dir_ / "proj").empty());
}

TEST_F(SaveSafetyTest, WhatTheRunPrintsLostToAFullDiskFailsTheRunAndNothingIsWritten) {
  // On Linux each write to this device fails with ENOSPC, which imitates a full disk without
  // filling one.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* what;
    bool traceToFile, traceToOut, diff;
  } cases[] = {
      {"--trace to a full disk", true, false, false},
      {"--trace - to a full disk", false, true, false},
      {"--diff to a full disk", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions o = WriteChange();
    if (c.traceToFile) o.trace = "/dev/full";
    if (c.traceToOut) o.trace = "-";
    o.diff = c.diff;
    // With a trace file the run opens the device by its path, so the null stream lets Run capture
    // normal output. In the other two cases the output stream itself is the full disk.
    std::FILE* full = c.traceToFile ? nullptr : std::fopen("/dev/full", "w");
    const Result r = Run(o, full);
    if (full) std::fclose(full);
    EXPECT_EQ(r.status, RunCannotRun) << r.err;
    EXPECT_TRUE(Has(r.err, "No space left on device")) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
    EXPECT_EQ(Slurp(Form()), original_);
  }
}

TEST_F(SaveSafetyTest, AReadOnlyFormIsReplacedOnlyWhenForced) {
  // Only the file loses its write permission. Its folder stays writable, so a rename could still
  // replace the form, and the refusal has to come from the run itself.
  fs::permissions(Form(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunOptions o = WriteChange();
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun) << r.err;
  EXPECT_TRUE(Has(r.err, Form().string() + ": is read-only (--force replaces it); nothing was written"))
      << r.err;
  EXPECT_EQ(Slurp(Form()), original_);
  o.force = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(Has(Slurp(Form()), "changed"));
  // The forced save puts new content under the name but must carry over the old mode, here 0444.
  EXPECT_EQ(fs::status(Form()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SaveSafetyTest, ASplitHardLinkIsReported) {
  // Both names lead to one file. The save gives the form's name a new file, so the second name
  // keeps the old bytes, and the user is warned although the run succeeds.
  fs::create_hard_link(Form(), dir_ / "second-name.frm");
  const Result r = Run(WriteChange());
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(Has(r.err, "warning: " + Form().string() + ": has 2 names (hard links)")) << r.err;
  EXPECT_EQ(Slurp(dir_ / "second-name.frm"), original_);
}

TEST_F(SaveSafetyTest, AFileNameAsLongAsTheSystemAllowsCanBeSaved) {
  // 251 letters and the 4 of ".frm" make 255 bytes, the usual limit for one name. A temporary
  // named after the form with anything added would not fit.
  const fs::path longName = dir_ / "proj" / (std::string(251, 'N') + ".frm");
  fs::rename(Form(), longName);
  RunOptions o = WriteChange();
  o.forms = {longName.string()};
  const Result r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(Has(Slurp(longName), "changed"));
  EXPECT_TRUE(Temporaries(dir_ / "proj").empty());
}

TEST_F(SaveSafetyTest, OutGivingUpOnALockSaysNothingWasWritten) {
  const int fd = ::open(Form().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The run opens the folder for itself, so this lock shuts it out although both are in one
  // process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RunOptions o;
  o.script = Script("Layout.Caption = \"changed\"\r\n");
  o.forms = {Form().string()};
  o.outDir = (dir_ / "o").string();
  // Zero means no waiting, so the run gives up at once and reports 0.0 s.
  o.lockTimeoutSeconds = 0;
  const Result r = Run(o);
  ::close(fd);
  EXPECT_EQ(r.status, RunCannotRun) << r.err;
  EXPECT_TRUE(Has(r.err, "gave up after 0.0 s (--lock-timeout); nothing was written")) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "o" / "Layout.frm"));
}

// ---------------------------------------------------------------------------
// The real executable.

pid_t Spawn(const std::vector<std::string>& args, const fs::path& errFile) {
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must live until posix_spawn returns. The
  // cast only suits its signature; the text is not changed.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Truncated on each start, so a reused file holds the messages of the latest run alone.
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno. It does not search PATH, so the
  // first argument must be a path to the program.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int st = 0;
  if (::waitpid(pid, &st, 0) != pid) return -1;
  // An exit code is returned as it is, and death by a signal as 1000 plus its number: SIGTERM, 15,
  // gives 1015 and cannot be mistaken for an exit status.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

TEST_F(SaveSafetyTest, SigtermStopsARunAsAnInterruptDoes) {
  // The change comes first and the loop never ends, so the signal arrives with an unsaved change
  // pending, which must not reach the form.
  const std::string script = Script("Layout.Caption = \"changed\"\r\nDo While 1\r\nLoop\r\n");
  const pid_t pid = Spawn({QM_BINARY, "run", "--write", script, Form().string()}, dir_ / "err.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilLocked(Form()));
  // The lock shows that the run has begun; the pause gives the script time to reach its loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), RunStopped) << Slurp(dir_ / "err.txt");
  EXPECT_TRUE(Has(Slurp(dir_ / "err.txt"), "stopped by an interrupt")) << Slurp(dir_ / "err.txt");
  EXPECT_EQ(Slurp(Form()), original_);
}

TEST_F(SaveSafetyTest, WritersOfTheSameFormsInAnyOrderNeverWaitForEachOtherForever) {
  // Each run changes both forms, named in either order; a save gives each form
  // a new file, so an order of the files (not of their names) would change
  // between one run and the next, and two runs could each hold what the other waits for.
  std::string other = original_;
  // Both texts are 17 characters long, so only the form's name changes and the script can address
  // the two forms separately.
  other.replace(other.find("Begin Form Layout"), 17, "Begin Form Second");
  const fs::path second = dir_ / "proj" / "Second.frm";
  Put(second, other);
  // The loop stretches each run so that the eight overlap. Each run then adds one letter to either
  // Tag, which makes a lost save countable.
  const std::string script = Script(
      "Dim i, x As Variant\r\nFor i = 1 To 20000\r\n  x = Layout.Caption\r\nNext\r\n"
      "Layout.Tag = Layout.Tag & \"a\"\r\nSecond.Tag = Second.Tag & \"b\"\r\n");
  constexpr int kRuns = 8;
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
      // The time limit turns a deadlock into a failed status after 20 seconds instead of a test
      // that hangs.
      std::vector<std::string> args = {QM_BINARY, "run", "--write", "--lock-timeout", "20", script};
      // Even runs name Layout first and odd runs name Second first, the opposite orders that could
      // lock each other out.
      if (i % 2 == 0) {
        args.push_back(Form().string());
        args.push_back(second.string());
      } else {
        args.push_back(second.string());
        args.push_back(Form().string());
      }
      runs.push_back(Spawn(args, dir_ / ("err" + std::to_string(i) + ".txt")));
    }
    for (int i = 0; i < kRuns; ++i)
      EXPECT_EQ(Wait(runs[static_cast<std::size_t>(i)]), RunOk)
          << "round " << round << ": " << Slurp(dir_ / ("err" + std::to_string(i) + ".txt"));
  }
  // Three rounds of 8 runs must leave 24 letters in a row. If a run had read a form before
  // another's save and written after it, one letter would be missing.
  EXPECT_TRUE(Has(Slurp(Form()), std::string(3 * kRuns, 'a')));
  EXPECT_TRUE(Has(Slurp(second), std::string(3 * kRuns, 'b')));
}

TEST_F(SaveSafetyTest, ASaveByAnotherUserKeepsTheGroupItMayAndSaysWhatItCouldNot) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  // A folder and a form that user 65534, a member of group 100, may write; the form is root's.
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "proj", fs::perms::all);
  fs::permissions(Form(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // Owner 0 and group 100: the other user belongs to that group and may give a new file to it, but
  // may not give a file to root. So the group can be kept and the owner cannot.
  ASSERT_EQ(::chown(Form().c_str(), 0, 100), 0);
  const std::string script = Script("Layout.Caption = \"changed\"\r\n");
  fs::permissions(script, fs::perms::all);
  const pid_t pid = Spawn({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--groups=100", QM_BINARY,
                           "run", "--write", script, Form().string()},
                          dir_ / "err.txt");
  ASSERT_GT(pid, 0);
  const int status = Wait(pid);
  const std::string err = Slurp(dir_ / "err.txt");
  // The build may lie where user 65534 has no access; that says nothing about saving, so the test
  // is skipped.
  if (status == 127 || Has(err, "Permission denied"))
    GTEST_SKIP() << "the other user cannot run the program: " << err;
  EXPECT_EQ(status, RunOk) << err;
  struct stat st {};
  ASSERT_EQ(::stat(Form().c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 100u);
  EXPECT_TRUE(Has(err, Form().string() + ": its owner could not be kept")) << err;
}

}  // namespace
