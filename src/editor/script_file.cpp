// Reading and writing script files: the edit control's text byte for byte.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file.h"
#include "editor/editor.h"

namespace {

// Closes a descriptor on every path out of a routine.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reports an error (data may not have reached the disk).
  bool Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// Reads exactly `size` bytes unless the file ends or fails first; returns the count read.
std::size_t ReadAll(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

// Reading: files of 32000 bytes or more are refused; the text replaces the edit control's.
int ReadScriptFile() {
  if (ScriptPath[0] == '\0' || EditControl == 0) return 0;
  // 1. Open for reading; without waiting, so a pipe or device named by mistake cannot hang the host.
  FileDescriptor file(::open(ScriptPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return 0;
  // 2. The size from the file itself; only a regular file has one we can trust.
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if (info.st_size < 0 || info.st_size >= ScriptFileLimit) return 0;
  const auto size = static_cast<std::size_t>(info.st_size);
  // 3. A zero-filled buffer of size + 1 bytes, the text ended with a zero byte.
  const HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(size + 1));
  if (block == 0) return 0;
  auto* buffer = static_cast<char*>(GlobalLock(block));
  if (buffer == nullptr) {
    GlobalFree(block);
    return 0;
  }
  const std::size_t got = ReadAll(file.get(), buffer, size);
  file.Close();
  buffer[got] = '\0';
  // 4. The buffer becomes the edit control's text, which also clears its modification flag.
  SetWindowText(EditControl, buffer);
  GlobalUnlock(block);
  GlobalFree(block);
  return 1;
}

// Writing: the control's exact bytes replace the script's file through the one
// atomic writer, so a failed write never leaves a half file behind, a link is
// followed and stays, and the file keeps its mode.
int WriteScriptFile() {
  if (ScriptPath[0] == '\0' || EditControl == 0) return 0;
  // The whole text, as many bytes as the control reports, from its own buffer.
  const EditBufferView view = LockEditBuffer(EditControl);
  const std::string text = view.text != nullptr ? std::string(view.text, view.length) : std::string();
  UnlockEditBuffer(EditControl);
  std::string why;
  return common::WriteFileAtomically(ScriptPath, text, why) ? 1 : 0;
}
