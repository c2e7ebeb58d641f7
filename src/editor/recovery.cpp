/*
 * Carries unsaved script text from one session to the next through files whose names alone decide
 * which is newest. KeepUnsavedScript copies the edit control's buffer into a newly created file,
 * and OfferRecoveredScript later picks one by name and loads it into the control. RecoveryFileName
 * and RecoveryKey must agree on the name's layout, or kept files would not be found again. Both
 * entry points do nothing without an edit control, and loading resets the script's path, title and
 * modified flag.
 */
#include "editor/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "common/file.h"
#include "editor/editor.h"
#include "host/library.h"
#include "platform/profile.h"
#include "script/state.h"

namespace {

namespace fs = std::filesystem;

// A message's %s filled in order.
std::string Format(const char* format, std::initializer_list<std::string_view> values) {
  std::string text = format;
  std::size_t from = 0;
  for (std::string_view v : values) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, v);
    // The search resumes after the inserted value, so a "%s" inside a script title or path is not
    // taken for the next placeholder.
    from = at + v.size();
  }
  return text;
}

const char* ScriptTitle() { return ScriptFileTitle[0] != '\0' ? ScriptFileTitle : UntitledText; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The order of a recovery file's name: its time, then its number within that
// second (0 for none); false for a name that is no recovery file.
bool RecoveryKey(std::string_view name, std::string& stamp, long& number) {
  constexpr std::string_view prefix = "recovered-";
  constexpr std::string_view suffix = ".qmk";
  // At least 10 + 15 + 4 = 29 characters, which keeps the fixed offsets into `rest` below in
  // range.
  if (name.size() < prefix.size() + 15 + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix)
    return false;
  std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Only the shape is checked, eight digits, a dash and six digits, not whether they form a real
  // date or time.
  if (!AllDigits(rest.substr(0, 8)) || rest[8] != '-' || !AllDigits(rest.substr(9, 6))) return false;
  stamp = std::string(rest.substr(0, 15));
  rest.remove_prefix(15);
  number = 0;
  if (rest.empty()) return true;
  // A dash and at most five digits, so the number fits a long; "-12" gives 12, while a lone "-" is
  // refused.
  if (rest[0] != '-' || rest.size() > 6 || !AllDigits(rest.substr(1))) return false;
  number = std::strtol(std::string(rest.substr(1)).c_str(), nullptr, 10);
  return true;
}

// Writes `bytes` to a file that must not exist yet; false with the reason.
bool WriteNewFile(const std::string& path, const char* bytes, std::size_t size, int& error) {
  // O_EXCL makes an existing name fail with EEXIST, which KeepUnsavedScript relies on to move to
  // the next number.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return false;
  }
  std::size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so it counts as EIO instead of looping forever.
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Close can report a late write error; an earlier error is kept because it came first.
  if (::close(fd) != 0 && error == 0) error = errno;
  // A partial file is removed, otherwise the next start could offer it as a complete script.
  if (error != 0) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

void ShowMessage(const std::string& text, UINT icon) {
  MessageBox(0, text.c_str(), ApplicationTitle, MB_OK | icon | MB_TASKMODAL);
}

}  // namespace

std::string RecoveryDirectory() { return fs::path(ProfilePath(ProfileFileName)).parent_path().string(); }

std::string RecoveryFileName(const std::tm& localTime) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime) == 0) stamp[0] = '\0';
  return std::string(RecoveryFilePrefix) + stamp + ".qmk";
}

std::string NewestRecoveryFile(const std::string& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A folder that is missing or unreadable counts as having no recovery file.
  if (ec) return {};
  std::string best, bestStamp;
  long bestNumber = -1;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    std::string stamp;
    long number = 0;
    if (!RecoveryKey(name, stamp, number) || !entry.is_regular_file(ec)) continue;
    // Stamps have a fixed width, so text order is time order. Numbers are compared as values,
    // since as text "-10" would come before "-2".
    if (best.empty() || stamp > bestStamp || (stamp == bestStamp && number > bestNumber)) {
      best = entry.path().string();
      bestStamp = stamp;
      bestNumber = number;
    }
  }
  return best;
}

void KeepUnsavedScript() {
  if (ProfileIsReadOnly() || EditControl == 0) return;
  const std::string dir = RecoveryDirectory();
  std::error_code ec;
  // A failure here is not checked; it surfaces when the file cannot be created, and is reported
  // then.
  fs::create_directories(dir, ec);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string name = RecoveryFileName(local);
  const std::string stem = name.substr(0, name.size() - 4);

  // The buffer stays locked through all attempts because `text` points into it.
  const EditBufferView view = LockEditBuffer(EditControl);
  const char* text = view.text != nullptr ? view.text : "";
  const std::size_t length = view.text != nullptr ? view.length : 0;
  std::string path = (fs::path(dir) / name).string();
  int error = 0;
  bool kept = WriteNewFile(path, text, length, error);
  // A file of the same second is never replaced: the next free number is taken.
  for (int n = 2; !kept && error == EEXIST && n < 100; ++n) {
    path = (fs::path(dir) / (stem + "-" + std::to_string(n) + ".qmk")).string();
    kept = WriteNewFile(path, text, length, error);
  }
  UnlockEditBuffer(EditControl);

  if (kept) {
    ShowMessage(Format(RecoveryKeptMessage, {ScriptTitle(), path}), MB_ICONEXCLAMATION);
  } else {
    ShowMessage(Format(RecoveryLostMessage, {ScriptTitle(), path, std::strerror(error)}), MB_ICONSTOP);
  }
}

void OfferRecoveredScript() {
  if (ProfileIsReadOnly() || EditControl == 0) return;
  const std::string path = NewestRecoveryFile(RecoveryDirectory());
  if (path.empty()) return;
  const int answer = MessageBox(0, Format(RecoveryOfferMessage, {path}).c_str(), ApplicationTitle,
                                MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
  std::error_code ec;
  if (answer != IDYES) {
    const fs::path from(path);
    const std::string name = from.filename().string();
    // RecoveryKey has already matched the prefix, so cutting its length off is in range. If the
    // rename fails, the file keeps its name and is offered again.
    fs::rename(from, from.parent_path() / (DeclinedFilePrefix + name.substr(std::strlen(RecoveryFilePrefix))),
               ec);
    return;
  }
  std::string bytes, why;
  // Exactly 32000 bytes still pass. A zero byte is refused because SetWindowText would end the
  // text there.
  if (!common::ReadWholeFile(path, bytes, why) || bytes.size() > static_cast<std::size_t>(ScriptTextLimit) ||
      bytes.find('\0') != std::string::npos) {
    // The file stays, to be offered again.
    ShowMessage(Format(ReadFailedMessage, {path}), MB_ICONEXCLAMATION);
    return;
  }
  // A changed, untitled script: the unload will ask to save it like any other.
  SetWindowText(EditControl, bytes.c_str());
  // Set after the text, since setting the text clears the control's modification flag.
  SendMessage(EditControl, EM_SETMODIFY, 1, 0);
  ScriptModified = 1;
  ScriptPath[0] = '\0';
  ScriptFileTitle[0] = '\0';
  SetEditorCaption();
  // Removed only after the text has been handed to the control; if removal fails, the same file is
  // offered again.
  fs::remove(path, ec);
}
