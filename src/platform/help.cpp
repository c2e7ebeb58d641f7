// The help viewer. There is no viewer program on this machine: a request to
// open help is recorded, and a front end shows the language reference in its
// place. Closing help (HELP_QUIT) has nothing to close, so nothing is shown.
#include "platform/help.h"

#include <string>

#include "platform/events.h"

namespace {

const char* HelpCommandName(UINT command) {
  switch (command) {
    case HELP_CONTEXT: return "context";
    case HELP_QUIT: return "quit";
    case HELP_INDEX: return "index";
    default: return "other";
  }
}

}  // namespace

BOOL WinHelp(HWND /*owner*/, const char* helpFile, UINT command, DWORD data) {
  if (command == HELP_QUIT) return TRUE;
  Event event;
  event.name = "help";
  event.Add("file", helpFile != nullptr ? helpFile : "")
      .Add("command", HelpCommandName(command))
      .Add("code", static_cast<std::int64_t>(command));
  if (command == HELP_CONTEXT) event.Add("context", static_cast<std::int64_t>(data));
  RecordEvent(std::move(event));
  return TRUE;
}
