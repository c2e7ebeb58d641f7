// Reading a form file's text into items: one per line (the code section after
// the form is one item), each with its place in the bytes. The reader knows the
// file's grammar only: it opens no file, knows no class and infers no type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace designer {

// A line without its leading blanks and its trailing blanks and line break.
std::string_view TrimLine(std::string_view s);

// Reads the hex digits at s[i..] into `value` and leaves i behind them; false
// when there are none or more than eight (no form-file value is wider).
inline bool ReadHexDigits(std::string_view s, std::size_t& i, std::uint64_t& value, std::size_t& digits) {
  value = 0;
  digits = 0;
  for (; i < s.size(); ++i) {
    const char ch = s[i];
    int d;
    if (ch >= '0' && ch <= '9')
      d = ch - '0';
    else if (ch >= 'A' && ch <= 'F')
      d = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f')
      d = ch - 'a' + 10;
    else
      break;
    if (++digits > 8) return false;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return digits > 0;
}

enum class TextItemKind : std::uint8_t {
  Blank,          // an empty line, or one of spaces
  Comment,        // a line that starts with '
  Version,        // VERSION 5.00; value holds the number
  Header,         // a line between VERSION and the form (Object = ..., other Name = value lines)
  Begin,          // Begin Class Name; name holds the class, value the name
  End,            // the End of a Begin block
  Property,       // Name = value, in a block or inside BeginProperty ... EndProperty
  BeginProperty,  // BeginProperty What; name holds What
  EndProperty,
  Other,      // a line inside BeginProperty ... EndProperty that is none of the above
  Attribute,  // after the form: Attribute Name = value; name and value as for Property
  Code,       // after the form and its attributes: the rest of the file, one item
};

const char* TextItemKindName(TextItemKind kind);

// A reference into the side file: FORM1.FRX:0000, "main.frx":0000 or $"x.frx":08CA.
struct SideFileRef {
  std::string file;  // as written, without quotes
  std::uint32_t offset = 0;
  bool quoted = false;
  bool dollar = false;         // $"x.frx": a text kept in the side file
  bool offsetTooLong = false;  // more than eight hex digits: offset then holds 0xFFFFFFFF
};

// Reads `value` (the text after "=") as a side-file reference; a comment may follow it.
std::optional<SideFileRef> ReadSideFileRef(std::string_view value);

struct TextItem {
  TextItemKind kind = TextItemKind::Blank;
  std::uint32_t off = 0;   // the line's first byte
  std::uint32_t len = 0;   // with its line end (Code: the rest of the file)
  std::uint32_t line = 0;  // 1-based
  int depth = 0;  // the Begin block the line belongs to: the form 0, its controls 1, ...; -1 outside the form
  int nest = 0;   // nesting of BeginProperty blocks (their own lines are outside)
  std::string_view text;                // the line without its line end, as written
  std::string_view name;                // see the kinds
  std::string_view value;               // Property, Header, Attribute: everything after "="
  std::optional<SideFileRef> sideFile;  // Property: the value names the side file
};

// A text without the UTF-8 byte order mark an editor may have put before it.
// Visual Basic writes none; a file that has one keeps it, as bytes before its first line.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
inline std::string_view WithoutByteOrderMark(std::string_view s) {
  return s.substr(0, ByteOrderMark.size()) == ByteOrderMark ? s.substr(ByteOrderMark.size()) : s;
}

struct FormText {
  int version = 0;             // the digit before the point of VERSION
  std::string eol = "\r\n";    // the first line's end
  bool byteOrderMark = false;  // the file begins with one; the first item begins behind it
  std::vector<TextItem> items;
  // The first fault in the file: the items hold everything before it (and the
  // Begin line of a block nested too deeply). errorLine 0: the fault is the
  // file's as a whole.
  bool ok = true;
  std::size_t errorLine = 0;
  std::string error;
};

inline constexpr int MaxBlockDepth = 64;
inline constexpr std::size_t MaxLineLength = 65535;

// The items of a form file's bytes. The items' texts point into `bytes`. Names
// may hold letters of `codePage` (the one the project was written in).
FormText ReadFormText(std::string_view bytes, int codePage = 1252);

// The items one per line, as the reader's tests compare them.
std::string DumpFormText(const FormText& text);

// A control's or form's name as a Begin line writes it: letters (those of the
// code page too), digits and '_', not starting with a digit.
bool IsFormFileName(std::string_view name, int codePage);

// The Begin line's class names of a form.
bool IsFormFileClass(std::string_view cls);

}  // namespace designer
