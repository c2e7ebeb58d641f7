// The batch runner against a hostile folder: a fuzzed `quilmark run` command
// line (its options in any order, with odd values; paths drawn from a sandbox
// holding scripts, forms with side files, a symbolic link, a read-only file, a
// folder, one file under two names, two files of one form name, a project, and
// another writer's temporary files) runs in-process against a sandbox made
// afresh for each input. The runner's contract:
//   - no input changes unless --write was given and the run succeeded (exit 0; with
//     --keep-going or --keep-partial, also a run that failed or was stopped);
//   - exit 2 means nothing was written;
//   - no temporary file is left behind, and another writer's are not touched;
//   - a run stopped or failed midway saves nothing, unless --keep-partial;
//   - a form saved into a folder has its own side file beside it;
//   - two files of one form name, or of one file name into one folder, never both succeed;
//   - a form whose lock another run holds is not run on (under --lock-timeout);
//   - the exit status is one of 0 to 4, and 3 only under --timeout;
//   - another program that changes the files between the load and the save
//     (a new file moved over a form, a side file grown in place, the folder
//     renamed away and another put in its place, a link pointed elsewhere, a
//     file removed or created, a link put under an output's name) loses
//     nothing: what it left is never overwritten, and a link is never written
//     through;
//   - memory stays bounded (-rss_limit_mb).
// First byte: the script; second: whether s.qmk comes first; then one token a
// byte (a path or an option's value takes the next byte).
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/runner.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::LowerAscii;
using fuzzsupport::ReadBytes;
using fuzzsupport::WriteBytes;

constexpr const char* kTarget = "runner_fuzz";

void Require(bool holds, const char* what, const std::string& detail = {}) {
  fuzzsupport::Check(holds, kTarget, what, detail);
}

// ---------------------------------------------------------------------------
// The sandbox.

const char* const kScripts[] = {
    // Every form changed.
    "Dim i As Variant\nFor i = 0 To Forms.Count - 1\n  Forms(i).Caption = \"QMDONE\"\nNext\n",
    // A change, then an error.
    "Forms(0).Caption = \"QMERR\"\nNoSuchControl.Caption = 1\n",
    // A change, a long loop a timeout stops, then the end.
    "Dim i As Variant\nForms(0).Caption = \"QMHALF\"\nFor i = 1 To 4000\n  Forms(0).Tag = i\nNext\n"
    "Forms(0).Caption = \"QMDONE\"\n",
    // Every form changed, the last one to what is typed (a line break cannot be saved).
    "Dim i As Variant\nFor i = 0 To Forms.Count - 1\n  Forms(i).Caption = \"QMDONE\"\nNext\n"
    "i = Forms.Count - 1\nForms(i).Caption = InputBox(\"Caption?\")\n",
    // No change at all.
    "Dim x As Variant\nx = 1\n",
    // A change, then Exit Script: a normal end.
    "Forms(0).Caption = \"QMDONE\"\nExit Script\nForms(0).Caption = \"QMERR\"\n",
    // A change when the user says yes.
    "If MsgBox(\"Change?\", 4) = 6 Then Forms(0).Caption = \"QMDONE\"\n",
    // A picture of one form copied to the last, whose side file holds list items.
    "Dim i As Variant\ni = Forms.Count - 1\nForms(i).Icon = Forms(0).Icon\nForms(0).Caption = \"QMDONE\"\n",
};

std::string FrxBlob(std::string_view bytes) {
  std::string b(4, '\0');
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return b + std::string(bytes);
}

// F.FRX: the form's icon at 0, a picture at 0x10.
const std::string kFrxF = FrxBlob("ICONDATA1234") + FrxBlob("PICTUREDATA5678");
// K.FRX: list items and their data only; no picture.
const std::string kFrxK = std::string(
                              "\x02\x00\x05\x00"
                              "apple"
                              "\x06\x00"
                              "banana",
                              17) +
                          std::string("\x02\x00\x01\x00\x00\x00\x02\x00\x00\x00", 10);

std::string VbForm(const std::string& name, const std::string& body, const std::string& version = "4.00") {
  return "VERSION " + version + "\r\nBegin VB.Form " + name + " \r\n   Caption         =   \"" + name +
         "\"\r\n   ClientHeight    =   3000\r\n   ClientLeft      =   60\r\n   ClientTop       =   345\r\n"
         "   ClientWidth     =   4000\r\n" +
         body + "End\r\nAttribute VB_Name = \"" + name + "\"\r\n";
}

const std::string kFormF =
    VbForm("FormF",
           "   Icon            =   \"F.FRX\":0000\r\n"
           "   Begin VB.PictureBox Picture1 \r\n      Height          =   500\r\n"
           "      Left            =   120\r\n      Picture         =   \"F.FRX\":0010\r\n"
           "      TabIndex        =   0\r\n      Top             =   120\r\n      Width           =   500\r\n"
           "   End\r\n");
const std::string kFormK =
    VbForm("FormK",
           "   Begin VB.ListBox List1 \r\n      Height          =   1000\r\n"
           "      ItemData        =   \"K.FRX\":0011\r\n      Left            =   120\r\n"
           "      List            =   \"K.FRX\":0000\r\n      TabIndex        =   0\r\n"
           "      Top             =   120\r\n      Width           =   2000\r\n   End\r\n",
           "5.00");
std::string Vb3Form(const std::string& name) {
  return "VERSION 2.00\r\nBegin Form " + name + " \r\n   Caption         =   \"" + name +
         "\"\r\n   Height          =   3000\r\n   Left            =   100\r\n   Top             =   100\r\n"
         "   Width           =   4000\r\n   Begin TextBox Text1 \r\n      Height          =   300\r\n"
         "      Left            =   120\r\n      TabIndex        =   0\r\n      Text            =   \"t\"\r\n"
         "      Top             =   120\r\n      Width           =   1200\r\n   End\r\nEnd\r\n";
}
const std::string kProject = "Form=F.FRM\r\nForm=K.FRM\r\nForm=G.FRM\r\n";
const std::string kOtherTemp = "another writer's bytes\n";

// Paths a token can name, with the inputs each brings in (canonical names).
struct Entry {
  const char* name;
  std::vector<const char*> closure;
};
const Entry kPaths[] = {
    {"s.qmk", {"s.qmk"}},
    {"e.qmk", {"e.qmk"}},
    {"F.FRM", {"F.FRM", "F.FRX"}},
    {"F2.FRM", {"F.FRM", "F.FRX"}},  // a second name of F.FRM
    {"K.FRM", {"K.FRM", "K.FRX"}},
    {"G.FRM", {"G.FRM"}},
    {"L.FRM", {"G.FRM"}},      // a symbolic link to G.FRM
    {"H.FRM", {"H.FRM"}},      // another file holding the form FormF
    {"R.FRM", {"R.FRM"}},      // read-only
    {"D/F.FRM", {"D/F.FRM"}},  // one file name, another folder
    {"P.VBP", {"P.VBP", "F.FRM", "F.FRX", "K.FRM", "K.FRX", "G.FRM"}},
    {"D", {}},
    {"out", {}},
    {"notes.txt", {}},
    {"missing.frm", {}},
    {"pipe.frm", {}},
};
constexpr std::size_t kPathCount = sizeof kPaths / sizeof kPaths[0];
// The form name each form file holds.
const std::map<std::string, std::string> kFormNames = {{"F.FRM", "formf"}, {"K.FRM", "formk"},
                                                       {"G.FRM", "formg"}, {"H.FRM", "formf"},
                                                       {"R.FRM", "formr"}, {"D/F.FRM", "formd"}};

std::string Root() { return fuzzsupport::ProcessDir("runner") + "/sb"; }

bool gFifo = false;  // a FIFO in the sandbox: opening it for reading waits for a writer

void MakeSandbox(std::size_t script) {
  const std::string r = Root();
  std::error_code ec;
  fs::permissions(r + "/R.FRM", fs::perms::owner_all, ec);
  fs::remove_all(r, ec);
  fs::create_directories(r + "/D");
  fs::create_directories(r + "/out");
  WriteBytes(r + "/s.qmk", kScripts[script]);
  WriteBytes(r + "/e.qmk", kScripts[0]);
  WriteBytes(r + "/F.FRM", kFormF);
  WriteBytes(r + "/F.FRX", kFrxF);
  fs::create_hard_link(r + "/F.FRM", r + "/F2.FRM", ec);
  WriteBytes(r + "/K.FRM", kFormK);
  WriteBytes(r + "/K.FRX", kFrxK);
  WriteBytes(r + "/G.FRM", Vb3Form("FormG"));
  fs::create_symlink("G.FRM", r + "/L.FRM", ec);
  WriteBytes(r + "/H.FRM", Vb3Form("FormF"));
  WriteBytes(r + "/R.FRM", Vb3Form("FormR"));
  fs::permissions(r + "/R.FRM", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, ec);
  WriteBytes(r + "/D/F.FRM", Vb3Form("FormD"));
  WriteBytes(r + "/P.VBP", kProject);
  WriteBytes(r + "/notes.txt", "notes\n");
  WriteBytes(r + "/out/F.FRX", "a side file of another form\n");
  // Another run's temporaries, as a fixed name and as a unique one would be.
  WriteBytes(r + "/G.FRM.qmtmp", kOtherTemp);
  WriteBytes(r + "/.G.FRM.qmtmp-AbC123", kOtherTemp);
  if (gFifo) mkfifo((r + "/pipe.frm").c_str(), 0600);
}

struct FileState {
  bool link = false;
  std::string bytes;  // the link's target for a link
  unsigned mode = 0;
  ino_t inode = 0;
};

std::map<std::string, FileState> Snapshot() {
  std::map<std::string, FileState> out;
  const std::string r = Root();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(r, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    const std::string full = it->path().string();
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0) continue;
    FileState f;
    f.mode = st.st_mode & 07777;
    f.inode = st.st_ino;
    const std::string rel = full.substr(r.size() + 1);
    if (S_ISLNK(st.st_mode)) {
      f.link = true;
      f.bytes = fs::read_symlink(full, ec).string();
    } else if (S_ISREG(st.st_mode)) {
      ReadBytes(full, f.bytes);
    } else {
      continue;
    }
    out[rel] = std::move(f);
  }
  return out;
}

bool Same(const FileState& a, const FileState& b) {
  return a.link == b.link && a.bytes == b.bytes && a.mode == b.mode;
}

// ---------------------------------------------------------------------------
// The command line.

struct Command {
  std::vector<std::string> args;        // after "quilmark run"
  std::vector<std::string> positional;  // canonical names, in order
  std::string trace, out;               // canonical names ("" none)
  bool write = false, keepPartial = false, check = false, keepGoing = false, each = false;
  bool lockG = false;    // another run holds the lock of G.FRM's folder for the length of this one
  int meddle = 0;        // what another program does between the load and the save (kMeddles)
  int lockTimeouts = 0;  // how many --lock-timeout options
  std::string lockTimeout;
};

const char* const kAnswers[] = {"yes", "no", "ok", "cancel", "retry", "maybe", "YES", ""};
const char* const kNumbers[] = {"0",   "1",    "-1",  "0.001", "0.02", "2",
                                "nan", "1e10", "inf", "abc",   "3",    "1e-300"};
const char* const kSelects[] = {"FormF!Picture1", "FormF",  "FormK!List1",
                                "FormG!Text1",    "Nope!X", "FormF!Picture1(0)"};
const char* const kCodepages[] = {"1252", "932", "1250", "65001", "x"};

// What another program does once the runs are done and before the save; the
// paths it leaves as it wants them (sandbox names). A link it puts under an
// output's name may be replaced by the file, but what it names is not written.
struct Left {
  const char* name;  // must hold after the command what the other program left there,
  bool unlessRead;   // unless the command read it itself (and may save it)
};
struct Meddle {
  const char* what;
  void (*act)(const std::string& root);
  std::vector<Left> left;
};
const Meddle kMeddles[] = {
    {"nothing", [](const std::string&) {}, {}},
    {"a new F.FRM moved over it",
     [](const std::string& r) {
       WriteBytes(r + "/edit.tmp", kFormF + "' edited\r\n");
       fs::rename(r + "/edit.tmp", r + "/F.FRM");
     },
     {{"F.FRM", false}}},
    {"K.FRX grown in place",
     [](const std::string& r) {
       std::string b;
       ReadBytes(r + "/K.FRX", b);
       WriteBytes(r + "/K.FRX.grow", b + "more");
       std::error_code ec;
       fs::copy_file(r + "/K.FRX.grow", r + "/K.FRX", fs::copy_options::overwrite_existing, ec);
       fs::remove(r + "/K.FRX.grow", ec);
     },
     {{"K.FRX", false}}},
    {"the folder D renamed away and another put in its place",
     [](const std::string& r) {
       std::error_code ec;
       fs::rename(r + "/D", r + "/D.old", ec);
       fs::create_directories(r + "/D", ec);
       WriteBytes(r + "/D/F.FRM", Vb3Form("FormE"));
     },
     {{"D/F.FRM", false}, {"D.old/F.FRM", false}}},
    {"L.FRM pointed at H.FRM",
     [](const std::string& r) {
       std::error_code ec;
       fs::remove(r + "/L.FRM", ec);
       fs::create_symlink("H.FRM", r + "/L.FRM", ec);
     },
     {{"L.FRM", false}, {"H.FRM", true}}},
    {"G.FRM removed",
     [](const std::string& r) {
       std::error_code ec;
       fs::remove(r + "/G.FRM", ec);
     },
     {{"G.FRM", false}}},
    {"G.FRX created",
     [](const std::string& r) { WriteBytes(r + "/G.FRX", "another program's side file\n"); },
     {{"G.FRX", false}}},
    {"out/F.FRM and out/K.FRM made links to notes.txt",
     [](const std::string& r) {
       std::error_code ec;
       fs::remove(r + "/out/F.FRM", ec);
       fs::remove(r + "/out/K.FRM", ec);
       fs::create_symlink("../notes.txt", r + "/out/F.FRM", ec);
       fs::create_symlink(r + "/notes.txt", r + "/out/K.FRM", ec);
     },
     {{"notes.txt", false}}},
};
constexpr std::size_t kMeddleCount = sizeof kMeddles / sizeof kMeddles[0];

// A path as given: relative, absolute, or by a way round.
std::string Spelled(const std::string& name, std::uint8_t how) {
  switch (how % 4) {
    case 1: return Root() + "/" + name;
    case 2: return "./" + name;
    case 3: return name.find('/') == std::string::npos ? "D/../" + name : name;
    default: return name;
  }
}

Command MakeCommand(const std::uint8_t* data, std::size_t size) {
  Command c;
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  // An output is never the FIFO: writing to one waits for a reader, as it should.
  auto path = [&](std::string& canonical, bool output = false) {
    const std::uint8_t b = next();
    canonical = kPaths[b % kPathCount].name;
    if (canonical == "pipe.frm" && (!gFifo || output)) canonical = "missing.frm";
    return Spelled(canonical, static_cast<std::uint8_t>(b / kPathCount));
  };
  // The script comes first most of the time.
  if (next() % 8 != 0) {
    c.args.push_back("s.qmk");
    c.positional.push_back("s.qmk");
  }
  while (i < size && c.args.size() < 24) {
    const std::uint8_t op = next();
    std::string canonical;
    switch (op % 24) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        c.args.push_back(path(canonical));
        c.positional.push_back(canonical);
        break;
      case 6:
        c.args.push_back("--write");
        c.write = true;
        break;
      case 7:
        c.args.push_back("--out");
        c.args.push_back(path(canonical, true));
        c.out = canonical;
        break;
      case 8: {
        c.args.push_back("--trace");
        const std::uint8_t b = next();
        if (b % 5 == 0) {
          c.args.push_back("-");
        } else {
          i--;
          c.args.push_back(path(canonical, true));
          c.trace = canonical;
        }
        break;
      }
      case 9: c.args.push_back("--diff"); break;
      case 10:
        c.args.push_back("--timeout");
        c.args.push_back(kNumbers[next() % 12]);
        break;
      case 11:
        c.args.push_back("--answer");
        c.args.push_back(kAnswers[next() % 8]);
        break;
      case 12: {
        const std::uint8_t b = next();
        c.args.push_back("--input");
        c.args.push_back(b % 3 == 0 ? "typed" : b % 3 == 1 ? "line\r\nbreak" : "");
        break;
      }
      case 13:
        c.args.push_back("--select");
        c.args.push_back(kSelects[next() % 6]);
        break;
      case 14:
        c.args.push_back("--replay");
        c.args.push_back(kNumbers[next() % 12]);
        break;
      case 15:
        c.args.push_back("--each");
        c.each = true;
        break;
      case 16: c.args.push_back("--running"); break;
      case 17:
        c.args.push_back("--keep-partial");
        c.keepPartial = true;
        break;
      case 18:
        c.args.push_back("--check");
        c.check = true;
        break;
      case 19:
        c.args.push_back("--keep-going");
        c.keepGoing = true;
        break;
      case 20:
        c.args.push_back("--lock-timeout");
        c.lockTimeout = kNumbers[next() % 12];
        c.args.push_back(c.lockTimeout);
        ++c.lockTimeouts;
        break;
      case 22: c.lockG = true; break;
      case 23: c.meddle = next() % kMeddleCount; break;
      case 21:
        c.args.push_back("--codepage");
        c.args.push_back(kCodepages[next() % 5]);
        break;
      default:
        c.args.push_back(path(canonical));
        c.positional.push_back(canonical);
        break;
    }
  }
  return c;
}

std::string Describe(const Command& c, int status) {
  std::string s = "exit " + std::to_string(status) + ": quilmark run";
  for (const std::string& a : c.args) s += " " + a;
  return s;
}

// Runs `quilmark run ARGS` with its standard output and error sent to files.
int RunCommand(const Command& c) {
  std::vector<std::string> argv{"quilmark", "run"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::vector<char*> ptrs;
  for (std::string& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  static const bool verbose = std::getenv("QM_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "%s\n", Describe(c, -1).c_str());
  const std::string dir = fuzzsupport::ProcessDir("runner");
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  if (!verbose) {
    const int o = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
  }
  const int status = QuilmarkMain(static_cast<int>(argv.size()), ptrs.data());
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // QM_FUZZ_NO_FIFO leaves the FIFO out, for code that would wait on it for good.
  gFifo = std::getenv("QM_FUZZ_NO_FIFO") == nullptr;
  // The runner's output goes to files while it runs; a sanitizer's report goes
  // to the fuzzer's own standard error all the same.
  static const int reportFd = dup(2);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reportFd)));
  return 0;
}

namespace {
// The other program, set for the length of one input.
const Meddle* gMeddle = nullptr;
bool gMeddled = false;
std::map<std::string, FileState> gMidway;  // the sandbox once it has acted

void MeddleBeforeSave() {
  if (gMeddle == nullptr || gMeddled) return;
  gMeddled = true;
  if (std::getenv("QM_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "then %s\n", gMeddle->what);
  gMeddle->act(Root());
  gMidway = Snapshot();
}

int OneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64) return 0;
  const std::size_t script = data[0] % (sizeof kScripts / sizeof kScripts[0]);
  MakeSandbox(script);
  fuzzsupport::UseFreshProfile("runner");  // the runner reads the add-in's settings
  const Command cmd = MakeCommand(data + 1, size - 1);
  const std::map<std::string, FileState> loaded = Snapshot();
  gMeddle = cmd.meddle != 0 ? &kMeddles[cmd.meddle] : nullptr;
  gMeddled = false;
  gMidway.clear();
  SetBeforeSaveHook(&MeddleBeforeSave);
  // Another run's lock on G.FRM, only where this run gives up on it soon (else it would wait for good).
  int lockFd = -1;
  if (cmd.lockG && cmd.lockTimeouts == 1 &&
      (cmd.lockTimeout == "0" || cmd.lockTimeout == "0.001" || cmd.lockTimeout == "0.02" ||
       cmd.lockTimeout == "1e-300")) {
    lockFd = open(Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // G.FRM's folder
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      close(lockFd);
      lockFd = -1;
    }
  }
  const std::string cwd = fs::current_path().string();
  fs::current_path(Root());
  const int status = RunCommand(cmd);
  fs::current_path(cwd);
  SetBeforeSaveHook(nullptr);
  // What the save found is what the other program left, where it acted.
  const std::map<std::string, FileState>& before = gMeddled ? gMidway : loaded;
  if (lockFd >= 0) close(lockFd);
  const std::map<std::string, FileState> after = Snapshot();
  const std::string what = Describe(cmd, status) + (lockFd >= 0 ? " (G.FRM locked by another run)" : "") +
                           (gMeddled ? std::string(" (then ") + gMeddle->what + ")" : std::string());

  // The inputs: the script and the forms given, with what they bring in.
  std::set<std::string> scriptInputs, formInputs;
  for (std::size_t k = 0; k < cmd.positional.size(); ++k)
    for (const Entry& e : kPaths)
      if (cmd.positional[k] == e.name) {
        // A script is read as text: the files a project lists are no inputs of it.
        if (k == 0 && !e.closure.empty()) scriptInputs.insert(e.closure.front());
        if (k != 0)
          for (const char* n : e.closure) formInputs.insert(n);
      }
  // --write saves after a run that succeeded; --keep-going also the runs that
  // ended well when others failed or were stopped, and --keep-partial also what
  // a failed or stopped run had done; exit 5 says some files were replaced.
  const bool written = cmd.write && !cmd.check &&
                       (status == 0 || status == 5 || (cmd.keepGoing && (status == 1 || status == 3)) ||
                        (cmd.keepPartial && (status == 1 || status == 3)));
  const std::string traceFile = cmd.trace.empty()      ? std::string()
                                : cmd.trace == "L.FRM" ? "G.FRM"
                                                       : cmd.trace;
  auto isTrace = [&](const std::string& rel) {
    return !traceFile.empty() && (rel == traceFile || (traceFile == "F2.FRM" && rel == "F.FRM") ||
                                  (traceFile == "F.FRM" && rel == "F2.FRM"));
  };

  // Nothing the other program left is overwritten, and no link is written through.
  if (gMeddled)
    for (const auto& [name, unlessRead] : gMeddle->left) {
      // A trace opened before the other program acted writes where it was opened;
      // --out replaces what its folder holds, whoever put it there.
      if (unlessRead && formInputs.count(name) != 0) continue;
      if (isTrace(name) || (traceFile == "D/F.FRM" && std::string(name) == "D.old/F.FRM")) continue;
      if (!cmd.out.empty() && std::string(name).rfind(cmd.out + "/", 0) == 0) continue;
      const auto was = gMidway.find(name);
      const auto now = after.find(name);
      const bool same =
          was == gMidway.end() ? now == after.end() : now != after.end() && Same(was->second, now->second);
      Require(same, "what another program left before the save is not overwritten",
              std::string(name) + " | " + what);
    }
  for (const auto& [rel, was] : before) {
    auto it = after.find(rel);
    const bool kept = it != after.end() && Same(was, it->second);
    const bool temp = rel.find(".qmtmp") != std::string::npos;
    if (temp) {
      Require(kept, "another writer's temporary file is left alone", rel + " | " + what);
      continue;
    }
    const bool input = scriptInputs.count(rel) != 0 || formInputs.count(rel) != 0 ||
                       (rel == "F2.FRM" && (scriptInputs.count("F.FRM") || formInputs.count("F.FRM"))) ||
                       (rel == "L.FRM" && (scriptInputs.count("G.FRM") || formInputs.count("G.FRM")));
    if (input && !(written &&
                   formInputs.count(rel == "F2.FRM"  ? "F.FRM"
                                    : rel == "L.FRM" ? "G.FRM"
                                                     : rel) &&
                   scriptInputs.count(rel) == 0))
      Require(kept, "an input is unchanged unless --write succeeded", rel + " | " + what);
    if (input && written && it != after.end())
      Require(it->second.mode == was.mode && it->second.link == was.link,
              "a saved input keeps its mode and its link", rel + " | " + what);
    if (status == 2 && !isTrace(rel)) Require(kept, "exit 2 writes nothing", rel + " | " + what);
  }
  for (const auto& [rel, now] : after) {
    if (before.count(rel) != 0) continue;
    Require(rel.find(".qmtmp") == std::string::npos, "no temporary file is left behind", rel + " | " + what);
    if (status == 2 && !isTrace(rel)) Require(false, "exit 2 writes nothing", "new " + rel + " | " + what);
  }
  // A run that failed or was stopped midway saves nothing of it.
  if (!cmd.keepPartial) {
    for (const auto& [rel, now] : after) {
      if (isTrace(rel) || now.link) continue;
      if (auto was = before.find(rel); was != before.end() && Same(was->second, now)) continue;
      Require(now.bytes.find("QMHALF") == std::string::npos, "a stopped run saves nothing",
              rel + " | " + what);
      Require(now.bytes.find("QMERR") == std::string::npos, "a run that failed saves nothing",
              rel + " | " + what);
    }
  }
  if (status == 0 && !cmd.out.empty()) {
    // Every form saved into the folder has its own side file beside it.
    const std::string outDir = cmd.out == "D" || cmd.out == "out" ? cmd.out : std::string();
    if (!outDir.empty()) {
      for (const auto& [rel, now] : after) {
        if (rel.rfind(outDir + "/", 0) != 0 || isTrace(rel)) continue;
        const std::string base = rel.substr(outDir.size() + 1);
        auto orig = before.find(rel);
        if (orig != before.end() && Same(orig->second, now)) continue;
        if (base == "F.FRM" && formInputs.count("F.FRM")) {
          auto frx = after.find(outDir + "/F.FRX");
          Require(frx != after.end() && frx->second.bytes.compare(0, kFrxF.size(), kFrxF) == 0,
                  "a form saved into a folder has its own side file there", what);
        }
        if (base == "K.FRM" && formInputs.count("K.FRM")) {
          auto frx = after.find(outDir + "/K.FRX");
          Require(frx != after.end() && frx->second.bytes.compare(0, kFrxK.size(), kFrxK) == 0,
                  "a form saved into a folder has its own side file there", what);
        }
      }
    }
  }
  if (status == 0) {
    // Two files of one form name, or two forms of one file name saved into one folder, are refused.
    std::map<std::string, std::set<std::string>> byForm;
    std::map<std::string, std::set<std::string>> byFileName;
    for (const std::string& f : formInputs) {
      auto n = kFormNames.find(f);
      if (n == kFormNames.end()) continue;
      byForm[n->second].insert(f);
      byFileName[LowerAscii(fs::path(f).filename().string())].insert(f);
    }
    for (const auto& [name, files] : byForm)
      if (!cmd.each)
        Require(files.size() < 2, "two files of one form name do not both run", name + " | " + what);
    if (!cmd.out.empty())
      for (const auto& [name, files] : byFileName)
        Require(files.size() < 2, "two forms of one file name are not saved into one folder",
                name + " | " + what);
  }
  // The exit statuses of the command: 3 only for a run that --timeout stopped.
  Require(status >= 0 && status <= 5, "the exit status is one of 0 to 5", what);
  if (status == 3)
    Require(std::find(cmd.args.begin(), cmd.args.end(), "--timeout") != cmd.args.end(),
            "exit 3 comes only from a stopped run", what);
  // A form another run holds is not run on.
  if (lockFd >= 0 && formInputs.count("G.FRM") != 0 && !cmd.each)
    Require(status != 0, "a form another run holds stops the run", what);
  // The built-in sample has no files: --write without forms writes none.
  if (cmd.write && cmd.positional.size() <= 1)
    for (const auto& [rel, now] : after)
      if (!isTrace(rel) && (before.count(rel) == 0 || !Same(before.at(rel), now)))
        Require(false, "--write without forms writes no file", rel + " | " + what);
  // A check run writes nothing.
  if (cmd.check && (status == 0 || status == 4))
    for (const auto& [rel, was] : before)
      if (!isTrace(rel)) {
        auto it = after.find(rel);
        Require(it != after.end() && Same(was, it->second), "a check run writes nothing", rel + " | " + what);
      }
  // In place, the K form's list items stay where its lines point.
  if (auto k = after.find("K.FRX"); k != after.end() && written) {
    auto form = after.find("K.FRM");
    if (form != after.end() && form->second.bytes.find("\"K.FRX\":0000") != std::string::npos)
      Require(k->second.bytes.compare(0, kFrxK.size(), kFrxK) == 0,
              "a side file keeps the ranges its form refers to", what);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzsupport::RunChecked(&OneInput, data, size);
}
