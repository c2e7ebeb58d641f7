// Whole runs of scripts that random input once turned up: each must end with
// the one message shown (or none), the caret where the error lies, and the
// text of the edit control left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/platform.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// The fixture's reset also removes a stop hook a test left behind.
class ScriptFuzzRegressions : public QuilmarkTest {};

struct RunCase {
  const char* why;
  std::string script;
  std::string message;  // empty: the run shows nothing
  int caret;            // -1: no error placed the caret
};

std::string EditText() {
  std::string text(static_cast<std::size_t>(GetWindowTextLength(EditControl)) + 1, '\0');
  const int n = GetWindowText(EditControl, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

TEST_F(ScriptFuzzRegressions, RunsEndWithOneMessageAndTheCaretAtTheError) {
  const std::vector<RunCase> cases = {
      // The editor counts lines at CR LF: a line feed alone ends a statement
      // for the reader but does not start a line in the edit control.
      {"lone line feed", "' \nWhile to2p", "Syntax error in line 1", 13},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.why);
    const ScriptRun run = RunScript(c.script);
    if (c.message.empty()) {
      EXPECT_TRUE(run.messages.empty()) << (run.messages.empty() ? "" : run.messages[0]);
      EXPECT_NE(run.errorFlag, 1);
    } else {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(run.errorFlag, 1);
    }
    EXPECT_EQ(run.caret, c.caret);
    EXPECT_EQ(EditText(), c.script);
  }
}

}  // namespace
