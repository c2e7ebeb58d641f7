/*
 * Reads files whole and replaces them by way of a temporary file in the same folder. A PendingFile
 * keeps its state in temporary_: Prepare sets it once the bytes are written and synced, Commit
 * renames that file over target_ and clears it, and Discard unlinks what is left. Commit fails
 * unless a Prepare succeeded before it. Failures come back as false with a reason, mostly taken
 * from errno.
 */
#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace common {

namespace {

std::string Reason(int err) { return std::strerror(err); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Loops because write may take fewer bytes than asked: if it takes 60 of 100, the next call starts
// at byte 60 with 40 left. On failure errno still holds the reason for Prepare.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A rename is durable only once the folder that holds the new name is synced.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
  bytes.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = Reason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = Reason(EISDIR);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return false;
  }
  // O_NONBLOCK keeps the open from waiting if the path has turned into a FIFO since the stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = Reason(errno);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = Reason(errno);
      ::close(fd);
      // A partial read is not handed back.
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

std::string ResolveLinks(const std::string& path) {
  struct stat link {};
  // lstat looks at the link itself. A dangling link fails in realpath, and the path is returned
  // unchanged.
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

// Empties the source's temporary name, so that only one of the two objects unlinks the file.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
  }
  return *this;
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool PendingFile::Prepare(const std::string& path, const std::string& bytes, std::string& why) {
  Discard();
  target_ = ResolveLinks(path);
  // A unique name beside the target, so two writers never share a temporary file.
  std::string name = target_;
  const std::size_t slash = name.find_last_of('/');
  // The dot goes before the file name, not the folder: dir/a.txt becomes dir/.a.txt.qmtmp-XXXXXX,
  // whose X's mkstemp then replaces.
  name.insert(slash == std::string::npos ? 0 : slash + 1, ".");
  name += ".qmtmp-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    why = "the folder does not take a new file (" + Reason(errno) + ")";
    return false;
  }
  // An existing file keeps its mode and owner; a new one gets what an ordinary new file would.
  struct stat existing {};
  if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    (void)::fchmod(fd, existing.st_mode & 07777);
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
      (void)::fchown(fd, existing.st_uid, existing.st_gid);
  } else {
    // umask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  // Saved now because the close and unlink below may overwrite errno.
  int err = ok ? 0 : errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(name.c_str());
    why = "the disk refused the bytes (" + Reason(err) + ")";
    return false;
  }
  temporary_ = std::move(name);
  return true;
}

bool PendingFile::Commit(std::string& why) {
  if (temporary_.empty()) {
    why = "nothing was prepared";
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    why = "cannot be replaced (" + Reason(errno) + ")";
    Discard();
    return false;
  }
  // The temporary name is gone after the rename, so Discard must not unlink it.
  temporary_.clear();
  SyncFolder(target_);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& why) {
  PendingFile file;
  return file.Prepare(path, bytes, why) && file.Commit(why);
}

}  // namespace common
