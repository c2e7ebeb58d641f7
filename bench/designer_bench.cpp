// Loading and saving a generated project of 1000 forms with 100 controls each;
// moving every control of a big form to the front of its tab order, one by
// one, as a renumbering script does (each move shifts all the others).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "platform/platform.h"
#include "script/eval/property.h"

namespace {

namespace fs = std::filesystem;

// Only the form's name depends on n. Control i gets Left i * 10, Top i * 300 and TabIndex i, so
// Text7 sits at 70, 2100 and the tab order starts as 0 to 99 without gaps.
std::string GeneratedForm(int n) {
  std::string s =
      "VERSION 2.00\r\nBegin Form Form" + std::to_string(n) +
      " \r\n   Caption         =   \"Form\"\r\n   Height          =   6000\r\n"
      "   Left            =   100\r\n   Top             =   100\r\n   Width           =   8000\r\n";
  for (int i = 0; i < 100; ++i) {
    std::string idx = std::to_string(i);
    s += "   Begin TextBox Text" + idx +
         " \r\n      Height          =   285\r\n      Left            =   " + std::to_string(i * 10) +
         "\r\n      TabIndex        =   " + idx + "\r\n      Text            =   \"Value " + idx +
         "\"\r\n      Top             =   " + std::to_string(i * 300) +
         "\r\n      Width           =   1200\r\n   End\r\n";
  }
  return s + "End\r\nSub Form_Load ()\r\nEnd Sub\r\n";
}

struct Project {
  fs::path dir;
  std::string vbp;
  Project() {
    dir = fs::temp_directory_path() / "qm-designer-bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    // Binary mode keeps each \r\n as written; text mode on Windows would make it \r\r\n. The
    // stream closes when the constructor returns, so the list is on disk before OpenFiles reads
    // it.
    std::ofstream p(dir / "bench.vbp", std::ios::binary);
    p << "Type=Exe\r\n";
    for (int f = 0; f < 1000; ++f) {
      std::string name = "F" + std::to_string(f) + ".FRM";
      std::ofstream(dir / name, std::ios::binary) << GeneratedForm(f);
      p << "Form=" << name << "\r\n";
    }
    vbp = (dir / "bench.vbp").string();
  }
  ~Project() {
    // The error code keeps a failed removal from throwing out of the destructor, which would end
    // the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_LoadAndSave1000Forms(benchmark::State& state) {
  Project project;
  for (auto _ : state) {
    designer::ResetDesigner();
    PlatformReset();
    designer::Status s = designer::OpenFiles({project.vbp});
    if (!s.ok) {
      state.SkipWithError(s.message.c_str());
      break;
    }
    for (ControlRef f : designer::Forms()) {
      // Saving into out leaves the source files alone, so the next pass loads the same input.
      designer::Status saved = designer::SaveFormTo(f, (project.dir / "out").string());
      if (!saved.ok) {
        state.SkipWithError(saved.message.c_str());
        break;
      }
    }
  }
  // Runs before project's destructor deletes the files at the end of the function.
  designer::ResetDesigner();
  PlatformReset();
}
BENCHMARK(BM_LoadAndSave1000Forms)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EveryTabIndexToTheFront(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string form = "VERSION 2.00\r\nBegin Form Big \r\n";
  for (int i = 0; i < n; ++i)
    form += "   Begin CommandButton C" + std::to_string(i) +
            " \r\n      TabIndex        =   " + std::to_string(i) + "\r\n   End\r\n";
  form += "End\r\n";
  for (auto _ : state) {
    // The reload is untimed, and needed because a pass reverses the tab order: C0 C1 C2 ends as C2
    // C1 C0.
    state.PauseTiming();
    designer::ResetDesigner();
    PlatformReset();
    if (!designer::OpenFormText(form, "big.frm").ok) {
      state.SkipWithError("the form does not load");
      break;
    }
    std::vector<ControlRef> controls;
    for (ControlRef k = HostWalkControls(designer::Forms()[0], WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      controls.push_back(k);
    // One lookup serves the whole loop because every control is a CommandButton; mixed types could
    // need one each.
    const auto tabIndex = static_cast<std::uint16_t>(FindProperty(controls.front(), "TabIndex"));
    state.ResumeTiming();
    for (ControlRef k : controls) HostSetProperty(k, tabIndex, 0);
  }
  designer::ResetDesigner();
  PlatformReset();
}
// From 700 to 5000 controls, a fixed cost per move raises the time about 7 times, a cost
// proportional to the form's size about 51 times.
BENCHMARK(BM_EveryTabIndexToTheFront)->Arg(700)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
