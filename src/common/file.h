// Whole-file reading and the one way a user's file is replaced.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// Reads a regular file whole. False with `why` (the system's reason, or "Is a
// directory" / "not a regular file") when it cannot; a FIFO or device is refused
// before it is opened, so nothing waits on a writer that never comes. What it
// found is remembered under `path` (see StampWhenRead).
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why);

// Which file a name held, and what it held: the file (device and inode), its
// size and its time of change. Another tool that edits the file in place, puts
// a new file under the name or moves the folder away changes the stamp.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what `path` names now, links followed; `exists` false when nothing.
FileStamp StampOf(const std::string& path);
// The stamp of what ReadWholeFile last read under `path` (spelled as it was
// read), taken before its bytes were read; false when it never read it.
bool StampWhenRead(const std::string& path, FileStamp& stamp);
// Forgets every stamp: what a new batch of work reads starts the record afresh.
void ForgetReads();
// Remembers what `path` names now as what was read under it: a file this
// process has just written holds what it was given, as if read back.
void NoteWritten(const std::string& path);

// A file's bytes as a save writes them, without holding them all: the first
// `baseSize` bytes of the file `base` as it was read (`baseStamp` says what it
// was then), copied from it when the save is written, and then `tail`, held
// here. A side file a gigabyte long that a save adds a picture to is copied,
// never held. A save refuses a base that is no longer what was read.
struct FileContent {
  std::string base;  // "" when every byte is in `tail`
  FileStamp baseStamp;
  std::uint64_t baseSize = 0;
  std::string tail;

  FileContent() = default;
  // Every byte held (a form file, a module, a side file made here).
  FileContent(std::string bytes) : tail(std::move(bytes)) {}  // NOLINT(google-explicit-constructor)
  FileContent(const char* bytes) : tail(bytes) {}             // NOLINT(google-explicit-constructor)

  std::uint64_t size() const { return baseSize + tail.size(); }
  bool empty() const { return size() == 0; }
  // The same bytes: the same file as read (by its stamp, whatever its name's
  // spelling) and the same bytes behind it.
  bool SameAs(const FileContent& o) const {
    return baseSize == o.baseSize && (baseSize == 0 || baseStamp == o.baseStamp) && tail == o.tail;
  }
  // Whether these bytes begin with all of `o`'s, as far as can be told without
  // reading: `o` is empty, or both build on one file as read and `o`'s bytes
  // behind it begin these.
  bool BeginsWith(const FileContent& o) const;
};

// A regular file open for reading ranges of it (side files: only the records a
// form refers to are read), refused as ReadWholeFile refuses a file. Its stamp
// is taken when it is opened and remembered as ReadWholeFile remembers it.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  bool Open(const std::string& path, std::string& why);
  // The `n` bytes at `offset`; false when the file ends before them or cannot be read.
  bool ReadAt(std::uint64_t offset, std::size_t n, std::string& out) const;
  const FileStamp& stamp() const { return stamp_; }

 private:
  int fd_ = -1;
  FileStamp stamp_;
};

// The `n` bytes at `offset` of the file `path`, provided it is still what
// `stamp` says it was when read; false when it is not, or they are not there.
// Nothing is remembered of this reading.
bool ReadRangeIfUnchanged(const std::string& path, const FileStamp& stamp, std::uint64_t offset,
                          std::size_t n, std::string& out);

// Every byte of `content`, its base read from the file when it is still what
// was read; false when it is not. For what is small, or checked whole.
bool ReadContent(const FileContent& content, std::string& out);

// Writes `content` into the empty file open as `fd`: its base copied from the
// file read (in the kernel where it can, holes kept as holes, else through a
// bounded buffer), after checking that the file is still what was read, then
// its tail. False with `why` (the reason, without a file's name, or
// "BASE: was changed by another program since it was read").
bool WriteContent(int fd, const FileContent& content, std::string& why);

// The file a path finally names: a symbolic link is followed to its target, so
// that replacing it keeps the link. The path itself when it names no link.
std::string ResolveLinks(const std::string& path);

// Whether `path`, with every link followed, lies below `folder` (links followed
// too). A path that does not exist is judged by its folder.
bool LiesWithin(const std::string& path, const std::string& folder);

// The temporary files this program writes beside a target are named
// ".qmtmp-PID-XXXXXX": short, whatever the target's name is, and saying which
// process wrote them. One whose process is gone was left by a kill; it is
// removed on the next save into its folder. Names of any other shape, and the
// temporaries of a process still running, are never touched.
bool IsOurTemporaryName(std::string_view name, long& pid);
// Removes the stale temporaries of the folder open as `folderFd`; how many.
std::size_t RemoveStaleTemporaries(int folderFd);

// What a save does with a symbolic link that it finds under a target's name.
enum class Links {
  Keep,     // the file the link names is replaced; the link stays (the user's own forms)
  Replace,  // the link itself is replaced by the file (an output folder: nothing is written through it)
};

// One file's new bytes, written and synced to a temporary file beside the
// target, not yet in its place. Commit renames it over the target and syncs the
// folder, so a crash leaves either the old bytes or the new under the name.
// The replacement keeps the target's mode and, where the process may, its owner
// and group (`note` says when it could not); a new file gets the mode a new
// file would. A PendingFile that is never committed removes its temporary file.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  ~PendingFile();

  // Writes `bytes` for `path`. False with `why` when the folder takes no new file
  // or the disk refuses the bytes; nothing is then left behind.
  bool Prepare(const std::string& path, const FileContent& bytes, std::string& why);
  // Puts the new bytes in place. False with `why` when the rename fails; the
  // target then holds its old bytes.
  bool Commit(std::string& why);
  // Removes the temporary file without touching the target.
  void Discard();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  const std::string& note() const { return note_; }
  bool prepared() const { return !temporary_.empty(); }

 private:
  std::string target_;     // the file finally replaced (links followed)
  std::string temporary_;  // empty once committed or discarded
  std::string note_;
};

// Prepare and Commit in one step.
bool WriteFileAtomically(const std::string& path, const FileContent& bytes, std::string& why);

// A save of many files as one transaction. Every target is first checked to
// be still what was read (or, when it was never read, what it was when the
// save began); every temporary is written, synced, and its folder synced once;
// then, only when nothing has changed under any name and no interrupt came,
// the temporaries are renamed over their targets in the order they were added,
// and each folder is synced once more. Each folder is held open from the
// start, so a folder renamed away and replaced midway is noticed (its files'
// stamps change) and never written into by a name it no longer has.
class SaveTransaction {
 public:
  enum class Result {
    Done,         // every file is in place
    NotWritten,   // refused or failed before any target was replaced: every target holds its old bytes
    Interrupted,  // an interrupt came before the first rename: nothing was replaced
    Partly,       // a rename failed midway: `replaced()` says how many of the first files are in place
  };
  struct Options {
    bool force = false;  // replace read-only files too
    const std::atomic<bool>* interrupted = nullptr;
  };

  SaveTransaction() = default;
  SaveTransaction(const SaveTransaction&) = delete;
  SaveTransaction& operator=(const SaveTransaction&) = delete;
  ~SaveTransaction();

  // Adds a file to replace, in the order of the renames (side files before the
  // forms that point into them). `expected`: what the name held when it was
  // read (its stamp, or "nothing"); without it, what it holds now.
  void Add(const std::string& path, FileContent bytes, Links links, std::optional<FileStamp> expected);

  // Runs the whole transaction. `why` names the file and the reason when it is
  // not Done; `notes` gathers what the user should know of a save that went
  // on (a link replaced, a hard link split, an owner or group not kept).
  [[nodiscard]] Result Run(const Options& options, std::string& why, std::vector<std::string>& notes);

  std::size_t size() const { return files_.size(); }
  std::size_t replaced() const { return replaced_; }
  const std::string& path(std::size_t i) const { return files_[i].path; }

 private:
  struct File {
    std::string path;  // as given
    FileContent bytes;
    Links links = Links::Keep;
    std::optional<FileStamp> expected;
    std::string folder;     // of the file finally replaced
    std::string name;       // its name in that folder
    int folderFd = -1;      // borrowed from folders_
    std::string temporary;  // its name in that folder, once written
    bool looked = false;    // the first look is done
    bool exists = false;    // a regular file is there, as `existing`
    struct stat existing {};
  };
  struct Folder {
    int fd = -1;
  };
  bool OpenFolders(std::string& why);
  bool WriteTemporaries(const Options& options, std::string& why, std::vector<std::string>& notes);
  bool Check(const Options& options, std::string& why, std::vector<std::string>& notes);
  void RemoveTemporaries();

  std::vector<File> files_;
  std::map<std::string, Folder> folders_;
  std::size_t replaced_ = 0;
};

}  // namespace common
