// The host's counting and indexing services on forms of 100 ... 20,000
// controls and projects of 100 ... 10,000 forms: the cost of one answer should
// not grow with the size. The walk they stand in for is measured beside them.
#include <benchmark/benchmark.h>

#include <string>

#include "designer/designer.h"
#include "hostapi/services.h"
#include "platform/platform.h"

namespace {

std::string FormText(const std::string& name, int controls) {
  std::string text = "VERSION 2.00\r\nBegin Form " + name + "\r\n   Caption         =   \"F\"\r\n";
  for (int i = 0; i < controls; ++i) {
    const std::string n = std::to_string(i);
    text += "   Begin CommandButton Command" + n +
            "\r\n      Left            =   " + std::to_string(i % 9000) + "\r\n   End\r\n";
  }
  text += "End\r\n";
  return text;
}

ControlRef OpenOneForm(int controls) {
  PlatformReset();
  designer::ResetDesigner();
  if (!designer::OpenFormText(FormText("Form1", controls), "big.frm").ok) return 0;
  return designer::FindByPath("Form1");
}

bool OpenManyForms(int forms) {
  PlatformReset();
  designer::ResetDesigner();
  for (int i = 0; i < forms; ++i)
    if (!designer::OpenFormText(FormText("Form" + std::to_string(i), 1), "f" + std::to_string(i) + ".frm").ok)
      return false;
  return true;
}

// Controls(i) for every i, by the service.
void BM_ControlAt(benchmark::State& state) {
  const ControlRef form = OpenOneForm(static_cast<int>(state.range(0)));
  if (form == 0) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  const std::uint32_t count = HostControlCount(form);
  for (auto _ : state)
    for (std::uint32_t i = 0; i < count; ++i) benchmark::DoNotOptimize(HostControlAt(form, i));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// Controls(i) for every i, by walking i steps from the first control.
void BM_ControlAtByWalk(benchmark::State& state) {
  const ControlRef form = OpenOneForm(static_cast<int>(state.range(0)));
  if (form == 0) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  const ControlRef first = HostWalkControls(HostWalkControls(form, WalkControlListHead), WalkNextControl);
  const std::uint32_t count = HostControlCount(form);
  for (auto _ : state)
    for (std::uint32_t i = 0; i < count; ++i) {
      ControlRef k = first;
      for (std::uint32_t s = 0; s < i && k != 0; ++s) k = HostWalkControls(k, WalkNextControl);
      benchmark::DoNotOptimize(k);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// A control by name, the last of the form's list.
void BM_ControlByName(benchmark::State& state) {
  const int controls = static_cast<int>(state.range(0));
  const ControlRef form = OpenOneForm(controls);
  if (form == 0) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  const std::string name = "command" + std::to_string(controls - 1);
  for (auto _ : state) benchmark::DoNotOptimize(HostNextControlNamed(form, name.c_str(), 0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Forms(i) for every i, and the step to the next form, by the services.
void BM_FormAtAndNextForm(benchmark::State& state) {
  if (!OpenManyForms(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the forms could not be opened");
    return;
  }
  const std::uint32_t count = HostFormCount();
  for (auto _ : state)
    for (std::uint32_t i = 0; i < count; ++i)
      benchmark::DoNotOptimize(HostWalkControls(HostFormAt(i), WalkNextForm));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// Opening a project of that many forms, and closing it.
void BM_OpenAndCloseForms(benchmark::State& state) {
  for (auto _ : state) {
    if (!OpenManyForms(static_cast<int>(state.range(0)))) {
      state.SkipWithError("the forms could not be opened");
      break;
    }
    designer::ResetDesigner();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_ControlAt)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_ControlAtByWalk)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_ControlByName)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_FormAtAndNextForm)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OpenAndCloseForms)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
