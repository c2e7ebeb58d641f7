// Private profile (INI) files.
//
// The file is read afresh on every call and rewritten as a whole on every
// change, so nothing is cached between the add-in and other programs that may
// edit the same file. Every line we do not change is written back exactly as
// it was read: comments, blank lines, other sections, key order and the file's
// own line ending. A change is written to a temporary file beside the real one
// and renamed over it (common/file.h), so an interrupted write never leaves half
// a file.
#include "platform/profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/file.h"
#include "common/text.h"

namespace {

namespace fs = std::filesystem;

struct ProfileSettings {
  std::string directoryOverride;  // empty: from the environment
  bool readOnly = false;
};

ProfileSettings& Settings() {
  static ProfileSettings settings;
  return settings;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file as read, without its line break.
struct Line {
  std::string text;
};

struct ProfileFile {
  std::vector<Line> lines;
  std::string newline = "\r\n";  // the file's own line ending, for lines we add
  bool endsWithNewline = true;
};

// What a line is: a section header (with its name), a key line (with key and
// value), or anything else (comment, blank, stray text).
struct LineInfo {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view name;   // section name or key
  std::string_view value;  // key lines: the raw value, trimmed
};

LineInfo Classify(const std::string& text) {
  LineInfo info;
  std::string_view s = Trim(text);
  if (s.empty() || s.front() == ';') return info;
  if (s.front() == '[') {
    std::size_t close = s.find(']');
    if (close == std::string_view::npos) return info;
    info.kind = LineInfo::Kind::Section;
    info.name = Trim(s.substr(1, close - 1));
    return info;
  }
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return info;
  info.kind = LineInfo::Kind::Key;
  info.name = Trim(s.substr(0, eq));
  info.value = Trim(s.substr(eq + 1));
  return info;
}

// The file's bytes; nothing when there is no regular file to read (a folder or
// a FIFO reads as no file, and is never waited on).
std::optional<std::string> ReadProfileBytes(const std::string& path) {
  std::string bytes, why;
  if (!common::ReadWholeFile(path, bytes, why)) return std::nullopt;
  return bytes;
}

ProfileFile ParseProfile(const std::string& content) {
  ProfileFile file;
  if (content.empty()) return file;
  std::size_t firstBreak = content.find('\n');
  file.newline = (firstBreak != std::string::npos && firstBreak > 0 && content[firstBreak - 1] == '\r')
                     ? "\r\n"
                 : (firstBreak != std::string::npos) ? "\n"
                                                     : "\r\n";
  file.endsWithNewline = content.back() == '\n';
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string text = content.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    file.lines.push_back(Line{std::move(text)});
    start = end + 1;
  }
  return file;
}

std::string Serialize(const ProfileFile& file) {
  std::string out;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    out += file.lines[i].text;
    if (i + 1 < file.lines.size() || file.endsWithNewline) out += file.newline;
  }
  return out;
}

ProfileFile LoadProfile(const std::string& path) {
  auto content = ReadProfileBytes(path);
  if (!content) return ProfileFile{};
  return ParseProfile(*content);
}

// The range of lines [header, end) of the first section of this name; header
// is npos when the file has no such section.
struct SectionRange {
  std::size_t header = std::string::npos;
  std::size_t end = 0;
};

SectionRange FindSection(const ProfileFile& file, std::string_view section) {
  SectionRange range;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    LineInfo info = Classify(file.lines[i].text);
    if (info.kind != LineInfo::Kind::Section) continue;
    if (range.header != std::string::npos) {
      range.end = i;
      return range;
    }
    if (common::EqualsAsciiNoCase(info.name, section)) range.header = i;
  }
  if (range.header != std::string::npos) range.end = file.lines.size();
  return range;
}

std::optional<std::size_t> FindKey(const ProfileFile& file, const SectionRange& range, std::string_view key) {
  if (range.header == std::string::npos) return std::nullopt;
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    LineInfo info = Classify(file.lines[i].text);
    if (info.kind == LineInfo::Kind::Key && common::EqualsAsciiNoCase(info.name, key)) return i;
  }
  return std::nullopt;
}

// A value as a program reads it: trimmed, and without one pair of quotes around it.
std::string ValueText(std::string_view raw) {
  if (raw.size() >= 2 &&
      ((raw.front() == '"' && raw.back() == '"') || (raw.front() == '\'' && raw.back() == '\''))) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return std::string(raw);
}

// The folder is made when missing; a link is replaced through to its target,
// and the file keeps its mode.
bool WriteAtomically(const std::string& path, const std::string& content) {
  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
  }
  std::string why;
  return common::WriteFileAtomically(path, content, why);
}

// Copies text into a caller's buffer the classic way: at most size-1 characters and a zero.
int CopyOut(std::string_view text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t n = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// A list of names, each ended by a zero, the whole ended by a second zero.
// When it does not fit, it is cut and still ends with two zeros (the classic size - 2).
int CopyOutList(const std::vector<std::string>& names, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t room = static_cast<std::size_t>(size) - 1;  // keep one for the final zero
  std::size_t at = 0;
  bool cut = false;
  for (const auto& name : names) {
    if (at + name.size() + 1 > room) {
      std::size_t fit = room - at;
      for (std::size_t i = 0; i + 1 < fit; ++i) buffer[at + i] = name[i];
      if (fit > 0) buffer[at + fit - 1] = '\0';
      at = room;
      cut = true;
      break;
    }
    for (std::size_t i = 0; i < name.size(); ++i) buffer[at + i] = name[i];
    at += name.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  if (cut) return size - 2;
  return static_cast<int>(at);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// The folder of profile files named without a directory.
static std::string ProfileDirectory() {
  if (!Settings().directoryOverride.empty()) return Settings().directoryOverride;
  const char* configDir = std::getenv("QUILMARK_CONFIG_DIR");
  if (configDir != nullptr && *configDir != '\0') return std::string(configDir);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quilmark";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/quilmark";
  return std::string(".");
}

std::string ProfilePath(const char* fileName) {
  std::string name = fileName != nullptr ? fileName : "";
  if (name.find('/') != std::string::npos) return name;
  std::string dir = ProfileDirectory();
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  dir.append(name);
  return dir;
}

void SetProfileDirectory(const std::string& dir) { Settings().directoryOverride = dir; }

void SetProfileReadOnly(bool readOnly) { Settings().readOnly = readOnly; }

bool ProfileIsReadOnly() { return Settings().readOnly; }

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* fileName) {
  ProfileFile file = LoadProfile(ProfilePath(fileName));
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const auto& line : file.lines) {
      LineInfo info = Classify(line.text);
      if (info.kind == LineInfo::Kind::Section) names.emplace_back(info.name);
    }
    return CopyOutList(names, buffer, size);
  }
  SectionRange range = FindSection(file, section);
  if (key == nullptr) {
    std::vector<std::string> names;
    if (range.header != std::string::npos) {
      for (std::size_t i = range.header + 1; i < range.end; ++i) {
        LineInfo info = Classify(file.lines[i].text);
        if (info.kind == LineInfo::Kind::Key) names.emplace_back(info.name);
      }
    }
    return CopyOutList(names, buffer, size);
  }
  auto at = FindKey(file, range, key);
  if (at) return CopyOut(ValueText(Classify(file.lines[*at].text).value), buffer, size);
  return CopyOut(Trim(defaultValue != nullptr ? defaultValue : ""), buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  // A missing key, or one with an empty value, gives the default; otherwise
  // the leading decimal integer, read up to the first character that is not a digit.
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  char text[256];
  int n = GetPrivateProfileString(section, key, "", text, static_cast<int>(sizeof text), fileName);
  if (n == 0) return static_cast<UINT>(defaultValue);
  std::string_view s(text, static_cast<std::size_t>(n));
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  // Arithmetic modulo 2^32, as the 32-bit result would wrap; unsigned, so never undefined.
  std::uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
  }
  if (negative) value = 0u - value;
  return value;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (section == nullptr)
    return (key == nullptr && value == nullptr) ? TRUE : FALSE;  // a flush: nothing cached
  // A line break in any part, a ']' in the section or a '=' in the key would
  // write lines that read back as other sections or keys: refused.
  std::string_view sectionName = Trim(section);
  if (sectionName.empty() || HasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos) {
    return FALSE;
  }
  std::string_view keyName = key != nullptr ? Trim(key) : std::string_view{};
  if (key != nullptr &&
      (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
       keyName.front() == '[' || keyName.front() == ';')) {
    return FALSE;
  }
  if (value != nullptr && HasLineBreak(value)) return FALSE;
  if (Settings().readOnly) return TRUE;  // dropped on purpose: the caller's settings stay as they are

  std::string path = ProfilePath(fileName);
  std::optional<std::string> content = ReadProfileBytes(path);
  ProfileFile file = content ? ParseProfile(*content) : ProfileFile{};
  SectionRange range = FindSection(file, sectionName);

  if (key == nullptr) {
    // Deletes the section: its header and every line up to the next section.
    if (range.header == std::string::npos) return TRUE;
    file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(range.header),
                     file.lines.begin() + static_cast<std::ptrdiff_t>(range.end));
  } else if (value == nullptr) {
    auto at = FindKey(file, range, keyName);
    if (!at) return TRUE;
    file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  } else {
    auto at = FindKey(file, range, keyName);
    if (at) {
      // Keeps the key as the file spells it; only the value changes.
      std::string& text = file.lines[*at].text;
      std::size_t eq = text.find('=');
      text = std::string(Trim(std::string_view(text).substr(0, eq))) + "=" + value;
    } else if (range.header != std::string::npos) {
      // After the section's last non-blank line, so blank lines between sections stay where they are.
      std::size_t insertAt = range.end;
      while (insertAt > range.header + 1 && Trim(file.lines[insertAt - 1].text).empty()) --insertAt;
      file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                        Line{std::string(keyName) + "=" + value});
    } else {
      if (!file.lines.empty() && !file.endsWithNewline) file.endsWithNewline = true;
      file.lines.push_back(Line{"[" + std::string(sectionName) + "]"});
      file.lines.push_back(Line{std::string(keyName) + "=" + value});
      file.endsWithNewline = true;
    }
  }
  return WriteAtomically(path, Serialize(file)) ? TRUE : FALSE;
}
