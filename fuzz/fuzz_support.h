// What the fuzzers share: a fresh world for each input, and the designer's forms.
#pragma once

#include "app/world.h"
#include "designer/designer.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "script/state.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A folder of this process's own (under the system's temporary folder), made on
// first use and removed when the fuzzer exits.
inline const std::string& ProcessDir(const char* tag) {
  static const std::string dir = [tag] {
    auto d = std::filesystem::temp_directory_path() /
             (std::string("quilmark-fuzz-") + tag + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  // QM_FUZZ_KEEP keeps the folder, to look at what a failing input left.
  static const bool cleanup =
      std::getenv("QM_FUZZ_KEEP") == nullptr && std::atexit([] {
                                                  std::error_code ec;
                                                  std::filesystem::remove_all(dir, ec);
                                                }) == 0;
  (void)cleanup;
  return dir;
}

// Points the profile (quilmark.ini, and the editor's recovery files beside it)
// at an empty folder of this process's own, made afresh for each input: what a
// fuzzed run reads never depends on the user's settings or on an earlier input,
// and what it writes never reaches the user's folder.
inline void UseFreshProfile(const char* tag) {
  const std::filesystem::path d = std::filesystem::path(ProcessDir(tag)) / "profile";
  std::error_code ec;
  std::filesystem::remove_all(d, ec);
  std::filesystem::create_directories(d, ec);
  SetProfileDirectory(d.string());
}

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Thrown by a failed check in tally mode, caught by the target's entry point.
struct CheckFailed {};

// The input being tried, for the tally's copies of failing inputs.
inline const std::uint8_t* gInput = nullptr;
inline std::size_t gInputSize = 0;

// A failed check prints one line naming the target and the check, then stops the
// fuzzer. With QM_FUZZ_TALLY=DIR set, it counts instead: the first time a check
// fails its line is printed and the input kept as DIR/<target>-<check>-<n>
// (three at most a check), and the fuzzer goes on with the next input; so one
// run shows every check the code fails, not only the first.
inline void Check(bool holds, const char* target, const char* what, const std::string& detail = {}) {
  if (holds) return;
  static const char* tally = std::getenv("QM_FUZZ_TALLY");
  if (!tally) {
    std::fprintf(stderr, "%s: check failed: %s%s%s\n", target, what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::fflush(stderr);
    std::abort();
  }
  static std::map<std::string, int> seen;
  int& n = seen[what];
  if (++n <= 3) {
    std::string slug;
    for (char ch : LowerAscii(what))
      slug.push_back((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ? ch : '_');
    std::filesystem::create_directories(tally);
    const std::string path = std::string(tally) + "/" + target + "-" + slug + "-" + std::to_string(n);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(gInput), static_cast<std::streamsize>(gInputSize));
    std::fprintf(stderr, "%s: check failed (#%d): %s%s%s\n", target, n, what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::fflush(stderr);
  }
  throw CheckFailed{};
}

// One input through a target's checks: the input is kept for the tally, and a
// check that failed in tally mode ends this input, not the fuzzer.
inline int RunChecked(int (*one)(const std::uint8_t*, std::size_t), const std::uint8_t* data,
                      std::size_t size) {
  gInput = data;
  gInputSize = size;
  try {
    return one(data, size);
  } catch (const CheckFailed&) {
    return 0;
  }
}

// The bytes of a file, or false when it cannot be read (a missing file among them).
inline bool ReadBytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Whether the file now holds the bytes: false when it cannot be written, as
// when the file system cannot hold its name (longer than a name may be there).
inline bool WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// The entry of `dir` named `name` ignoring ASCII letter case, or "" when none.
inline std::string FindNoCase(const std::string& dir, const std::string& name) {
  std::error_code ec;
  const std::string want = LowerAscii(name);
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (LowerAscii(e.path().filename().string()) == want) return e.path().string();
  return {};
}

}  // namespace fuzzsupport
