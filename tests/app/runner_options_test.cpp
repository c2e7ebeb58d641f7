// What `quilmark run` refuses before it runs anything: each refusal is one line
// on stderr, exit status 2, nothing printed and no file touched; options are
// judged before the script is read, the script before any form is opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/runner.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// Calls RunBatch in process with options or a script it must refuse, and checks the status, the
// exact text on stderr and that the files stay as they were. Run captures both streams in
// temporary files and hands them back as strings. The first test changes one valid-looking set of
// options per table row, so that a single refusal is left to trigger. The second leaves the
// options alone and gives a script and a form that are both missing, to show which is named.
class RunnerOptionsTest : public FolderTest {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };
  static Result Run(const RunOptions& o) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Braced initialisers are evaluated from left to right, so RunBatch has finished before either
    // stream is read. With parentheses, as in a constructor call, the order would be open and the
    // strings could be read too early.
    Result r{RunBatch(o, out, err), ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }
};

TEST_F(RunnerOptionsTest, EachRefusalIsOneLineAndComesBeforeAnythingIsRead) {
  const std::string form = Write("Layout.frm", ReadTestData("app/Layout.frm"));
  ASSERT_FALSE(Read(form).empty()) << "tests/data/app/Layout.frm is missing";
  const std::string script = Write("script.qmk", "Command1.Left = 1\r\n");
  // The length is given because a plain C string would end at the zero byte: 17 characters of
  // statement, the zero, CR and LF make 20.
  const std::string zero = Write("zero.qmk", std::string("Command1.Left = 1\0\r\n", 20));
  const std::string missing = (dir_ / "missing.qmk").string();
  const std::string outDir = (dir_ / "out").string();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case starts from a missing script and the one form: an option is
  // refused before the script is looked for.
  struct Case {
    const char* what;
    std::function<void(RunOptions&)> set;
    std::string message;  // the whole line after "quilmark: "
  } cases[] = {
      {"unknown code page", [](RunOptions& o) { o.codePage = 1; },
       "--codepage 1: expected 932, 936, 949, 950 or 1250 to 1258"},
      {"the code page before the answers",
       [](RunOptions& o) {
         // Both options are bad here, and the expected line names the code page alone, which fixes
         // the order of the two checks.
         o.answers = {"maybe"};
         o.codePage = 437;
       },
       "--codepage 437: expected 932, 936, 949, 950 or 1250 to 1258"},
      {"unknown answer",
       [](RunOptions& o) {
         // The valid first answer shows that checking goes on past the first entry of the list.
         o.answers = {"ok", "maybe"};
       },
       "--answer maybe: expected ok, cancel, abort, retry, ignore, yes or no"},
      {"negative replay", [](RunOptions& o) { o.replay = -1; }, "--replay must not be negative"},
      {"negative timeout", [](RunOptions& o) { o.timeoutSeconds = -1; },
       "--timeout must be a finite number of seconds above 0"},
      {"endless timeout", [&](RunOptions& o) { o.timeoutSeconds = inf; },
       "--timeout must be a finite number of seconds above 0"},
      {"lock timeout not a number", [&](RunOptions& o) { o.lockTimeoutSeconds = nan; },
       "--lock-timeout must be a finite number of seconds"},
      {"endless lock timeout", [&](RunOptions& o) { o.lockTimeoutSeconds = -inf; },
       "--lock-timeout must be a finite number of seconds"},
      {"--out with --write",
       [&](RunOptions& o) {
         o.write = true;
         o.outDir = outDir;
       },
       "--out and --write cannot be used together: --out saves copies instead of the form files"},
      {"--check with --write",
       [](RunOptions& o) {
         o.write = true;
         o.check = true;
       },
       "--check writes nothing: it cannot be used with --write or --out"},
      {"--check with --out",
       [&](RunOptions& o) {
         o.outDir = outDir;
         o.check = true;
       },
       "--check writes nothing: it cannot be used with --write or --out"},
      {"--write on the sample",
       [](RunOptions& o) {
         o.forms.clear();
         o.write = true;
       },
       "--write needs form files: the built-in sample project has none (--out saves its forms)"},
      {"--each on the sample",
       [](RunOptions& o) {
         o.forms.clear();
         o.each = true;
       },
       "--each needs form files"},
      // The options hold; the script is refused before any form is opened.
      {"a zero byte in the script",
       [&](RunOptions& o) {
         o.script = zero;
         // The form is missing as well, so a run that opened forms first would complain about the
         // form instead of the zero byte.
         o.forms = {missing};
         o.write = true;
       },
       zero + ": a script cannot hold a zero byte"},
      {"the trace would replace the script",
       [&](RunOptions& o) {
         o.script = script;
         o.trace = script;
       },
       "--trace " + script + ": is the input " + script + "; it is not replaced"},
  };
  const std::string formBefore = Read(form);
  const std::string scriptBefore = Read(script);
  for (const Case& c : cases) {
    RunOptions o;
    o.script = missing;
    o.forms = {form};
    c.set(o);
    const Result r = Run(o);
    EXPECT_EQ(r.status, RunCannotRun) << c.what;
    // Equality with the whole text, not a search in it, is what proves that a refusal prints one
    // line and nothing more.
    EXPECT_EQ(r.err, "quilmark: " + c.message + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(Read(form), formBefore) << c.what;
    EXPECT_EQ(Read(script), scriptBefore) << c.what;
    // The test itself never creates this folder, so its presence would mean that a refused run had
    // made it.
    EXPECT_FALSE(fs::exists(outDir)) << c.what;
  }
}

TEST_F(RunnerOptionsTest, AScriptThatCannotBeReadIsNamedBeforeTheForms) {
  const std::string missing = (dir_ / "missing.qmk").string();
  RunOptions o;
  o.script = missing;
  o.forms = {(dir_ / "NoSuch.frm").string()};
  const Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  // rfind with position 0 matches at the start only, so this tests a prefix. The reason after it
  // comes from the system and is left open.
  EXPECT_EQ(r.err.rfind("quilmark: " + missing + ": cannot read the script: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("NoSuch.frm"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
