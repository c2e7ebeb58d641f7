// `quilmark [FORMS...] SCRIPT.qmk`: a script among the files opens in the
// editor; one that cannot be opened stops the command before anything starts.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixture.h"

namespace {

// Runs the real command through a shell with script arguments it must refuse, and checks the exit
// status and the message. Exec merges stderr into the output and gives the command an empty stdin,
// then reads to the end before pclose collects the status; a command that did not exit normally
// gives -1.
int Exec(const std::string& args, std::string* output) {
  const std::string cmd = std::string(QM_BINARY) + " " + args + " 2>&1 </dev/null";
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  const int rc = pclose(p);
  *output = s;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ScriptArgument, AScriptThatCannotBeOpenedEndsTheCommandBeforeThePageStarts) {
  const std::filesystem::path dir = MakeTempFolder("qm-script-argument");
  std::ofstream(dir / "a.qmk") << "MsgBox 1\r\n";
  // The capital extension must count as a script too, or the last case would not see two.
  std::ofstream(dir / "b.QMK") << "MsgBox 2\r\n";
  // Exactly 32000 bytes, the smallest size that "smaller than 32000" rules out.
  std::ofstream(dir / "big.qmk") << std::string(32000, 'x');
  std::filesystem::create_directory(dir / "folder.qmk");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {(dir / "missing.qmk").string(),
       "the script " + (dir / "missing.qmk").string() + " cannot be opened (No such file or directory)"},
      {(dir / "big.qmk").string(), "a script must be smaller than 32000 bytes"},
      {(dir / "folder.qmk").string(), "not a regular file"},
      {(dir / "a.qmk").string() + " " + (dir / "b.QMK").string(), "one script at a time"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Exec(c.args, &out), 2) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    // The ready message must be absent, which shows the refusal came first.
    EXPECT_EQ(out.find("is ready at"), std::string::npos) << out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
