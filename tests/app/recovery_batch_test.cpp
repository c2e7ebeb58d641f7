// A batch run leaves recovery files alone: it neither offers one at start-up
// (which would take an answer meant for the script) nor writes one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/profile.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

class RecoveryBatchTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-recovery-batch-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "config");
    SetProfileDirectory((dir_ / "config").string());
  }
  // The profile folder and its read-only flag outlive a test, so they are reset here before the
  // folder they name is removed.
  void TearDown() override {
    SetProfileDirectory("");
    SetProfileReadOnly(false);
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  std::vector<std::string> ConfigFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "config"))
      names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order; sorted, the list can be compared as
    // a whole.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(RecoveryBatchTest, ARunNeitherOffersNorConsumesARecoveryFile) {
  std::ofstream(dir_ / "config" / "recovered-20261221-101112.qmk", std::ios::binary) << "kept text";
  // Style 4 makes a yes/no box, so the script does ask for an answer.
  std::ofstream(dir_ / "script.qmk", std::ios::binary) << "MsgBox \"Go on?\", 4\r\n";
  RunOptions o;
  o.script = (dir_ / "script.qmk").string();
  o.answers = {"no"};
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunBatch(o, out, err);
  const std::string printed = ReadAll(out);
  const std::string errors = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(status, RunOk) << errors;
  // The one answer went to the script's box, none to an offer.
  EXPECT_EQ(printed, "Quilmark: Go on? [no]\n");
  EXPECT_EQ(ConfigFiles(), std::vector<std::string>{"recovered-20261221-101112.qmk"});
}

}  // namespace
