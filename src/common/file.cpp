#include "common/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <unordered_map>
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

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    at += n;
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

FileStamp StampFrom(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  s.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return s;
}

// What ReadWholeFile found, by the path it was given. Read from the host thread
// and, for the page, from the server's; a lock keeps the map whole.
struct ReadStamps {
  std::mutex lock;
  std::unordered_map<std::string, FileStamp> byPath;
};
ReadStamps& Stamps() {
  static ReadStamps stamps;
  return stamps;
}

constexpr std::string_view kTemporaryPrefix = ".qmtmp-";
// Below this many files a save syncs each file; from it on, each file system once.
constexpr std::size_t kSyncEachBelow = 16;
constexpr std::size_t kTemporaryRandom = 6;

// Creates a new temporary file of ours in the folder open as `folderFd`; -1
// with errno when the folder takes none.
int CreateTemporary(int folderFd, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  const std::string head = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = head;
    for (std::size_t i = 0; i < kTemporaryRandom; ++i)
      name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    const int fd =
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the temporary the existing file's mode, owner and group, or a new
// file's mode; `note` says what could not be kept.
void TakeModeAndOwner(int fd, const struct stat* existing, const std::string& path, std::string& note) {
  if (existing == nullptr) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    return;
  }
  if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
    // Only a privileged process may give a file away; any member of the group may set the group.
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != existing->st_uid || now.st_gid != existing->st_gid)) {
      const bool group = now.st_gid != existing->st_gid;
      const bool owner = now.st_uid != existing->st_uid;
      note = path + ": its " +
             (owner && group ? "owner and group"
              : owner        ? "owner"
                             : "group") +
             " could not be kept (it belonged to " + std::to_string(existing->st_uid) + ":" +
             std::to_string(existing->st_gid) + ", the new file to " + std::to_string(now.st_uid) + ":" +
             std::to_string(now.st_gid) + ")";
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  (void)::fchmod(fd, existing->st_mode & 07777);
}

// Whether this process may write the file by its permissions. Root may write
// anything, but a file nobody may write is still meant to be left alone.
bool ReadOnly(int folderFd, const std::string& name, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return true;
  return ::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

}  // namespace

namespace {

void Remember(const std::string& path, const struct stat& opened) {
  ReadStamps& stamps = Stamps();
  const std::lock_guard<std::mutex> hold(stamps.lock);
  stamps.byPath[path] = StampFrom(opened);
}

// Opens a regular file for reading; -1 with `why` when it is none or cannot be
// opened. A FIFO or device is refused before it is opened, so nothing waits on
// a writer that never comes. `opened` is its stat, taken once it is open
// (`stamped` false when even that failed).
int OpenRegular(const std::string& path, struct stat& opened, bool& stamped, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) {  // looked for and not there: a file that comes later was not read
      ReadStamps& stamps = Stamps();
      const std::lock_guard<std::mutex> hold(stamps.lock);
      stamps.byPath.erase(path);
    }
    why = Reason(err);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    why = Reason(EISDIR);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = Reason(errno);
    return -1;
  }
  stamped = ::fstat(fd, &opened) == 0;
  return fd;
}

// Reads `n` bytes at `offset` whole, or false.
bool ReadFully(int fd, std::uint64_t offset, std::size_t n, std::string& out) {
  out.resize(n);
  std::size_t done = 0;
  while (done < n) {
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    const ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
  bytes.clear();
  // The stamp of the file opened, before its bytes are read: a change while they are read changes it.
  struct stat opened {};
  bool stamped = false;
  const int fd = OpenRegular(path, opened, stamped, why);
  if (fd < 0) return false;
  // Room for the whole file at once: growing by doubling would hold half as
  // much again while the last half is read (1.5 GB for a 1 GB side file).
  if (stamped && opened.st_size > 0 && static_cast<std::uintmax_t>(opened.st_size) < bytes.max_size())
    bytes.reserve(static_cast<std::size_t>(opened.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = Reason(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (stamped) Remember(path, opened);
  return true;
}

bool FileContent::BeginsWith(const FileContent& o) const {
  if (o.empty()) return true;
  if (o.size() > size() || o.baseSize != baseSize || !(o.baseStamp == baseStamp)) return false;
  return tail.compare(0, o.tail.size(), o.tail) == 0;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Open(const std::string& path, std::string& why) {
  if (fd_ >= 0) ::close(fd_);
  struct stat opened {};
  bool stamped = false;
  fd_ = OpenRegular(path, opened, stamped, why);
  if (fd_ < 0) return false;
  if (!stamped) {
    why = Reason(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  stamp_ = StampFrom(opened);
  Remember(path, opened);
  return true;
}

bool FileReader::ReadAt(std::uint64_t offset, std::size_t n, std::string& out) const {
  if (fd_ < 0 || offset > static_cast<std::uint64_t>(stamp_.size) ||
      n > static_cast<std::uint64_t>(stamp_.size) - offset)
    return false;
  return ReadFully(fd_, offset, n, out);
}

bool ReadRangeIfUnchanged(const std::string& path, const FileStamp& stamp, std::uint64_t offset,
                          std::size_t n, std::string& out) {
  if (!stamp.exists || offset > static_cast<std::uint64_t>(stamp.size) ||
      n > static_cast<std::uint64_t>(stamp.size) - offset)
    return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && StampFrom(st) == stamp;
  const bool ok = same && ReadFully(fd, offset, n, out);
  ::close(fd);
  return ok;
}

bool ReadContent(const FileContent& content, std::string& out) {
  out.clear();
  if (content.baseSize > 0) {
    if (content.baseSize > out.max_size() - content.tail.size()) return false;
    if (!ReadRangeIfUnchanged(content.base, content.baseStamp, 0, static_cast<std::size_t>(content.baseSize),
                              out))
      return false;
  }
  out += content.tail;
  return true;
}

namespace {

// Copies `length` bytes at `at` between two files, in the kernel where it can
// (copy_file_range), else through a bounded buffer.
bool CopySpan(int from, int to, std::uint64_t at, std::uint64_t length, std::string& why) {
  bool inKernel = true;
  std::vector<char> buffer;
  while (length > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
    auto in = static_cast<off_t>(at), out = static_cast<off_t>(at);
    ssize_t n = -1;
    if (inKernel) {
      n = ::copy_file_range(from, &in, to, &out, step, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                    errno == EBADF || errno == ETXTBSY || errno == EPERM)) {
        inKernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(std::size_t{1} << 20);
      const std::size_t chunk = std::min(step, buffer.size());
      n = ::pread(from, buffer.data(), chunk, in);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && !WriteAllAt(to, buffer.data(), static_cast<std::size_t>(n), out)) {
        why = "the disk refused the bytes (" + Reason(errno) + ")";
        return false;
      }
    }
    if (n < 0) {
      why = "the disk refused the bytes (" + Reason(errno) + ")";
      return false;
    }
    if (n == 0) {  // the file is shorter than when it was read
      why = "was changed by another program since it was read";
      return false;
    }
    at += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

bool WriteContent(int fd, const FileContent& content, std::string& why) {
  if (content.baseSize > 0) {
    const int from = ::open(content.base.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (from < 0 || ::fstat(from, &st) != 0 || !S_ISREG(st.st_mode) ||
        !(StampFrom(st) == content.baseStamp) || static_cast<std::uint64_t>(st.st_size) < content.baseSize ||
        content.baseSize > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      if (from >= 0) ::close(from);
      why = content.base + ": was changed by another program since it was read";
      return false;
    }
    // Only the parts that hold data are copied; a hole stays a hole (the end is set below).
    bool ok = true;
    std::uint64_t at = 0;
    while (ok && at < content.baseSize) {
      off_t data = ::lseek(from, static_cast<off_t>(at), SEEK_DATA);
      if (data < 0 && errno == ENXIO) break;        // nothing but a hole to the end
      if (data < 0) data = static_cast<off_t>(at);  // the file system cannot tell: all of it is data
      if (static_cast<std::uint64_t>(data) >= content.baseSize) break;
      off_t hole = ::lseek(from, data, SEEK_HOLE);
      if (hole < 0 || static_cast<std::uint64_t>(hole) > content.baseSize)
        hole = static_cast<off_t>(content.baseSize);
      ok = CopySpan(from, fd, static_cast<std::uint64_t>(data),
                    static_cast<std::uint64_t>(hole) - static_cast<std::uint64_t>(data), why);
      at = static_cast<std::uint64_t>(hole);
    }
    // A change while it was copied changes its stamp.
    if (ok && (::fstat(from, &st) != 0 || !(StampFrom(st) == content.baseStamp))) {
      ok = false;
      why = "was changed by another program since it was read";
    }
    ::close(from);
    if (!ok) {
      if (why.find("was changed") == 0) why = content.base + ": " + why;
      return false;
    }
    if (::ftruncate(fd, static_cast<off_t>(content.baseSize)) != 0 ||
        ::lseek(fd, static_cast<off_t>(content.baseSize), SEEK_SET) < 0) {
      why = "the disk refused the bytes (" + Reason(errno) + ")";
      return false;
    }
  }
  if (!WriteAll(fd, content.tail.data(), content.tail.size())) {
    why = "the disk refused the bytes (" + Reason(errno) + ")";
    return false;
  }
  return true;
}

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampFrom(st);
}

bool StampWhenRead(const std::string& path, FileStamp& stamp) {
  ReadStamps& stamps = Stamps();
  const std::lock_guard<std::mutex> hold(stamps.lock);
  const auto at = stamps.byPath.find(path);
  if (at == stamps.byPath.end()) return false;
  stamp = at->second;
  return true;
}

void NoteWritten(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) Remember(path, st);
}

void ForgetReads() {
  ReadStamps& stamps = Stamps();
  const std::lock_guard<std::mutex> hold(stamps.lock);
  stamps.byPath.clear();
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

bool LiesWithin(const std::string& path, const std::string& folder) {
  char base[PATH_MAX], full[PATH_MAX];
  if (::realpath(folder.empty() ? "." : folder.c_str(), base) == nullptr) return false;
  std::string resolved;
  if (::realpath(path.c_str(), full) != nullptr) {
    resolved = full;
  } else {
    if (::realpath(FolderOf(path).c_str(), full) == nullptr) return false;
    resolved = std::string(full) + "/" + NameOf(path);
  }
  std::string inside = base;
  if (inside.back() != '/') inside.push_back('/');
  return resolved.compare(0, inside.size(), inside) == 0 && resolved.size() > inside.size();
}

bool IsOurTemporaryName(std::string_view name, long& pid) {
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return false;
  long n = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  const std::string_view random = name.substr(dash + 1);
  if (random.size() != kTemporaryRandom) return false;
  for (char c : random)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  pid = n;
  return n > 0;
}

std::size_t RemoveStaleTemporaries(int folderFd) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return 0;
  }
  std::size_t removed = 0;
  const long self = static_cast<long>(::getpid());
  while (const dirent* e = ::readdir(dir)) {
    long pid = 0;
    if (!IsOurTemporaryName(e->d_name, pid) || pid == self) continue;
    // A process that is gone (not one we merely may not signal) left it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(folderFd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      note_(std::move(other.note_)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    note_ = std::move(other.note_);
  }
  return *this;
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool PendingFile::Prepare(const std::string& path, const FileContent& bytes, std::string& why) {
  Discard();
  note_.clear();
  target_ = ResolveLinks(path);
  const std::string folder = FolderOf(target_);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    why = "the folder does not take a new file (" + Reason(errno) + ")";
    return false;
  }
  (void)RemoveStaleTemporaries(folderFd);
  std::string name;
  const int fd = CreateTemporary(folderFd, name);
  const int createErr = errno;
  ::close(folderFd);
  if (fd < 0) {
    why = "the folder does not take a new file (" + Reason(createErr) + ")";
    return false;
  }
  name = folder + "/" + name;
  // An existing file keeps its mode and owner; a new one gets what an ordinary new file would.
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  TakeModeAndOwner(fd, exists ? &existing : nullptr, target_, note_);
  std::string refused;
  bool ok = WriteContent(fd, bytes, refused);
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
    why = !refused.empty() ? refused : "the disk refused the bytes (" + Reason(err) + ")";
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

bool WriteFileAtomically(const std::string& path, const FileContent& bytes, std::string& why) {
  PendingFile file;
  return file.Prepare(path, bytes, why) && file.Commit(why);
}

SaveTransaction::~SaveTransaction() {
  RemoveTemporaries();
  for (auto& [path, folder] : folders_)
    if (folder.fd >= 0) ::close(folder.fd);
}

void SaveTransaction::Add(const std::string& path, FileContent bytes, Links links,
                          std::optional<FileStamp> expected) {
  File f;
  f.path = path;
  f.bytes = std::move(bytes);
  f.links = links;
  f.expected = expected;
  files_.push_back(std::move(f));
}

void SaveTransaction::RemoveTemporaries() {
  for (File& f : files_)
    if (!f.temporary.empty()) {
      (void)::unlinkat(f.folderFd, f.temporary.c_str(), 0);
      f.temporary.clear();
    }
}

bool SaveTransaction::OpenFolders(std::string& why) {
  for (File& f : files_) {
    const std::string target = f.links == Links::Keep ? ResolveLinks(f.path) : f.path;
    f.folder = FolderOf(target);
    f.name = NameOf(target);
    auto [at, added] = folders_.try_emplace(f.folder);
    if (added) {
      at->second.fd = ::open(f.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (at->second.fd < 0) {
        why = f.path + ": its folder cannot be opened (" + Reason(errno) + ")";
        return false;
      }
      (void)RemoveStaleTemporaries(at->second.fd);
    }
    f.folderFd = at->second.fd;
  }
  return true;
}

// Every name still holds what was read (or, when it was never read, what it
// held at the start). The first look also says what the replacement does to
// what is there, and refuses to replace a read-only file unless forced.
bool SaveTransaction::Check(const Options& options, std::string& why, std::vector<std::string>& notes) {
  for (File& f : files_) {
    struct stat st {};
    const int flags = f.links == Links::Replace ? AT_SYMLINK_NOFOLLOW : 0;
    const bool exists = ::fstatat(f.folderFd, f.name.c_str(), &st, flags) == 0;
    if (!exists && errno != ENOENT) {
      why = f.path + ": cannot be looked at (" + Reason(errno) + ")";
      return false;
    }
    const FileStamp now = exists ? StampFrom(st) : FileStamp{};
    if (!f.expected) f.expected = now;
    if (!(now == *f.expected)) {
      why = f.path + (f.expected->exists ? (now.exists ? ": was changed by another program since it was read"
                                                       : ": was removed or moved away since it was read")
                                         : ": was made by another program since the files were read");
      return false;
    }
    if (f.looked) continue;
    f.looked = true;
    f.exists = exists && S_ISREG(st.st_mode);
    if (f.exists) f.existing = st;
    if (exists && S_ISLNK(st.st_mode)) {
      char to[PATH_MAX];
      const ssize_t n = ::readlinkat(f.folderFd, f.name.c_str(), to, sizeof to - 1);
      notes.push_back(f.path + ": was a symbolic link" +
                      (n > 0 ? " to " + std::string(to, static_cast<std::size_t>(n)) : std::string()) +
                      "; the link is replaced by the file, nothing is written through it");
    }
    if (!f.exists) continue;
    if (!options.force && ReadOnly(f.folderFd, f.name, st)) {
      why = f.path + ": is read-only";
      return false;
    }
    if (st.st_nlink > 1)
      notes.push_back(f.path + ": has " + std::to_string(st.st_nlink) +
                      " names (hard links); only this one gets the new bytes, the others keep the old");
  }
  return true;
}

// Writes every file's bytes to a temporary beside its target and syncs it.
bool SaveTransaction::WriteTemporaries(const Options& options, std::string& why,
                                       std::vector<std::string>& notes) {
  for (File& f : files_) {
    if (options.interrupted && options.interrupted->load()) return true;  // Run rolls back before any rename
    const int fd = CreateTemporary(f.folderFd, f.temporary);
    if (fd < 0) {
      why = f.path + ": cannot be written: the folder does not take a new file (" + Reason(errno) + ")";
      f.temporary.clear();
      return false;
    }
    std::string note;
    TakeModeAndOwner(fd, f.exists ? &f.existing : nullptr, f.path, note);
    if (!note.empty()) notes.push_back(note);
    std::string refused;
    bool ok = WriteContent(fd, f.bytes, refused);
    int err = ok ? 0 : errno;
    if (ok && files_.size() < kSyncEachBelow && ::fsync(fd) != 0) {
      ok = false;
      err = errno;
    }
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      // A base that changed names itself; the disk's refusal is the target's.
      why = !refused.empty() && refused.rfind("the disk", 0) != 0
                ? refused
                : f.path + ": cannot be written: " +
                      (refused.empty() ? "the disk refused the bytes (" + Reason(err) + ")" : refused);
      return false;
    }
  }
  return true;
}

SaveTransaction::Result SaveTransaction::Run(const Options& options, std::string& why,
                                             std::vector<std::string>& notes) {
  replaced_ = 0;
  if (files_.empty()) return Result::Done;
  if (!OpenFolders(why) || !Check(options, why, notes)) return Result::NotWritten;
  auto interrupted = [&] {
    if (!options.interrupted || !options.interrupted->load()) return false;
    RemoveTemporaries();
    why = "interrupted before any file was replaced";
    return true;
  };
  if (!WriteTemporaries(options, why, notes)) {
    RemoveTemporaries();
    return Result::NotWritten;
  }
  if (interrupted()) return Result::Interrupted;
  // A few files are synced one by one; for many, one sync of each file system
  // holds every temporary's bytes (a file synced alone costs a flush of the
  // disk each, and a big project has thousands).
  std::vector<dev_t> synced;
  for (auto& [path, folder] : folders_) {
    if (files_.size() < kSyncEachBelow) {
      (void)::fsync(folder.fd);
      continue;
    }
    struct stat st {};
    if (::fstat(folder.fd, &st) == 0 && std::find(synced.begin(), synced.end(), st.st_dev) != synced.end())
      continue;
    synced.push_back(st.st_dev);
    if (::syncfs(folder.fd) != 0) {
      why = path + ": the disk refused the bytes (" + Reason(errno) + ")";
      RemoveTemporaries();
      return Result::NotWritten;
    }
  }
  // Last look before the renames: nothing has changed under any name while the bytes were written.
  if (!Check(options, why, notes)) {
    RemoveTemporaries();
    return Result::NotWritten;
  }
  if (interrupted()) return Result::Interrupted;
  for (File& f : files_) {
    if (::renameat(f.folderFd, f.temporary.c_str(), f.folderFd, f.name.c_str()) != 0) {
      why = f.path + ": cannot be replaced (" + Reason(errno) + ")";
      RemoveTemporaries();
      for (auto& [path, folder] : folders_) (void)::fsync(folder.fd);
      return replaced_ == 0 ? Result::NotWritten : Result::Partly;
    }
    f.temporary.clear();
    ++replaced_;
  }
  for (auto& [path, folder] : folders_) (void)::fsync(folder.fd);
  return Result::Done;
}

}  // namespace common
