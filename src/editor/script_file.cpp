// Reading and writing script files: the edit control's text byte for byte.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::size_t WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// The temporary file beside the script's file, in the same directory so the rename stays on one disk.
std::string TemporaryPathBeside(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".XXXXXX";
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

// Writing: the control's exact bytes go to a temporary file beside the script's,
// which then replaces it, so a failed write never leaves a half file behind.
int WriteScriptFile() {
  if (ScriptPath[0] == '\0' || EditControl == 0) return 0;
  // A link is followed, so the file it names is replaced and the link stays.
  std::string path = ScriptPath;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
  }
  std::string temporary = TemporaryPathBeside(path);
  FileDescriptor file(::mkstemp(temporary.data()));
  if (!file.valid()) return 0;
  // A new file gets the permissions an ordinary new file would; an existing one keeps its own.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    (void)::fchmod(file.get(), existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(file.get(), 0666 & ~mask);
  }
  // The whole text, as many bytes as the control reports, from its own buffer.
  const EditBufferView view = LockEditBuffer(EditControl);
  const std::size_t length = view.text != nullptr ? view.length : 0;
  const std::size_t written = view.text != nullptr ? WriteAll(file.get(), view.text, length) : 0;
  UnlockEditBuffer(EditControl);
  bool ok = written == length && ::fsync(file.get()) == 0;
  ok = file.Close() && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return 0;
  }
  return 1;
}
