// The form file's grammar: VERSION, the lines before the form, Begin ... End
// blocks of property lines and BeginProperty ... EndProperty groups, and what
// follows the form. The reader stops at the first line that breaks it.
#include "designer/form_reader.h"

#include <cctype>

#include <algorithm>
#include <cstdio>

#include "common/text.h"

namespace designer {

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

namespace {

std::string_view Trim(std::string_view s) { return TrimLine(s); }

bool StartsWordNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size() || !common::EqualsAsciiNoCase(s.substr(0, word.size()), word)) return false;
  return s.size() == word.size() || s[word.size()] == ' ' || s[word.size()] == '\t';
}

std::string_view NextWord(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

bool IsIdentStart(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; }
bool IsIdentChar(char ch) { return IsIdentStart(ch) || (ch >= '0' && ch <= '9'); }

// A control's name: letters, digits and '_', where the letters may be those of
// the code page the project was written in (mnProducción, or a double-byte
// character as one letter). It starts with a letter or '_'.
}  // namespace

bool IsFormFileName(std::string_view s, int codePage) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      if (!common::IsCodePageLetterAt(s, i, codePage)) return false;
      i += common::CharLengthAt(s, i, codePage);
      continue;
    }
    if (i == 0 ? !IsIdentStart(s[i]) : !IsIdentChar(s[i])) return false;
    ++i;
  }
  return true;
}

namespace {

bool IsIdentifier(std::string_view s, int codePage) { return IsFormFileName(s, codePage); }

// Lines that only a form's code section holds: a Begin block still open when
// one of them comes was not closed before the code.
bool IsCodeLine(std::string_view t) {
  static constexpr std::string_view kWords[] = {"Attribute", "Sub",     "Function", "Private",   "Public",
                                                "Option",    "Declare", "Global",   "Dim",       "Const",
                                                "DefInt",    "DefStr",  "DefLng",   "Static",    "Property",
                                                "Type",      "Friend",  "Event",    "Implements"};
  for (std::string_view w : kWords)
    if (StartsWordNoCase(t, w)) return true;
  return false;
}

struct Line {
  std::uint32_t off, len;  // with the line end
  std::string_view text;   // without it
};

struct Reader {
  std::string_view src;
  FormText& out;
  int codePage;
  std::vector<Line> lines;
  std::size_t at = 0;

  bool Fail(std::size_t lineNo, std::string why) {
    if (out.ok) {
      out.ok = false;
      out.errorLine = lineNo;
      out.error = std::move(why);
    }
    return false;
  }

  bool Split() {
    // Lines that end in a carriage return alone (as an old Macintosh editor
    // wrote them) would read as one line; say so rather than fault its end.
    if (src.find('\n') == std::string_view::npos) {
      const std::size_t cr = src.find('\r');
      if (cr != std::string_view::npos && cr + 1 < src.size())
        return Fail(0, "its lines end in a carriage return alone; only CR LF or LF line ends can be read");
    }
    std::size_t pos = 0;
    while (pos < src.size()) {
      std::size_t nl = src.find('\n', pos);
      std::size_t end = nl == std::string_view::npos ? src.size() : nl + 1;
      std::string_view text = src.substr(pos, end - pos);
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (text.size() > MaxLineLength)
        return Fail(lines.size() + 1, "line too long (" + std::to_string(text.size()) + " characters)");
      lines.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(end - pos), text});
      pos = end;
    }
    std::size_t firstNl = src.find('\n');
    out.eol = (firstNl != std::string_view::npos && firstNl > 0 && src[firstNl - 1] == '\r') ? "\r\n"
              : firstNl != std::string_view::npos                                            ? "\n"
                                                                                             : "\r\n";
    return true;
  }

  TextItem& Emit(TextItemKind kind, const Line& ln, int depth, int nest = 0) {
    TextItem it;
    it.kind = kind;
    it.off = ln.off;
    it.len = ln.len;
    it.line = static_cast<std::uint32_t>(&ln - lines.data()) + 1;
    it.depth = depth;
    it.nest = nest;
    it.text = ln.text;
    out.items.push_back(it);
    return out.items.back();
  }

  // Why a Begin line is none. A name whose bytes above ASCII are no letters of
  // the code page is most often a name in another code page (a Chinese name
  // read as Windows-1252): say which code page it was read in.
  std::string BeginLineFault(std::string_view name) const {
    const bool national =
        std::any_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    if (!national || IsIdentifier(name, codePage)) return "malformed Begin line";
    return "malformed Begin line: the name holds characters that are no letters of code page " +
           std::to_string(codePage);
  }

  // A blank or comment line; false for any other.
  bool Quiet(const Line& ln, std::string_view t, int depth, int nest = 0) {
    if (t.empty()) {
      Emit(TextItemKind::Blank, ln, depth, nest);
      return true;
    }
    if (t.front() == '\'') {
      Emit(TextItemKind::Comment, ln, depth, nest);
      return true;
    }
    return false;
  }

  // "Name = value" (`t` trimmed, holding an "=").
  void Assignment(TextItemKind kind, const Line& ln, std::string_view t, int depth, int nest) {
    std::size_t eq = t.find('=');
    TextItem& it = Emit(kind, ln, depth, nest);
    it.name = Trim(t.substr(0, eq));
    it.value = t.substr(eq + 1);
    if (kind == TextItemKind::Property) it.sideFile = ReadSideFileRef(it.value);
  }

  // The lines of a BeginProperty group, its EndProperty included.
  bool Group(const Line& open, int depth) {
    std::string_view rest = Trim(open.text).substr(13);
    Emit(TextItemKind::BeginProperty, open, depth).name = NextWord(rest);
    int nest = 1;
    while (at < lines.size()) {
      const Line& in = lines[at];
      std::string_view t = Trim(in.text);
      ++at;
      if (StartsWordNoCase(t, "BeginProperty")) {
        std::string_view r = t.substr(13);
        Emit(TextItemKind::BeginProperty, in, depth, nest).name = NextWord(r);
        ++nest;
        continue;
      }
      if (common::EqualsAsciiNoCase(t, "EndProperty")) {
        Emit(TextItemKind::EndProperty, in, depth, --nest);
        if (nest == 0) return true;
        continue;
      }
      if (Quiet(in, t, depth, nest)) continue;
      if (t.find('=') != std::string_view::npos)
        Assignment(TextItemKind::Property, in, t, depth, nest);
      else
        Emit(TextItemKind::Other, in, depth, nest);
    }
    return Fail(static_cast<std::size_t>(&open - lines.data()) + 1, "BeginProperty without EndProperty");
  }

  // The lines of a Begin block after its Begin line, its End included.
  bool Block(int depth, std::string_view cls, std::string_view name) {
    if (depth > MaxBlockDepth) return Fail(at, "controls nested too deeply");
    const std::size_t beginLine = at;  // the Begin line, 1-based
    while (at < lines.size()) {
      const Line& ln = lines[at];
      std::size_t lineNo = at + 1;
      std::string_view t = Trim(ln.text);
      ++at;
      if (Quiet(ln, t, depth)) continue;

      if (common::EqualsAsciiNoCase(t, "End")) {
        Emit(TextItemKind::End, ln, depth);
        return true;
      }
      if (StartsWordNoCase(t, "Begin")) {
        std::string_view rest = t.substr(5);
        std::string_view childCls = NextWord(rest);
        std::string_view childName = NextWord(rest);
        if (childCls.empty() || !IsIdentifier(childName, codePage) || !Trim(rest).empty())
          return Fail(lineNo, BeginLineFault(childName));
        if (IsFormFileClass(childCls)) return Fail(lineNo, "a form inside a form");
        TextItem& it = Emit(TextItemKind::Begin, ln, depth + 1);
        it.name = childCls;
        it.value = childName;
        if (!Block(depth + 1, childCls, childName)) return false;
        continue;
      }
      if (StartsWordNoCase(t, "BeginProperty")) {
        if (!Group(ln, depth)) return false;
        continue;
      }
      std::size_t eq = t.find('=');
      std::string_view prop = eq == std::string_view::npos ? std::string_view{} : Trim(t.substr(0, eq));
      if (prop.empty() || prop.find_first_of(" \t") != std::string_view::npos) {
        if (IsCodeLine(t))
          return Fail(lineNo, "\"Begin " + std::string(cls) + " " + std::string(name) + "\" (line " +
                                  std::to_string(beginLine) + ") is not closed before the code");
        return Fail(lineNo, "malformed property line");
      }
      Assignment(TextItemKind::Property, ln, t, depth, 0);
    }
    return Fail(lines.size(), "unexpected end of file: \"Begin " + std::string(cls) + " " +
                                  std::string(name) + "\" has no End");
  }

  // The form's End must be the last line of its blocks: a Begin, a property or
  // another End right behind it shows an End too many inside the form, which
  // would otherwise carry the controls after it into the code section. The
  // same lines behind the Attribute lines that follow the form are an End too
  // many as well: no code comes before those.
  bool NothingOfTheFormAfterItsEnd() {
    const std::size_t formEnd = at;  // 1-based line of the form's End
    bool attributes = false;         // behind the form's Attribute lines
    for (std::size_t i = at; i < lines.size(); ++i) {
      std::string_view t = Trim(lines[i].text);
      if (t.empty() || t.front() == '\'') continue;
      if (StartsWordNoCase(t, "Attribute")) {
        attributes = true;
        continue;
      }
      bool structure = common::EqualsAsciiNoCase(t, "End") || StartsWordNoCase(t, "Begin") ||
                       StartsWordNoCase(t, "BeginProperty") || common::EqualsAsciiNoCase(t, "EndProperty");
      if (structure && attributes)
        return Fail(i + 1, "\"" + std::string(t) + "\" after the form's End and its Attribute lines");
      if (!structure && !attributes) {
        std::size_t eq = t.find('=');
        std::string_view lhs = eq == std::string_view::npos ? std::string_view{} : Trim(t.substr(0, eq));
        structure = !lhs.empty() && IsIdentifier(lhs, codePage);
      }
      if (!structure) return true;
      return Fail(formEnd, "an End where a property or Begin is expected (the form's lines go on at line " +
                               std::to_string(i + 1) + ")");
    }
    return true;
  }

  bool Run() {
    if (src.size() >= 2 && static_cast<unsigned char>(src[1]) == 0xCC)
      return Fail(0, "a binary form file (saved in binary format); only text forms can be read");
    if (!Split()) return false;
    // A byte order mark is no part of the first line: the items begin behind it,
    // and the bytes before the form's Begin line (the mark among them) are kept as they are.
    if (!lines.empty() && WithoutByteOrderMark(lines[0].text).size() != lines[0].text.size()) {
      out.byteOrderMark = true;
      constexpr auto n = static_cast<std::uint32_t>(ByteOrderMark.size());
      lines[0] = {lines[0].off + n, lines[0].len - n, lines[0].text.substr(n)};
    }
    // Comment lines may come before VERSION.
    while (at < lines.size() && Quiet(lines[at], Trim(lines[at].text), -1)) ++at;
    if (at >= lines.size()) return Fail(lines.empty() ? 1 : lines.size(), "no VERSION line: not a form file");
    std::string_view v = Trim(lines[at].text);
    if (!StartsWordNoCase(v, "VERSION")) return Fail(at + 1, "no VERSION line: not a form file");
    std::string_view num = Trim(v.substr(7));
    if (num.empty() || num[0] < '1' || num[0] > '6') return Fail(at + 1, "unknown form file version");
    out.version = num[0] - '0';
    Emit(TextItemKind::Version, lines[at], -1).value = num;
    ++at;
    // Object= lines and the like, up to the form's Begin line.
    while (at < lines.size() && !StartsWordNoCase(Trim(lines[at].text), "Begin")) {
      std::string_view t = Trim(lines[at].text);
      if (!Quiet(lines[at], t, -1)) {
        if (!StartsWordNoCase(t, "Object") && t.find('=') == std::string_view::npos)
          return Fail(at + 1, "malformed line before the form");
        if (t.find('=') != std::string_view::npos)
          Assignment(TextItemKind::Header, lines[at], t, -1, 0);
        else
          Emit(TextItemKind::Header, lines[at], -1).name = t;
      }
      ++at;
    }
    if (at >= lines.size()) return Fail(lines.size(), "unexpected end of file: no form in it");
    const Line& begin = lines[at];
    std::string_view rest = Trim(begin.text).substr(5);
    std::string_view cls = NextWord(rest);
    std::string_view name = NextWord(rest);
    if (!IsFormFileClass(cls)) return Fail(at + 1, "the file's first block is not a form");
    if (!IsIdentifier(name, codePage) || !Trim(rest).empty()) return Fail(at + 1, BeginLineFault(name));
    TextItem& it = Emit(TextItemKind::Begin, begin, 0);
    it.name = cls;
    it.value = name;
    ++at;
    if (!Block(0, cls, name)) return false;
    if (!NothingOfTheFormAfterItsEnd()) return false;
    // After the form: its attributes, then the code.
    while (at < lines.size() && StartsWordNoCase(Trim(lines[at].text), "Attribute")) {
      std::string_view t = Trim(lines[at].text).substr(9);
      if (t.find('=') != std::string_view::npos) {
        Assignment(TextItemKind::Attribute, lines[at], t, -1, 0);
      } else {
        Emit(TextItemKind::Attribute, lines[at], -1).name = Trim(t);
      }
      ++at;
    }
    if (at < lines.size()) {
      TextItem& code = Emit(TextItemKind::Code, lines[at], -1);
      code.len = static_cast<std::uint32_t>(src.size()) - code.off;
    }
    return true;
  }
};

}  // namespace

bool IsFormFileClass(std::string_view cls) {
  return common::EqualsAsciiNoCase(cls, "Form") || common::EqualsAsciiNoCase(cls, "VB.Form") ||
         common::EqualsAsciiNoCase(cls, "MDIForm") || common::EqualsAsciiNoCase(cls, "VB.MDIForm");
}

std::optional<SideFileRef> ReadSideFileRef(std::string_view v) {
  SideFileRef ref;
  v = Trim(v);
  ref.dollar = !v.empty() && v.front() == '$';
  if (ref.dollar) v.remove_prefix(1);
  ref.quoted = !v.empty() && v.front() == '"';
  std::size_t colon;
  if (ref.quoted) {
    std::size_t close = v.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= v.size() || v[close + 1] != ':') return std::nullopt;
    ref.file = std::string(v.substr(1, close - 1));
    colon = close + 1;
  } else {
    colon = v.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    ref.file = std::string(v.substr(0, colon));
    if (ref.file.find_first_of(" \t'\"") != std::string::npos) return std::nullopt;
  }
  std::size_t i = colon + 1;
  std::uint64_t off = 0;
  std::size_t digits = 0;
  if (!ReadHexDigits(v, i, off, digits)) {
    // More than eight digits: still a reference, to a place no side file has
    // (it reads as one beyond the file's end, and is warned of as such).
    std::size_t end = colon + 1;
    while (end < v.size() && std::isxdigit(static_cast<unsigned char>(v[end])) != 0) ++end;
    if (end - (colon + 1) <= 8) return std::nullopt;
    i = end;
    ref.offsetTooLong = true;
    off = 0xFFFFFFFFu;
  }
  std::string_view rest = Trim(v.substr(i));
  if (!rest.empty() && rest.front() != '\'') return std::nullopt;
  ref.offset = static_cast<std::uint32_t>(off);
  return ref;
}

FormText ReadFormText(std::string_view bytes, int codePage) {
  FormText out;
  Reader r{bytes, out, codePage, {}, 0};
  (void)r.Run();
  return out;
}

const char* TextItemKindName(TextItemKind kind) {
  switch (kind) {
    case TextItemKind::Blank: return "Blank";
    case TextItemKind::Comment: return "Comment";
    case TextItemKind::Version: return "Version";
    case TextItemKind::Header: return "Header";
    case TextItemKind::Begin: return "Begin";
    case TextItemKind::End: return "End";
    case TextItemKind::Property: return "Property";
    case TextItemKind::BeginProperty: return "BeginProperty";
    case TextItemKind::EndProperty: return "EndProperty";
    case TextItemKind::Other: return "Other";
    case TextItemKind::Attribute: return "Attribute";
    case TextItemKind::Code: return "Code";
  }
  return "?";
}

std::string DumpFormText(const FormText& text) {
  std::string s = "version " + std::to_string(text.version) + " eol " + (text.eol == "\r\n" ? "CRLF" : "LF") +
                  (text.byteOrderMark ? " byte-order-mark" : "") + "\n";
  for (const TextItem& it : text.items) {
    s += std::to_string(it.line) + " @" + std::to_string(it.off) + "+" + std::to_string(it.len) + " d" +
         std::to_string(it.depth);
    if (it.nest) s += " n" + std::to_string(it.nest);
    s += " ";
    s += TextItemKindName(it.kind);
    switch (it.kind) {
      case TextItemKind::Version: s += " " + std::string(it.value); break;
      case TextItemKind::Begin: s += " " + std::string(it.name) + " " + std::string(it.value); break;
      case TextItemKind::BeginProperty: s += " " + std::string(it.name); break;
      case TextItemKind::Header:
      case TextItemKind::Property:
      case TextItemKind::Attribute:
        s += " [" + std::string(it.name) + "]";
        if (it.kind != TextItemKind::Header || it.value.data() != nullptr)
          s += " = [" + std::string(Trim(it.value)) + "]";
        break;
      case TextItemKind::Comment:
      case TextItemKind::Other: s += " [" + std::string(Trim(it.text)) + "]"; break;
      default: break;
    }
    if (it.sideFile) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(it.sideFile->offset));
      s += " frx " + it.sideFile->file + ":" + hex;
      if (it.sideFile->quoted) s += " quoted";
      if (it.sideFile->dollar) s += " dollar";
    }
    s += "\n";
  }
  if (!text.ok) s += "error line " + std::to_string(text.errorLine) + ": " + text.error + "\n";
  return s;
}

}  // namespace designer
