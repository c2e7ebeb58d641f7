// Sparse files for tests of side files gigabytes long: made with a hole
// where they hold nothing, and checked by reading only what holds data.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// Records at their offsets; every other byte is zero.
using Records = std::map<std::uint64_t, std::string>;

// A 32-bit length and the bytes: how pictures and the later designers' texts are kept.
inline std::string Blob(std::string_view bytes) {
  std::string b;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  b += bytes;
  return b;
}

// Eight hex digits (more for an offset beyond 32 bits), as side-file references write them.
inline std::string Hex(std::uint64_t v) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(v));
  return hex;
}

// A file of `size` bytes holding `records` at their offsets and a hole
// elsewhere; false when the file system keeps no holes (it would take `size`
// bytes of disk).
inline bool MakeSparse(const std::filesystem::path& p, std::uint64_t size, const Records& records) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& [at, bytes] : records)
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                   static_cast<ssize_t>(bytes.size());
  struct stat st {};
  ok = ok && ::fstat(fd, &st) == 0 && st.st_blocks * 512 < (1 << 24);
  ::close(fd);
  return ok;
}

// Whether the file is `size` bytes of zeros but for `records`; only the parts
// of it that hold data are read, so a file of gigabytes is checked at once.
inline ::testing::AssertionResult HoldsOnly(const std::filesystem::path& p, std::uint64_t size,
                                            const Records& records) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ::testing::AssertionFailure() << p << " cannot be opened";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size) {
    ::close(fd);
    return ::testing::AssertionFailure() << p << " holds " << st.st_size << " bytes, not " << size;
  }
  auto expectedAt = [&](std::uint64_t at, std::size_t n) {
    std::string want(n, '\0');
    for (const auto& [offset, bytes] : records)
      for (std::size_t i = 0; i < bytes.size(); ++i)
        if (offset + i >= at && offset + i < at + n) want[offset + i - at] = bytes[i];
    return want;
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // what holds data, and every record
  for (off_t at = 0; static_cast<std::uint64_t>(at) < size;) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) break;
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    spans.emplace_back(data, (hole < 0 ? static_cast<off_t>(size) : hole) - data);
    at = hole < 0 ? static_cast<off_t>(size) : hole;
  }
  for (const auto& [offset, bytes] : records) spans.emplace_back(offset, bytes.size());
  for (const auto& [from, length] : spans)
    for (std::uint64_t at = from; at < from + length; at += 1 << 20) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(1 << 20, from + length - at));
      std::string got(n, '\0');
      if (::pread(fd, got.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) ||
          got != expectedAt(at, n)) {
        ::close(fd);
        return ::testing::AssertionFailure() << p << " differs in the " << n << " bytes at " << Hex(at);
      }
    }
  ::close(fd);
  return ::testing::AssertionSuccess();
}
}  // namespace testsupport
