/*
 * Finds the shared fixtures folder, giving an empty string when it is not there, and reads test
 * data files as unchanged bytes.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fixture.h"

std::string SharedFixturesDir() {
  std::error_code ec;
  if (std::filesystem::is_directory(QM_SHARED_FIXTURES, ec)) return QM_SHARED_FIXTURES;
  return {};
}

std::string ReadTestData(const std::string& relative) {
  std::ifstream in(std::string(QM_TEST_DATA) + "/" + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
