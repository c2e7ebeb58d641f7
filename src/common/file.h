// Whole-file reading and the one way a user's file is replaced.
#pragma once

#include <string>
#include <vector>

namespace common {

// Reads a regular file whole. False with `why` (the system's reason, or "Is a
// directory" / "not a regular file") when it cannot; a FIFO or device is refused
// before it is opened, so nothing waits on a writer that never comes.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why);

// The file a path finally names: a symbolic link is followed to its target, so
// that replacing it keeps the link. The path itself when it names no link.
std::string ResolveLinks(const std::string& path);

// One file's new bytes, written and synced to a temporary file beside the
// target, not yet in its place. Commit renames it over the target and syncs the
// folder, so a crash leaves either the old bytes or the new under the name.
// The replacement keeps the target's mode and, where the process may, its owner;
// a new file gets the mode a new file would. A PendingFile that is never
// committed removes its temporary file.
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
  bool Prepare(const std::string& path, const std::string& bytes, std::string& why);
  // Puts the new bytes in place. False with `why` when the rename fails; the
  // target then holds its old bytes.
  bool Commit(std::string& why);
  // Removes the temporary file without touching the target.
  void Discard();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  bool prepared() const { return !temporary_.empty(); }

 private:
  std::string target_;     // the file finally replaced (links followed)
  std::string temporary_;  // empty once committed or discarded
};

// Prepare and Commit in one step.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& why);

}  // namespace common
