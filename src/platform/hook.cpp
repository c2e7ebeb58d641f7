// The keyboard hook chain and the library's table of exports.
//
// Hooks form a chain, most recently installed first. The message layer runs the
// chain for every key message before it translates or delivers it; each hook
// decides whether to pass the key on (CallNextHookEx) and whether to swallow it
// (a non-zero result). A hook may unhook itself, or another hook, while the
// chain is running, so the chain is walked by handle, never by iterator.
#include "platform/hook.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"

namespace {

struct HookEntry {
  HHOOK handle = 0;
  int kind = 0;
  HOOKPROC proc = nullptr;
};

struct HookState {
  std::vector<HookEntry> chain;  // front: the most recently installed
  HHOOK nextHandle = 1;
};

HookState& Hooks() {
  static HookState state;
  return state;
}

struct ExportEntry {
  std::string name;
  FARPROC proc = nullptr;
};

std::vector<ExportEntry>& Exports() {
  static std::vector<ExportEntry> table;
  return table;
}

// The position of a hook in the chain, or npos when it is no longer installed.
std::size_t FindHook(HHOOK hook) {
  const auto& chain = Hooks().chain;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].handle == hook) return i;
  }
  return static_cast<std::size_t>(-1);
}

// Calls the first keyboard hook at or after position `from`; 0 when none is left.
LRESULT CallFromPosition(std::size_t from, int code, WPARAM wParam, LPARAM lParam) {
  auto& chain = Hooks().chain;
  for (std::size_t i = from; i < chain.size(); ++i) {
    if (chain[i].kind == WH_KEYBOARD && chain[i].proc != nullptr) {
      HOOKPROC proc = chain[i].proc;
      return proc(code, wParam, lParam);
    }
  }
  return 0;
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE /*module*/, HTASK /*task*/) {
  if (idHook != WH_KEYBOARD || proc == nullptr) return 0;
  auto& state = Hooks();
  HHOOK handle = state.nextHandle++;
  if (state.nextHandle == 0) state.nextHandle = 1;  // handles never come back as 0
  state.chain.insert(state.chain.begin(), HookEntry{handle, idHook, proc});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::size_t at = FindHook(hook);
  if (at == static_cast<std::size_t>(-1)) return FALSE;
  auto& chain = Hooks().chain;
  chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(at));
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The hook that passes the key on is found by its handle; if it unhooked
  // itself meanwhile, nothing after it can be located and the chain ends there.
  std::size_t at = FindHook(hook);
  if (at == static_cast<std::size_t>(-1)) return 0;
  return CallFromPosition(at + 1, code, wParam, lParam);
}

bool RunKeyboardHooks(int code, WPARAM virtualKey, LPARAM keyData) {
  if (Hooks().chain.empty()) return false;
  return CallFromPosition(0, code, virtualKey, keyData) != 0;
}

// Drops every hook (the layer's reset).
void ResetKeyboardHooks() {
  Hooks().chain.clear();
  Hooks().nextHandle = 1;
}

void RegisterExport(const char* name, FARPROC proc) {
  if (name == nullptr || *name == '\0') return;
  auto& table = Exports();
  for (auto& entry : table) {
    if (common::EqualsAsciiNoCase(entry.name, name)) {
      entry.proc = proc;
      return;
    }
  }
  table.push_back(ExportEntry{name, proc});
}

FARPROC GetProcAddress(HINSTANCE /*module*/, const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& entry : Exports()) {
    if (common::EqualsAsciiNoCase(entry.name, name)) return entry.proc;
  }
  return nullptr;
}
