#include "platform/modal.h"

#include <algorithm>
#include <vector>

#include "platform/internal/core.h"

namespace {

std::vector<ModalIdleHook>& IdleHooks() {
  static std::vector<ModalIdleHook> hooks;
  return hooks;
}

ModalRun*& Current() {
  static ModalRun* run = nullptr;
  return run;
}

void SendIdle(ModalRun& run) {
  // A copy: a hook may add or remove hooks.
  const std::vector<ModalIdleHook> hooks = IdleHooks();
  for (ModalIdleHook hook : hooks) {
    if (run.Done()) return;
    hook(run);
  }
}

bool QueueEmpty() {
  MSG msg;
  return !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
}

}  // namespace

void AddModalIdleHook(ModalIdleHook hook) {
  if (hook != nullptr) IdleHooks().push_back(hook);
}

void RemoveModalIdleHook(ModalIdleHook hook) {
  auto& hooks = IdleHooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

ModalRun* CurrentModalRun() { return Current(); }

void SendModalIdle(ModalRun& run) { SendIdle(run); }

void EndModal(ModalRun& run, int result) {
  run.ended = true;
  run.result = result;
}

void ForceEndModal(ModalRun& run) {
  run.ended = true;
  run.forced = true;
  run.result = IDCANCEL;
}

int RunModal(ModalRun& run) {
  ModalRun* const outer = Current();
  Current() = &run;
  while (!run.Done()) {
    if (QueueEmpty()) {
      SendIdle(run);
      if (run.Done()) break;
    }
    MSG msg;
    if (!GetMessage(&msg, 0, 0, 0)) {
      if (msg.message == WM_QUIT) {
        // The quit belongs to the outer loop too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        ForceEndModal(run);
        break;
      }
      if (qm_platform::FrontEndAttached()) {
        run.woken = true;
        break;
      }
      // Nothing can arrive any more: the front end went away (or never was).
      // The hooks have one more chance to end the run as a user would.
      SendIdle(run);
      if (!run.Done()) ForceEndModal(run);
      break;
    }
    if (run.filter && run.filter(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (!run.ended) {
    if (const std::optional<int> result = run.finished ? run.finished() : std::nullopt)
      EndModal(run, *result);
  }
  Current() = outer;
  return run.result;
}

void RunModalLoop(bool (*done)(void* ctx), void* ctx) {
  ModalRun run;
  run.finished = [done, ctx]() -> std::optional<int> {
    if (done != nullptr && done(ctx)) return 0;
    return std::nullopt;
  };
  RunModal(run);
}
