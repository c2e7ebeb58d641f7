// Shared test fixture: a clean platform, designer and interpreter for each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

// Resets every global layer: platform (windows, events, responder), designer, engine state.
void ResetEverything();

class QuilmarkTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEverything(); }
  void TearDown() override { ResetEverything(); }
};

// All that a stream written to (a run's stdout or stderr in a tmpfile) holds.
inline std::string ReadAll(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// The bytes of a file of the project's own test data (tests/data/RELATIVE), "" when missing.
std::string ReadTestData(const std::string& relative);

// The shared real-world fixtures (../shared/fixtures), or "" when absent.
std::string SharedFixturesDir();

// A clean world and a folder of the test's own (made by mkdtemp, so suites run
// at once never share one) for the files it writes.
class FolderTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = MakeTempFolder(std::string("qm-") + info->test_suite_name() + "-" + info->name());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    QuilmarkTest::TearDown();
  }
  // Writes a file into the folder; its path.
  std::string Write(const std::string& name, std::string_view bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};
