// Reading and writing form files. Every line is kept as it was read; a save
// writes each line as it was unless what it says changed, so an unchanged form
// saves byte for byte as it was loaded.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/file.h"
#include "common/text.h"
#include "designer/form_file.h"
#include "designer/form_window.h"
#include "designer/registry.h"

namespace designer {

namespace {

constexpr std::size_t kMaxLine = 65535;
constexpr int kMaxDepth = 64;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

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
bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  return std::all_of(s.begin(), s.end(), IsIdentChar);
}

struct Line {
  std::uint32_t off, len;  // with the line end
  std::string_view text;   // without it
};

struct Parser {
  std::string_view src;
  const std::string& path;
  Form& form;
  bool structureOnly;
  std::vector<Line> lines;
  std::size_t at = 0;
  Status error;

  Parser(std::string_view s, const std::string& p, Form& f, bool so) : src(s), path(p), form(f), structureOnly(so) {}

  bool Fail(std::size_t lineNo, const std::string& why) {
    if (error.ok) error = Status::Error(path + ", line " + std::to_string(lineNo) + ": " + why);
    return false;
  }

  bool Split() {
    std::size_t pos = 0;
    while (pos < src.size()) {
      std::size_t nl = src.find('\n', pos);
      std::size_t end = nl == std::string_view::npos ? src.size() : nl + 1;
      std::string_view text = src.substr(pos, end - pos);
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (text.size() > kMaxLine)
        return Fail(lines.size() + 1, "line too long (" + std::to_string(text.size()) + " characters)");
      lines.push_back({static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(end - pos), text});
      pos = end;
    }
    std::size_t firstNl = src.find('\n');
    form.eol = (firstNl != std::string_view::npos && firstNl > 0 && src[firstNl - 1] == '\r') ? "\r\n"
               : firstNl != std::string_view::npos ? "\n" : "\r\n";
    return true;
  }

  // The side file, read once, when a reference names it.
  void LoadFrx(std::string_view name) {
    if (!form.frxName.empty()) return;
    form.frxName = std::string(name);
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (form.frxLoaded) {
      form.frxPath = (dir / form.frxName).string();
      return;
    }
    form.frxLoaded = true;
    std::string found = ResolveCaseInsensitive(dir.string(), form.frxName);
    form.frxPath = found.empty() ? (dir / form.frxName).string() : found;
    std::string why;
    if (!common::ReadWholeFile(form.frxPath, form.frxBytes, why)) form.frxBytes.clear();
  }

  // A side-file reference: FORM1.FRX:0000, "main.frx":0000 or $"x.frx":08CA.
  static bool SplitFrxRef(std::string_view v, std::string& file, std::uint32_t& offset, bool& quoted, bool& dollar) {
    v = Trim(v);
    dollar = !v.empty() && v.front() == '$';
    if (dollar) v.remove_prefix(1);
    quoted = !v.empty() && v.front() == '"';
    std::size_t colon;
    if (quoted) {
      std::size_t close = v.find('"', 1);
      if (close == std::string_view::npos || close + 1 >= v.size() || v[close + 1] != ':') return false;
      file = std::string(v.substr(1, close - 1));
      colon = close + 1;
    } else {
      colon = v.find(':');
      if (colon == std::string_view::npos || colon == 0) return false;
      file = std::string(v.substr(0, colon));
      if (file.find_first_of(" \t'\"") != std::string::npos) return false;
    }
    std::size_t i = colon + 1;
    std::uint64_t off = 0;
    std::size_t digits = 0;
    if (!ReadHexDigits(v, i, off, digits)) return false;
    std::string_view rest = Trim(v.substr(i));
    if (!rest.empty() && rest.front() != '\'') return false;
    offset = static_cast<std::uint32_t>(off);
    return true;
  }

  bool ParsePicture(std::string_view v, PropValue& out) {
    std::string file;
    std::uint32_t offset = 0;
    bool quoted = false, dollar = false;
    if (!SplitFrxRef(v, file, offset, quoted, dollar) || dollar) {
      std::string_view t = Trim(v);
      // "Icon = 0": no picture.
      if (t == "0" || common::EqualsAsciiNoCase(t, "(None)")) {
        out = PropValue{};
        return true;
      }
      return false;
    }
    if (structureOnly) return true;
    LoadFrx(file);
    form.frxQuoted = quoted;
    Picture p;
    p.frxPath = form.frxPath;
    p.offset = offset;
    p.refText = std::string(Trim(v));
    const std::string& b = form.frxBytes;
    if (offset <= b.size() && b.size() - offset >= 4) {
      std::uint32_t n = static_cast<std::uint8_t>(b[offset]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[offset + 1])) << 8 |
                        static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[offset + 2])) << 16 |
                        static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[offset + 3])) << 24;
      if (b.size() - offset - 4 >= n) {
        p.dataOk = true;
        p.data = b.substr(offset, std::size_t{n} + 4);
      }
    }
    out = PropValue{};
    out.raw = AddPicture(std::move(p));
    return true;
  }

  static PropDef Inferred(std::string_view name, std::string_view value) {
    PropDef d;
    d.name = std::string(name);
    std::string file;
    std::uint32_t off;
    bool q, dl;
    PropValue v;
    if (SplitFrxRef(value, file, off, q, dl)) {
      d.type = PropText;  // a blob in the side file: kept as written, hidden from scripts
      d.flags = PropFlagNoScript1;
      d.opaque = true;
    } else if (ParseValueText(PropText, value, v)) {
      d.type = PropText;
    } else if (ParseValueText(PropLong, value, v)) {
      d.type = Trim(value).rfind("&H", 0) == 0 ? PropColor : PropLong;
    } else if (ParseValueText(PropSingle, value, v)) {
      d.type = PropSingle;
    } else {
      d.type = PropText;
      d.flags = PropFlagNoScript1;
      d.opaque = true;
    }
    return d;
  }

  // "Name = value": the control's value, or a raw line when it is no value of ours.
  bool PropertyLine(Control& c, const Line& ln, std::size_t lineNo, std::string_view name, std::string_view value,
                    ItemKind kind) {
    Item it;
    it.off = ln.off;
    it.len = ln.len;
    int pos = c.cls->Find(name);
    if (pos < 0) pos = c.cls->Add(Inferred(name, value));
    if (pos < 0 || c.cls->props[static_cast<std::size_t>(pos)].opaque) {
      c.items.push_back(it);
      return true;
    }
    const PropDef& d = c.cls->props[static_cast<std::size_t>(pos)];
    if (d.stdCode == StdName || d.stdCode == StdFormName) {  // the name lives in the Begin line
      c.items.push_back(it);
      return true;
    }
    if (d.stdCode == StdIndex) {  // the control-array index
      PropValue v;
      if (c.depth == 0 || c.items.end() != std::find_if(c.items.begin(), c.items.end(), [](const Item& i) {
            return i.kind == ItemKind::IndexLine;
          }))
        return Fail(lineNo, "unexpected Index line");
      if (!ParseValueText(PropInteger, value, v) || v.raw < 0 || v.raw > 32767)
        return Fail(lineNo, "invalid Index (0 to 32767)");
      it.kind = ItemKind::IndexLine;
      it.prop = pos;
      c.items.push_back(it);
      c.index = static_cast<std::int16_t>(v.raw);
      c.loadedIndex = c.index;
      return true;
    }
    for (const auto& s : c.slots)
      if (s.prop == pos) {  // a second line for the same property: kept, not read
        c.items.push_back(it);
        return true;
      }
    PropValue v;
    bool ok = d.type == PropPicture ? ParsePicture(value, v) : ParseValueText(d.type, value, v);
    it.kind = kind;
    it.prop = pos;
    c.items.push_back(it);
    if (ok) c.slots.push_back({pos, std::move(v), false});
    return true;
  }

  bool FontSubLine(Control& c, const Line& ln, std::string_view name, std::string_view value) {
    static constexpr std::pair<const char*, const char*> kMap[] = {
        {"Name", "FontName"}, {"Size", "FontSize"}, {"Bold", "FontBold"}, {"Italic", "FontItalic"},
        {"Underline", "FontUnderline"}, {"Strikethrough", "FontStrikethru"}};
    Item it;
    it.off = ln.off;
    it.len = ln.len;
    if (common::EqualsAsciiNoCase(name, "Weight")) {
      int pos = c.cls->Find("FontBold");
      PropValue w;
      if (pos >= 0 && ParseValueText(PropLong, value, w)) {
        it.kind = ItemKind::FontSub;
        it.prop = pos;
        PropValue v;
        v.raw = w.raw >= 700 ? -1 : 0;
        c.slots.push_back({pos, v, false});
      }
      c.items.push_back(it);
      return true;
    }
    for (const auto& [file, prop] : kMap) {
      if (!common::EqualsAsciiNoCase(name, file)) continue;
      int pos = c.cls->Find(prop);
      if (pos < 0) break;
      bool dup = false;
      for (const auto& s : c.slots) dup = dup || s.prop == pos;
      PropValue v;
      if (!dup && ParseValueText(c.cls->props[static_cast<std::size_t>(pos)].type, value, v)) {
        it.kind = ItemKind::FontSub;
        it.prop = pos;
        c.slots.push_back({pos, std::move(v), false});
      }
      break;
    }
    c.items.push_back(it);
    return true;
  }

  bool IsFormClass(std::string_view cls) {
    return common::EqualsAsciiNoCase(cls, "Form") || common::EqualsAsciiNoCase(cls, "VB.Form") || common::EqualsAsciiNoCase(cls, "MDIForm") ||
           common::EqualsAsciiNoCase(cls, "VB.MDIForm");
  }

  // Begin class name ... End. `c` is already set up from the Begin line.
  bool Block(Control& c, int depth) {
    if (depth > kMaxDepth) return Fail(at, "controls nested too deeply");
    while (at < lines.size()) {
      const Line& ln = lines[at];
      std::size_t lineNo = at + 1;
      std::string_view t = Trim(ln.text);
      ++at;
      if (t.empty() || t.front() == '\'') {
        c.items.push_back({ItemKind::Raw, -1, 0, ln.off, ln.len});
        continue;
      }
      if (common::EqualsAsciiNoCase(t, "End")) {
        c.endOff = ln.off;
        c.endLen = ln.len;
        return true;
      }
      if (StartsWordNoCase(t, "Begin")) {
        std::string_view rest = t.substr(5);
        std::string_view cls = NextWord(rest);
        std::string_view name = NextWord(rest);
        if (cls.empty() || !IsIdentifier(name) || !Trim(rest).empty())
          return Fail(lineNo, "malformed Begin line");
        if (IsFormClass(cls)) return Fail(lineNo, "a form inside a form");
        auto child = std::make_unique<Control>();
        child->form = &form;
        child->fileClass = std::string(cls);
        child->cls = ClassForFileName(cls);
        child->name = std::string(name);
        child->loadedName = child->name;
        child->depth = depth + 1;
        child->beginOff = ln.off;
        child->beginLen = ln.len;
        child->pos = static_cast<std::uint32_t>(form.controls.size());
        child->container = c.depth == 0 ? -1 : static_cast<int>(c.pos);
        Control* raw = child.get();
        form.controls.push_back(std::move(child));
        c.items.push_back({ItemKind::Child, -1, raw->pos, 0, 0});
        if (!Block(*raw, depth + 1)) return false;
        continue;
      }
      if (StartsWordNoCase(t, "BeginProperty")) {
        std::string_view rest = t.substr(13);
        std::string_view what = NextWord(rest);
        bool font = common::EqualsAsciiNoCase(what, "Font") && form.version >= 4;
        c.items.push_back({font ? ItemKind::FontOpen : ItemKind::Raw, -1, 0, ln.off, ln.len});
        int nest = 1;
        while (at < lines.size()) {
          const Line& in = lines[at];
          std::string_view it = Trim(in.text);
          ++at;
          if (StartsWordNoCase(it, "BeginProperty")) ++nest;
          if (common::EqualsAsciiNoCase(it, "EndProperty") && --nest == 0) {
            c.items.push_back({font ? ItemKind::FontClose : ItemKind::Raw, -1, 0, in.off, in.len});
            break;
          }
          std::size_t eq = it.find('=');
          if (font && nest == 1 && eq != std::string_view::npos)
            FontSubLine(c, in, Trim(it.substr(0, eq)), it.substr(eq + 1));
          else
            c.items.push_back({ItemKind::Raw, -1, 0, in.off, in.len});
        }
        if (nest != 0) return Fail(lineNo, "BeginProperty without EndProperty");
        continue;
      }
      std::size_t eq = t.find('=');
      std::string_view name = eq == std::string_view::npos ? std::string_view{} : Trim(t.substr(0, eq));
      if (name.empty() || name.find_first_of(" \t") != std::string_view::npos)
        return Fail(lineNo, "malformed property line");
      if (!PropertyLine(c, ln, lineNo, name, t.substr(eq + 1), ItemKind::Prop)) return false;
    }
    return Fail(lines.size(), "unexpected end of file: \"Begin " + c.fileClass + " " + c.name + "\" has no End");
  }

  bool Run() {
    if (src.size() >= 2 && static_cast<unsigned char>(src[1]) == 0xCC) {
      error = Status::Error(path + ": a binary form file (saved in binary format); only text forms can be read");
      return false;
    }
    if (!Split()) return false;
    // Comment lines may come before VERSION.
    while (at < lines.size() && (Trim(lines[at].text).empty() || Trim(lines[at].text).front() == '\''))
      ++at;
    if (at >= lines.size()) return Fail(lines.empty() ? 1 : lines.size(), "no VERSION line: not a form file");
    std::string_view v = Trim(lines[at].text);
    if (!StartsWordNoCase(v, "VERSION")) return Fail(at + 1, "no VERSION line: not a form file");
    std::string_view num = Trim(v.substr(7));
    if (num.empty() || num[0] < '1' || num[0] > '6') return Fail(at + 1, "unknown form file version");
    form.version = num[0] - '0';
    ++at;
    // Object= lines and the like, up to the form's Begin line.
    while (at < lines.size() && !StartsWordNoCase(Trim(lines[at].text), "Begin")) {
      std::string_view t = Trim(lines[at].text);
      if (!t.empty() && t.front() != '\'' && !StartsWordNoCase(t, "Object") && t.find('=') == std::string_view::npos)
        return Fail(at + 1, "malformed line before the form");
      ++at;
    }
    if (at >= lines.size()) return Fail(lines.size(), "unexpected end of file: no form in it");
    const Line& begin = lines[at];
    form.headerLen = begin.off;
    std::string_view rest = Trim(begin.text).substr(5);
    std::string_view cls = NextWord(rest);
    std::string_view name = NextWord(rest);
    if (!IsFormClass(cls)) return Fail(at + 1, "the file's first block is not a form");
    if (!IsIdentifier(name) || !Trim(rest).empty()) return Fail(at + 1, "malformed Begin line");
    ++at;
    Control& self = form.self;
    self.form = &form;
    self.fileClass = std::string(cls);
    self.cls = FormClass(common::EqualsAsciiNoCase(cls, "MDIForm") || common::EqualsAsciiNoCase(cls, "VB.MDIForm"));
    self.name = std::string(name);
    self.loadedName = self.name;
    self.depth = 0;
    self.beginOff = begin.off;
    self.beginLen = begin.len;
    if (!Block(self, 0)) return false;
    form.trailerOff = at < lines.size() ? lines[at].off : static_cast<std::uint32_t>(src.size());
    return true;
  }
};

}  // namespace

std::string ResolveCaseInsensitive(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  // A name may carry its own folder ("..\FORMS\MAIN.FRM"); backslashes are separators.
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  fs::path cur = base;
  fs::path rel(n);
  if (rel.is_absolute()) return fs::exists(rel, ec) ? rel.string() : std::string();
  for (const auto& part : rel) {
    std::string p = part.string();
    if (p == "." || p.empty()) continue;
    if (p == "..") {
      cur /= "..";
      continue;
    }
    fs::path exact = cur / p;
    if (fs::exists(exact, ec)) {
      cur = exact;
      continue;
    }
    bool found = false;
    for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
      if (common::EqualsAsciiNoCase(it->path().filename().string(), p)) {
        cur = it->path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return cur.string();
}

Status ParseForm(std::string_view bytes, const std::string& path, Form& form, const std::string* frx) {
  if (bytes.size() > 0xFFFFFFF0u) return Status::Error(path + ": file too large");
  Parser p(bytes, path, form, false);
  form.path = path;
  if (frx) {  // the side file's bytes are given (the built-in sample)
    form.frxLoaded = true;
    form.frxBytes = *frx;
  }
  form.source = std::string(bytes);
  if (!p.Run()) return p.error;
  if (form.frxName.empty()) {
    // No reference yet: the side file a save would create, named as the designer names it.
    std::filesystem::path fp(path);
    std::string ext = fp.extension().string();
    bool upper = !ext.empty() && ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    form.frxName = fp.stem().string() + (upper ? ".FRX" : ".frx");
    form.frxPath = (fp.parent_path() / form.frxName).string();
    form.frxQuoted = form.version >= 4;
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------
// Writing.

namespace {

struct Writer {
  Form& form;
  std::string& out;
  std::string& frx;
  bool& frxChanged;
  Status error;

  std::string_view Src(std::uint32_t off, std::uint32_t len) const {
    return std::string_view(form.source).substr(off, len);
  }

  static const PropValue* OrigOf(const Control& c, int prop) {
    for (const auto& [p, v] : c.origs)
      if (p == prop) return &v;
    return nullptr;
  }

  // A value that differs from the one the file holds.
  static bool Changed(const Control& c, int prop) {
    for (const auto& s : c.slots) {
      if (s.prop != prop) continue;
      if (!s.dirty) return false;
      const PropValue* o = OrigOf(c, prop);
      return !o || !(*o == s.value);
    }
    return false;
  }

  std::string PictureRef(const Control& c, const PropDef& d, std::int16_t handle) {
    const Picture* p = FindPicture(handle);
    if (!p) return "0";
    std::uint32_t offset = p->offset;
    bool same = !p->frxPath.empty() && p->frxPath == form.frxPath;
    if (!same) {
      if (!p->dataOk) {
        if (error.ok)
          error = Status::Error(form.path + ": the picture of " + c.name + "." + d.name +
                                " cannot be written: its side file is missing or short");
        return "0";
      }
      offset = static_cast<std::uint32_t>(frx.size());
      frx += p->data;
      frxChanged = true;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(offset));
    if (form.version >= 4 || form.frxQuoted) return "\"" + form.frxName + "\":" + hex;
    return form.frxName + ":" + hex;
  }

  std::string ValueText(const Control& c, int prop) {
    const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
    const PropValue& v = c.Get(prop);
    if (d.type == PropPicture) return PictureRef(c, d, static_cast<std::int16_t>(v.raw & 0xFFFF));
    if ((d.type == PropText || d.type == PropCountedText) &&
        v.text.find_first_of("\r\n") != std::string::npos && error.ok)
      error = Status::Error(form.path + ": " + c.name + "." + d.name +
                            " holds a line break, which a form file line cannot hold");
    return FileValueText(d, v);
  }

  static std::string Indent(const Control& c, int extra = 0) {
    return std::string(static_cast<std::size_t>(3 * (c.depth + 1 + extra)), ' ');
  }

  std::string PropLine(const std::string& indent, std::string_view name, const std::string& value) {
    std::string s = indent;
    s += name;
    if (name.size() < 16) s.append(16 - name.size(), ' ');
    else s.push_back(' ');
    s += "=   ";
    s += value;
    s += form.eol;
    return s;
  }

  static std::string IndentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    return std::string(line.substr(0, n));
  }

  static const char* FontFileName(const PropDef& d) {
    switch (d.stdCode) {
      case StdFontName: return "Name";
      case StdFontSize: return "Size";
      case StdFontBold: return "Weight";
      case StdFontItalic: return "Italic";
      case StdFontStrikethru: return "Strikethrough";
      case StdFontUnderline: return "Underline";
      default: return nullptr;
    }
  }
  static bool IsFont(const PropDef& d) { return d.stdCode >= StdFontName && d.stdCode <= StdFontSize; }

  std::string FontSubValue(const Control& c, int prop) {
    const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
    if (d.stdCode == StdFontBold) return (c.Get(prop).raw & 0xFFFF) != 0 ? "700" : "400";
    return FileValueText(d, c.Get(prop));
  }

  std::string FontBlock(const Control& c) {
    std::string in = Indent(c), in2 = Indent(c, 1);
    std::string s = in + "BeginProperty Font " + form.eol;
    for (int code : std::initializer_list<int>{StdFontName, StdFontSize, -1, StdFontBold, StdFontUnderline, StdFontItalic, StdFontStrikethru}) {
      if (code < 0) {
        s += PropLine(in2, "Charset", "0");
        continue;
      }
      for (std::size_t p = 0; p < c.cls->props.size(); ++p)
        if (c.cls->props[p].stdCode == code) {
          s += PropLine(in2, FontFileName(c.cls->props[p]), FontSubValue(c, static_cast<int>(p)));
          break;
        }
    }
    return s + in + "EndProperty" + form.eol;
  }

  void Control_(const Control& c) {
    // The Begin line: a rename rewrites the name, keeping what surrounds it.
    std::string_view begin = Src(c.beginOff, c.beginLen);
    if (c.name != c.loadedName) {
      std::size_t at = begin.find(c.fileClass);
      std::size_t nameAt = at == std::string_view::npos ? std::string_view::npos : begin.find(c.loadedName, at + c.fileClass.size());
      if (nameAt != std::string_view::npos) {
        out += begin.substr(0, nameAt);
        out += c.name;
        out += begin.substr(nameAt + c.loadedName.size());
      } else {
        out += Indent(c, -1) + "Begin " + c.fileClass + " " + c.name + " " + form.eol;
      }
    } else {
      out += begin;
    }
    // Properties set that no line holds yet, inserted in alphabetical order.
    std::vector<std::pair<std::string, std::string>> pending;  // {file name, line}
    bool hasFontBlock = false, vb4 = form.version >= 4;
    for (const auto& it : c.items) hasFontBlock = hasFontBlock || it.kind == ItemKind::FontOpen;
    bool fontMissing = false;
    std::vector<int> fontInBlockMissing;
    for (const auto& s : c.slots) {
      if (!Changed(c, s.prop)) continue;
      bool has = false;
      for (const auto& it : c.items)
        has = has || ((it.kind == ItemKind::Prop || it.kind == ItemKind::FontSub || it.kind == ItemKind::IndexLine) &&
                      it.prop == s.prop);
      if (has) continue;
      const PropDef& d = c.cls->props[static_cast<std::size_t>(s.prop)];
      if (d.stdCode == StdIndex || d.stdCode == StdName || d.stdCode == StdFormName) continue;  // Index below; Name in Begin
      if (vb4 && IsFont(d)) {
        if (hasFontBlock) fontInBlockMissing.push_back(s.prop);
        else fontMissing = true;
        continue;
      }
      if (d.type == PropPicture && (s.value.raw & 0xFFFF) == 0) continue;
      pending.push_back({d.name, PropLine(Indent(c), d.name, ValueText(c, s.prop))});
    }
    if (fontMissing) pending.push_back({"Font", FontBlock(c)});
    if (c.index != c.loadedIndex && c.loadedIndex == -1) {
      bool has = false;
      for (const auto& it : c.items) has = has || it.kind == ItemKind::IndexLine;
      if (!has) pending.push_back({"Index", PropLine(Indent(c), "Index", std::to_string(c.index))});
    }
    std::sort(pending.begin(), pending.end(),
              [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
    std::size_t next = 0;
    auto flushBefore = [&](std::string_view name) {
      while (next < pending.size() && (name.empty() || Lower(pending[next].first) < Lower(name)))
        out += pending[next++].second;
    };
    for (const auto& it : c.items) {
      std::string_view line = Src(it.off, it.len);
      switch (it.kind) {
        case ItemKind::Child:
          flushBefore("");
          Control_(*form.controls[it.child]);
          continue;
        case ItemKind::Prop:
        case ItemKind::IndexLine:
        case ItemKind::FontOpen: {
          std::string_view t = Trim(line);
          std::size_t eq = t.find('=');
          std::string_view name = it.kind == ItemKind::FontOpen ? std::string_view("Font") : Trim(t.substr(0, eq));
          flushBefore(name);
          if (it.kind == ItemKind::FontOpen) break;
          if (it.kind == ItemKind::IndexLine) {
            if (c.index == c.loadedIndex) break;
            if (c.index != -1) out += PropLine(IndentOf(line), name, std::to_string(c.index));
            continue;
          }
          if (!Changed(c, it.prop)) break;
          const PropDef& d = c.cls->props[static_cast<std::size_t>(it.prop)];
          if (d.type == PropPicture && (c.Get(it.prop).raw & 0xFFFF) == 0) continue;  // no picture: no line
          out += PropLine(IndentOf(line), name, ValueText(c, it.prop));
          continue;
        }
        case ItemKind::FontSub: {
          if (!Changed(c, it.prop)) break;
          std::string_view t = Trim(line);
          out += PropLine(IndentOf(line), Trim(t.substr(0, t.find('='))), FontSubValue(c, it.prop));
          continue;
        }
        case ItemKind::FontClose:
          for (int p : fontInBlockMissing)
            out += PropLine(Indent(c, 1), FontFileName(c.cls->props[static_cast<std::size_t>(p)]), FontSubValue(c, p));
          break;
        case ItemKind::Raw: break;
      }
      out += line;
    }
    flushBefore("");
    out += Src(c.endOff, c.endLen);
  }
};

}  // namespace

Status WriteForm(Form& form, std::string& out, std::string& frxOut, bool& frxChanged) {
  out.clear();
  out.reserve(form.source.size() + 256);
  frxOut = form.frxBytes;
  frxChanged = false;
  Writer w{form, out, frxOut, frxChanged, Status::Ok()};
  out.append(form.source, 0, form.headerLen);
  w.Control_(form.self);
  out.append(form.source, form.trailerOff, std::string::npos);
  return w.error;
}

// After a successful save the form describes the bytes written: its lines are
// read again for their places, its values stay as they are.
void CommitWrite(Form& form, const std::string& out, const std::string& frxOut) {
  Form fresh;
  Parser p(out, form.path, fresh, true);
  if (!p.Run() || fresh.controls.size() != form.controls.size()) return;
  auto take = [](Control& to, Control& from) {
    to.items = std::move(from.items);
    to.beginOff = from.beginOff;
    to.beginLen = from.beginLen;
    to.endOff = from.endOff;
    to.endLen = from.endLen;
    to.loadedName = to.name;
    to.loadedIndex = to.index;
    to.origs.clear();
    for (auto& s : to.slots) s.dirty = false;
  };
  take(form.self, fresh.self);
  for (std::size_t i = 0; i < form.controls.size(); ++i) take(*form.controls[i], *fresh.controls[i]);
  form.source = out;
  form.headerLen = fresh.headerLen;
  form.trailerOff = fresh.trailerOff;
  form.frxBytes = frxOut;
  form.renamedOrChanged = false;
}

}  // namespace designer
