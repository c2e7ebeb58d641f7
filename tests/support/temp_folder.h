// A folder of a test's own under the system's temporary folder. mkdtemp makes
// it under a name no other process has, so two runs of the suite at once (ctest
// -j, CI beside a developer, containers that share /tmp and their process ids)
// never write into one folder or remove the other's.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Makes a fresh empty folder named after `tag` (any text; what is not a
// letter, a digit or '-' becomes '_'); throws when none can be made.
inline std::filesystem::path MakeTempFolder(std::string_view tag) {
  std::string name;
  for (char c : tag)
    name.push_back(
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ? c : '_');
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::filesystem::filesystem_error("cannot make a test folder", pattern,
                                            std::error_code(errno, std::generic_category()));
  return std::filesystem::path(buffer.data());
}

// MakeTempFolder's folder, removed with everything in it when the object goes
// (an assertion that ends the test early included).
class TempFolder {
 public:
  explicit TempFolder(std::string_view tag) : path_(MakeTempFolder(tag)) {}
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
