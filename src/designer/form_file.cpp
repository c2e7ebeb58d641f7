// Binding a form file's items (designer/form_reader.h) to the model: forms,
// controls, their classes and values. The binder reads the side file a picture
// reference names, and gives the classes the properties their files list.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include "common/file.h"
#include "common/text.h"
#include "designer/form_file.h"
#include "designer/form_reader.h"
#include "designer/registry.h"

namespace designer {

namespace {

// A side file named inside the form's folder whose name a symbolic link takes
// outside it: refused as a name outside it is (only a file that is there can be
// read through a link; one that is not there yet is judged by its folder). A
// form that is itself a link to another folder may take its side files from there.
bool ReachesOutside(const std::string& file, const std::string& formPath) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return false;
  const std::string folder = std::filesystem::path(formPath).parent_path().string();
  if (common::LiesWithin(file, folder.empty() ? "." : folder)) return false;
  const std::string real = std::filesystem::path(common::ResolveLinks(formPath)).parent_path().string();
  return real == folder || !common::LiesWithin(file, real.empty() ? "." : real);
}
constexpr const char* kOutsideThroughLink = "it lies outside the form's folder (through a symbolic link)";

std::string_view Trim(std::string_view s) { return TrimLine(s); }

struct Binder {
  const FormText& text;
  const std::string& path;
  Form& form;
  bool structureOnly;  // the places of the lines only: no side file is read
  std::size_t at = 0;
  Status error;

  Binder(const FormText& t, const std::string& p, Form& f, bool so)
      : text(t), path(p), form(f), structureOnly(so) {}

  bool Fail(std::size_t lineNo, const std::string& why) {
    if (error.ok) error = Status::Error(path + ", line " + std::to_string(lineNo) + ": " + why);
    return false;
  }

  // The items ran out where the reader stopped: its fault is the file's.
  bool ReaderFault() {
    if (text.ok) return Fail(text.items.empty() ? 1 : text.items.back().line, "unexpected end of file");
    if (text.errorLine == 0) {
      if (error.ok) error = Status::Error(path + ": " + text.error);
      return false;
    }
    return Fail(text.errorLine, text.error);
  }

  static Item Line(const TextItem& t, ItemKind kind = ItemKind::Raw, int prop = -1) {
    Item it;
    it.kind = kind;
    it.prop = prop;
    it.off = t.off;
    it.len = t.len;
    return it;
  }

  // A side file's name as the form's lines compare it: '\\' and '/' alike, letter case ignored,
  // by the characters of the project's code page (a trail byte is neither a separator nor a letter).
  static std::string SideKey(std::string_view name) {
    const int codePage = State().codePage;
    return common::FoldFileName(common::PathWithSlashes(name, codePage), codePage);
  }
  bool IsOwnSideFile(const SideFileRef& ref) const { return SideKey(ref.file) == SideKey(form.frxName); }

  // Whether a side file's name stays inside the form's folder tree: not absolute,
  // no drive, no ".." that climbs above the folder. A name that leaves it is
  // never read, nor written by a save.
  static bool InsideFormFolder(std::string_view name) {
    const std::string n = SideKey(name);
    if (n.empty() || n.front() == '/' || n.find(':') != std::string::npos) return false;
    int depth = 0;
    std::size_t at = 0;
    while (at <= n.size()) {
      std::size_t slash = n.find('/', at);
      if (slash == std::string::npos) slash = n.size();
      const std::string_view part = std::string_view(n).substr(at, slash - at);
      if (part == "..") {
        if (--depth < 0) return false;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      at = slash + 1;
    }
    return depth > 0;
  }

  // Side files other than the form's own that lines name, opened once each.
  struct OtherSideFile {
    std::string path;
    SideFile file;
    std::string why;  // empty when read
  };
  std::map<std::string, OtherSideFile> others;

  // The side file a reference names (its own, or another inside the form's
  // folder), with the path it was read from; nullptr when that file cannot be
  // read, `why` then says why.
  SideFile* SideBytes(const SideFileRef& ref, std::string& from, std::string& why) {
    if (!InsideFormFolder(ref.file)) {
      why = "it lies outside the form's folder";
      return nullptr;
    }
    LoadFrx(ref);
    if (IsOwnSideFile(ref)) {
      from = form.frxPath;
      why = frxWhy;
      return form.frxMissing ? nullptr : &form.frxFile;
    }
    auto [it, added] = others.try_emplace(SideKey(ref.file));
    OtherSideFile& o = it->second;
    if (added) {
      const std::filesystem::path dir = std::filesystem::path(path).parent_path();
      const std::string found = ResolveCaseInsensitive(dir.string(), ref.file);
      o.path = found.empty() ? (dir / ref.file).string() : found;
      if (ReachesOutside(o.path, path)) {
        o.why = kOutsideThroughLink;
      } else if (!o.file.Open(o.path, o.why)) {
        o.file = SideFile{};
        if (o.why.empty()) o.why = "cannot be read";
      } else if (!structureOnly) {
        form.otherSideFiles.push_back({ref.file, o.path, o.file.bytes});
      }
    }
    from = o.path;
    why = o.why;
    return o.why.empty() ? &o.file : nullptr;
  }

  // The side file, read once, when a reference names it.
  void LoadFrx(const SideFileRef& ref) {
    if (!form.frxName.empty() || !InsideFormFolder(ref.file)) return;
    form.frxName = ref.file;
    form.frxQuoted = ref.quoted;
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (form.frxLoaded) {
      form.frxPath = (dir / form.frxName).string();
      return;
    }
    form.frxLoaded = true;
    std::string found = ResolveCaseInsensitive(dir.string(), form.frxName);
    form.frxPath = found.empty() ? (dir / form.frxName).string() : found;
    std::string why;
    if (ReachesOutside(form.frxPath, path)) {
      form.frxFile = SideFile{};
      form.frxMissing = true;
      frxWhy = kOutsideThroughLink;
    } else if (!form.frxFile.Open(form.frxPath, why)) {
      form.frxFile = SideFile{};
      form.frxMissing = true;
      frxWhy = why;
    }
  }
  std::string frxWhy;

  // Names: one that no rename could give back (Undo Script renames by the
  // designer's rules) is refused, and so are two controls that one reference
  // would name alike, since a replay finds a control by its name and index.
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const {
      return common::CompareCodePageNoCase(a, b, State().codePage) < 0;
    }
  };
  struct Named {
    std::int16_t index;
    std::uint32_t line;
  };
  std::map<std::string, std::vector<Named>, NameLess> named;

  bool NameRule(std::string_view name, std::size_t lineNo) {
    // The limit is that of the designer that saved the file, which wrote the name.
    const std::size_t limit = NameLimitOf(form.version);
    if (structureOnly || IsNameText(name, limit)) return true;
    const std::string n(name);
    if (name.size() > limit)
      return Fail(lineNo, "the name " + n + " is longer than " + std::to_string(limit) + " characters");
    return Fail(lineNo, "the name " + n + " does not start with a letter");
  }

  bool UniqueName(const Control& c, std::uint32_t lineNo) {
    if (structureOnly) return true;
    std::vector<Named>& seen = named[c.name];
    for (const Named& o : seen) {
      const std::string where = " (line " + std::to_string(o.line) + ")";
      if (o.index == c.index)
        return Fail(lineNo, "another control" + where + " has the name " + c.name +
                                (c.index >= 0 ? " and the index " + std::to_string(c.index) : ""));
      if (o.index < 0 || c.index < 0)
        return Fail(lineNo, c.name + " names both a control array and a control outside it" + where);
    }
    seen.push_back({c.index, lineNo});
    return true;
  }

  // A text holding a zero byte cannot reach a script, whose texts end at one,
  // nor go through the undo journal: the value is left unread, so that it reads
  // as the default and its line is kept as it is unless a script sets it.
  bool HoldsZeroByte(const Control& c, const TextItem& t, const PropDef& d, const PropValue& v) {
    if ((d.type != PropText && d.type != PropCountedText) || v.text.find('\0') == std::string::npos)
      return false;
    if (!structureOnly)
      form.notes.push_back(path + ", line " + std::to_string(t.line) + ": " + c.name + "." + d.name +
                           " holds a zero byte, which a script's text cannot hold; it reads as its default, "
                           "and the line is kept as it is unless a script sets it");
    return true;
  }

  static std::string Hex(std::uint32_t v) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(v));
    return hex;
  }

  // Every line that refers into the side file, whatever its property: the side
  // file is then read, and a save keeps the range the line refers to.
  void NoteSideFile(const Control& c, const TextItem& t, int prop) {
    if (!t.sideFile) return;
    const SideFileRef& ref = *t.sideFile;
    if (!InsideFormFolder(ref.file)) {
      if (!structureOnly)
        form.notes.push_back(path + ", line " + std::to_string(t.line) + ": " + c.name + "." +
                             std::string(t.name) + " refers to " + ref.file +
                             ", which lies outside the form's folder: it is not read, and the line is kept "
                             "as it is");
      return;
    }
    LoadFrx(ref);
    if (!IsOwnSideFile(ref)) return;  // another side file: the line is kept as it is and refers there
    SideFileUse u;
    u.line = t.line;
    u.offset = ref.offset;
    u.control = &c;
    u.prop = prop;
    u.what = c.name + "." + std::string(t.name);
    u.inside = !form.frxMissing && !ref.offsetTooLong && ref.offset < form.frxFile.size();
    if (ref.offsetTooLong) {
      form.notes.push_back(path + ", line " + std::to_string(t.line) + ": " + u.what + " refers to " +
                           ref.file + " at an offset of more than 8 hex digits, which no side file holds");
    } else if (!u.inside) {
      std::string where = path + ", line " + std::to_string(t.line) + ": " + u.what + " refers to " +
                          ref.file + ":" + Hex(ref.offset) + ", ";
      form.notes.push_back(where + (form.frxMissing ? "but the side file cannot be read (" + frxWhy + ")"
                                                    : "which lies outside the side file (" +
                                                          std::to_string(form.frxFile.size()) + " bytes)"));
    }
    form.frxUses.push_back(std::move(u));
  }

  bool BindPicture(const Control& c, const TextItem& t, PropValue& out) {
    if (!t.sideFile || t.sideFile->dollar) {
      std::string_view v = Trim(t.value);
      // "Icon = 0": no picture.
      if (v == "0" || common::EqualsAsciiNoCase(v, "(None)")) {
        out = PropValue{};
        return true;
      }
      return false;
    }
    if (structureOnly) return true;
    const SideFileRef& ref = *t.sideFile;
    Picture p;
    std::string why;
    SideFile* file = SideBytes(ref, p.frxPath, why);
    // A picture that names another side file is read from that file; when
    // it cannot be, the picture keeps its line but has no bytes to copy.
    if (!file && !IsOwnSideFile(ref) && InsideFormFolder(ref.file))
      form.notes.push_back(path + ", line " + std::to_string(t.line) + ": " + c.name + "." +
                           std::string(t.name) + " refers to " + ref.file + ":" + Hex(ref.offset) +
                           ", but that side file cannot be read (" + why + ")");
    p.offset = ref.offset;
    p.refText = std::string(Trim(t.value));
    // The blob is its 32-bit length and that many bytes: read the length, then the whole.
    const std::uint32_t offset = ref.offset;
    std::string length;
    if (file && file->Read(offset, 4, length)) {
      const std::uint32_t n = static_cast<std::uint8_t>(length[0]) |
                              static_cast<std::uint32_t>(static_cast<std::uint8_t>(length[1])) << 8 |
                              static_cast<std::uint32_t>(static_cast<std::uint8_t>(length[2])) << 16 |
                              static_cast<std::uint32_t>(static_cast<std::uint8_t>(length[3])) << 24;
      if (file->size() - offset - 4 >= n && file->Take(offset, std::size_t{n} + 4, p.data))
        p.dataOk = true;
      else
        p.data.clear();
    }
    out = PropValue{};
    out.raw = AddPicture(std::move(p));
    return true;
  }

  // A text kept in the side file. The later designers write two kinds of
  // reference: $"FORM.frx":0308 (a caption or tip too long for its line, a
  // custom control's text) is a 32-bit length and the bytes; "FORM.frx":030A
  // (a text box's text of several lines) is a one-byte length and the bytes,
  // or 0xFF and a 16-bit length for 255 bytes or more. A reference that holds
  // no such text is noted, and the value reads as its default.
  bool BindSideText(const Control& c, const TextItem& t, PropValue& out) {
    if (structureOnly) return false;
    const SideFileRef& ref = *t.sideFile;
    auto unreadable = [&](const std::string& why) {
      form.notes.push_back(
          path + ", line " + std::to_string(t.line) + ": " + c.name + "." + std::string(t.name) +
          " refers to " + ref.file + ":" + Hex(ref.offset) + ", which cannot be read as a text (" + why +
          "); it reads as its default, and the line is kept as it is unless a script sets it");
      return false;
    };
    std::string from, why;
    SideFile* file = SideBytes(ref, from, why);
    // A side file that cannot be read, or an offset outside it, is noted where the line is.
    if (!file || ref.offset >= file->size()) return false;
    if (!ref.dollar && form.version < 4) return unreadable("the 16-bit designer keeps no text there");
    // The length first (at most 4 bytes, fewer where the file ends), then the whole record.
    const std::uint64_t from0 = ref.offset, left = file->size() - from0;
    std::string lead;
    if (!file->Read(from0, static_cast<std::size_t>(std::min<std::uint64_t>(left, 4)), lead))
      return unreadable("the side file cannot be read there");
    auto byteAt = [&lead](std::size_t i) { return static_cast<std::uint8_t>(lead[i]); };
    std::size_t head = 0, n = 0;
    if (ref.dollar) {
      head = 4;
      if (left < head) return unreadable("its 32-bit length runs past the end of the file");
      n = static_cast<std::size_t>(byteAt(0)) | static_cast<std::size_t>(byteAt(1)) << 8 |
          static_cast<std::size_t>(byteAt(2)) << 16 | static_cast<std::size_t>(byteAt(3)) << 24;
    } else if (byteAt(0) == 0xFF) {
      head = 3;
      if (left < head) return unreadable("its 16-bit length runs past the end of the file");
      n = static_cast<std::size_t>(byteAt(1)) | static_cast<std::size_t>(byteAt(2)) << 8;
    } else {
      head = 1;
      n = byteAt(0);
    }
    if (left - head < n)
      return unreadable("it gives " + std::to_string(n) + " bytes where the file holds " +
                        std::to_string(left - head));
    std::string record;
    if (!file->Take(from0, head + n, record)) return unreadable("the side file cannot be read there");
    out = PropValue{};
    out.text = record.substr(head);
    return true;
  }

  // Every value of the property held so far, in the open forms and the one
  // being read, becomes the same number as a Single.
  void WidenToSingle(ClassDef& cls, int pos) {
    cls.props[static_cast<std::size_t>(pos)].type = PropSingle;
    cls.modelStale = true;
    auto widen = [&](Control& c) {
      if (c.cls != &cls) return;
      for (auto& s : c.slots)
        if (s.prop == pos) s.value.raw = FloatToRaw(static_cast<float>(s.value.raw));
      for (auto& [p, v] : c.origs)
        if (p == pos) v.raw = FloatToRaw(static_cast<float>(v.raw));
    };
    auto widenForm = [&](Form& f) {
      widen(f.self);
      for (auto& c : f.controls) widen(*c);
    };
    for (auto& f : State().owned)
      if (f.get() != &form) widenForm(*f);
    widenForm(form);
  }

  // Whether a name a class does not know may become one of its properties.
  // One holding a control character (a NUL, as a damaged file holds) may not:
  // scripts name properties by text that such a byte would cut short. Nor
  // Begin or BeginProperty ("Begin= 4"): a line the save writes for it,
  // "Begin           =   4", would read as the start of a block. Their lines
  // are kept as written.
  static bool Learnable(std::string_view name) {
    if (common::EqualsAsciiNoCase(name, "Begin") || common::EqualsAsciiNoCase(name, "BeginProperty"))
      return false;
    return std::none_of(name.begin(), name.end(),
                        [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; });
  }

  // The description of a property the class does not know yet, from the value a file gives it.
  static PropDef Inferred(const TextItem& t) {
    PropDef d;
    d.name = std::string(t.name);
    d.inferred = true;
    PropValue v;
    if (t.sideFile && t.sideFile->dollar) {
      d.type = PropText;  // a text kept in the side file ($"x.frx":0000), as a save writes a long one
    } else if (t.sideFile) {
      d.type = PropText;  // a blob in the side file: kept as written, hidden from scripts
      d.flags = PropFlagNoScript1;
      d.opaque = true;
    } else if (ParseValueText(PropText, t.value, v)) {
      d.type = PropText;
    } else if (ParseValueText(PropLong, t.value, v)) {
      // The comment the designer writes beside a value tells its kind: 'True
      // and 'False a boolean, any other name a value of a list.
      const std::string_view value = Trim(t.value);
      const std::size_t quote = value.find('\'');
      const std::string_view comment = quote == std::string_view::npos ? "" : Trim(value.substr(quote + 1));
      if (comment == "True" || comment == "False")
        d.type = PropBoolean;
      else if (!comment.empty() && v.raw >= 0 && v.raw <= 255)
        d.type = PropEnum;
      else
        d.type = value.rfind("&H", 0) == 0 ? PropColor : PropLong;
    } else if (ParseValueText(PropSingle, t.value, v)) {
      d.type = PropSingle;
    } else {
      d.type = PropText;
      d.flags = PropFlagNoScript1;
      d.opaque = true;
    }
    return d;
  }

  // "Name = value": the control's value, or a raw line when it is no value of ours.
  bool PropertyLine(Control& c, const TextItem& t) {
    Item it = Line(t);
    int pos = c.cls->Find(t.name);
    if (pos < 0 && Learnable(t.name)) pos = c.cls->Add(Inferred(t));
    NoteSideFile(c, t, pos >= 0 && !c.cls->props[static_cast<std::size_t>(pos)].opaque ? pos : -1);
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
        return Fail(t.line, "unexpected Index line");
      if (!ParseValueText(PropInteger, t.value, v) || v.raw < 0 || v.raw > 32767)
        return Fail(t.line, "invalid Index (0 to 32767)");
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
    // A property learned from a whole number that a later control gives a
    // fraction (a script set FontSize = 12 on the first control of a class
    // the toolbox does not know) holds fractions from then on.
    if (d.inferred && d.type == PropLong && !t.sideFile && !ParseValueText(PropLong, t.value, v) &&
        ParseValueText(PropSingle, t.value, v))
      WidenToSingle(*c.cls, pos);
    const bool sideText = t.sideFile && (d.type == PropText || d.type == PropCountedText);
    bool ok = d.type == PropPicture ? BindPicture(c, t, v)
              : sideText            ? BindSideText(c, t, v)
                                    : ParseValueText(d.type, t.value, v);
    if (ok && HoldsZeroByte(c, t, d, v)) ok = false;
    it.kind = ItemKind::Prop;
    it.prop = pos;
    c.items.push_back(it);
    if (ok) c.slots.push_back({pos, std::move(v), false});
    return true;
  }

  // A line of BeginProperty Font: the font properties under the names the group gives them.
  void FontSubLine(Control& c, const TextItem& t) {
    static constexpr std::pair<const char*, const char*> kMap[] = {
        {"Name", "FontName"},     {"Size", "FontSize"},           {"Bold", "FontBold"},
        {"Italic", "FontItalic"}, {"Underline", "FontUnderline"}, {"Strikethrough", "FontStrikethru"}};
    Item it = Line(t);
    if (common::EqualsAsciiNoCase(t.name, "Weight")) {
      int pos = c.cls->Find("FontBold");
      PropValue w;
      if (pos >= 0 && ParseValueText(PropLong, t.value, w)) {
        it.kind = ItemKind::FontSub;
        it.prop = pos;
        PropValue v;
        v.raw = w.raw >= 700 ? -1 : 0;
        c.slots.push_back({pos, v, false});
      }
      c.items.push_back(it);
      return;
    }
    for (const auto& [file, prop] : kMap) {
      if (!common::EqualsAsciiNoCase(t.name, file)) continue;
      int pos = c.cls->Find(prop);
      if (pos < 0) break;
      bool dup = false;
      for (const auto& s : c.slots) dup = dup || s.prop == pos;
      PropValue v;
      const PropDef& d = c.cls->props[static_cast<std::size_t>(pos)];
      if (!dup && ParseValueText(d.type, t.value, v)) {
        it.kind = ItemKind::FontSub;
        it.prop = pos;
        if (!HoldsZeroByte(c, t, d, v)) c.slots.push_back({pos, std::move(v), false});
      }
      break;
    }
    c.items.push_back(it);
  }

  // A BeginProperty group; `open` is its first line. Only the Font group of the
  // later file versions holds values of ours; the others are kept as they are.
  bool Group(Control& c, const TextItem& open) {
    bool font = common::EqualsAsciiNoCase(open.name, "Font") && form.version >= 4;
    c.items.push_back(Line(open, font ? ItemKind::FontOpen : ItemKind::Raw));
    while (at < text.items.size()) {
      const TextItem& t = text.items[at++];
      if (t.kind == TextItemKind::EndProperty && t.nest == 0) {
        c.items.push_back(Line(t, font ? ItemKind::FontClose : ItemKind::Raw));
        return true;
      }
      if (font && t.nest == 1 && t.kind == TextItemKind::Property) {
        FontSubLine(c, t);
        continue;
      }
      if (t.kind == TextItemKind::Property) NoteSideFile(c, t, -1);
      c.items.push_back(Line(t));
    }
    return ReaderFault();
  }

  // The items of a Begin block after its Begin line. `c` is already set up from the Begin line.
  bool Block(Control& c, std::uint32_t beginLine) {
    while (at < text.items.size()) {
      const TextItem& t = text.items[at++];
      switch (t.kind) {
        case TextItemKind::End:
          c.endOff = t.off;
          c.endLen = t.len;
          return c.depth == 0 || UniqueName(c, beginLine);
        case TextItemKind::Begin: {
          auto child = std::make_unique<Control>();
          child->form = &form;
          child->fileClass = std::string(t.name);
          child->cls = ClassForFileName(t.name);
          child->name = std::string(t.value);
          child->loadedName = child->name;
          child->depth = t.depth;
          child->beginOff = t.off;
          child->beginLen = t.len;
          child->pos = static_cast<std::uint32_t>(form.controls.size());
          child->container = c.depth == 0 ? -1 : static_cast<int>(c.pos);
          Control* raw = child.get();
          form.controls.push_back(std::move(child));
          c.items.push_back({ItemKind::Child, -1, raw->pos, 0, 0});
          if (!NameRule(t.value, t.line) || !Block(*raw, t.line)) return false;
          continue;
        }
        case TextItemKind::BeginProperty:
          if (!Group(c, t)) return false;
          continue;
        case TextItemKind::Property:
          if (!PropertyLine(c, t)) return false;
          continue;
        default: c.items.push_back(Line(t)); continue;
      }
    }
    return ReaderFault();
  }

  bool Run() {
    form.eol = text.eol;
    form.version = text.version;
    while (at < text.items.size() && text.items[at].kind != TextItemKind::Begin) ++at;
    if (at >= text.items.size()) return ReaderFault();
    const TextItem& begin = text.items[at++];
    form.headerLen = begin.off;
    Control& self = form.self;
    self.form = &form;
    self.fileClass = std::string(begin.name);
    self.cls = FormClass(common::EqualsAsciiNoCase(begin.name, "MDIForm") ||
                         common::EqualsAsciiNoCase(begin.name, "VB.MDIForm"));
    self.name = std::string(begin.value);
    self.loadedName = self.name;
    self.depth = 0;
    self.beginOff = begin.off;
    self.beginLen = begin.len;
    if (!NameRule(begin.value, begin.line) || !Block(self, begin.line)) return false;
    // Everything after the form's End is kept as it is.
    form.trailerOff = self.endOff + self.endLen;
    return true;
  }
};

}  // namespace

namespace {

// The folders read while a FolderListingScope lives: each folder's entries by
// their names in lower case, the first of each folded name as the folder lists it.
using FolderListing = std::unordered_map<std::string, std::string>;
std::optional<std::unordered_map<std::string, FolderListing>> gListings;

// A folder entry's name, or a name looked for in it, as they are compared:
// letter case aside, by the code page's characters.
std::string FoldFileName(std::string_view name) { return common::FoldFileName(name, State().codePage); }

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Whether a folder entry is `name` written in the project's code page: a
// project lists its files in that code page, while a folder here keeps names in
// UTF-8 (as a checkout or an unpacked archive does), so "frmAño.frm" of a
// Windows-1252 project is the entry whose UTF-8 name reads the same, in any
// letter case. An entry with a character the code page lacks is none of its names.
bool IsEntryInCodePage(const std::string& entry, const std::string& name) {
  if (IsAscii(entry)) return false;
  const int codePage = State().codePage;
  const std::string asWritten = common::Utf8ToCodePage(entry, codePage);
  return common::CodePageToUtf8(asWritten, codePage) == entry &&
         common::EqualsCodePageNoCase(asWritten, name, codePage);
}

// A folder entry's name as the form's lines write it: in the project's code page
// when the folder keeps it in UTF-8 and the code page holds every character of it.
std::string EntryAsWritten(const std::string& entry) {
  if (IsAscii(entry)) return entry;
  const int codePage = State().codePage;
  std::string asWritten = common::Utf8ToCodePage(entry, codePage);
  return common::CodePageToUtf8(asWritten, codePage) == entry ? asWritten : entry;
}

// The name of the entry of `dir` that is `name` in some letter case (or, for a
// name with letters above ASCII, in the code page's letters), or "" when none.
std::string EntryNoCase(const std::filesystem::path& dir, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!gListings) {
    std::string inCodePage;
    const std::string wanted = FoldFileName(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (FoldFileName(entry) == wanted) return entry;
      // Of two such entries (two letter cases), the first by its bytes, whatever order the folder lists them
      // in.
      if (!IsAscii(name) && (inCodePage.empty() || entry < inCodePage) && IsEntryInCodePage(entry, name))
        inCodePage = std::move(entry);
    }
    return inCodePage;
  }
  const auto [listing, fresh] = gListings->try_emplace(dir.string());
  if (fresh)
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      listing->second.try_emplace(FoldFileName(entry), std::move(entry));
    }
  const auto found = listing->second.find(FoldFileName(name));
  if (found != listing->second.end()) return found->second;
  std::string inCodePage;
  if (!IsAscii(name))
    for (const auto& [folded, entry] : listing->second)
      if ((inCodePage.empty() || entry < inCodePage) && IsEntryInCodePage(entry, name)) inCodePage = entry;
  return inCodePage;
}

}  // namespace

FolderListingScope::FolderListingScope() : owner_(!gListings) {
  if (owner_) gListings.emplace();
}

FolderListingScope::~FolderListingScope() {
  if (owner_) gListings.reset();
}

std::string ResolveCaseInsensitive(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  // A name may carry its own folder ("..\FORMS\MAIN.FRM"); backslashes are separators,
  // those that are characters of the code page, not the trail byte of one.
  const std::string n = common::PathWithSlashes(name, State().codePage);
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
    const std::string entry = EntryNoCase(cur, p);
    if (entry.empty()) return {};
    cur /= entry;
  }
  return cur.string();
}

Status ParseForm(std::string_view bytes, const std::string& path, Form& form, const SideFile* frx) {
  if (bytes.size() > 0xFFFFFFF0u) return Status::Error(path + ": file too large");
  form.path = path;
  if (frx) {  // the side file is given (the built-in sample, controls pasted)
    form.frxLoaded = true;
    form.frxFile = *frx;
  }
  // The side file stays open only while the lines that refer to it are read.
  struct CloseSideFile {
    Form& form;
    ~CloseSideFile() { form.frxFile.open.reset(); }
  } close{form};
  form.source = std::string(bytes);
  const FormText text = ReadFormText(form.source, State().codePage);
  Binder b(text, path, form, false);
  // A fault after the form's End (an End too many inside it) is the file's too.
  if (!b.Run() || (!text.ok && !b.ReaderFault())) return b.error;
  if (text.byteOrderMark)
    form.notes.push_back(path +
                         ": begins with a UTF-8 byte order mark (kept as it is; Visual Basic writes none)");
  if (form.frxName.empty()) {
    // No reference yet: the side file a save would create, named as the designer names it.
    std::filesystem::path fp(path);
    std::string ext = fp.extension().string();
    bool upper = !ext.empty() && ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
    const std::string onDisk = fp.stem().string() + (upper ? ".FRX" : ".frx");
    form.frxName = EntryAsWritten(onDisk);
    form.frxPath = (fp.parent_path() / onDisk).string();
    form.frxQuoted = form.version >= 4;
    // A side file already there keeps its bytes: what a save adds goes behind them.
    if (!form.frxLoaded) {
      const std::string found = ResolveCaseInsensitive(fp.parent_path().string(), form.frxName);
      std::string why;
      if (!found.empty() && !ReachesOutside(found, path) && form.frxFile.Open(found, why)) {
        form.frxPath = found;
        form.frxName = EntryAsWritten(std::filesystem::path(found).filename().string());
      } else {
        form.frxFile = SideFile{};
      }
      form.frxLoaded = true;
    }
  }
  return Status::Ok();
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

void AdoptSideFile(const Form* except, const std::string& path, const common::FileContent& bytes,
                   const common::FileContent* now) {
  // Names and sizes are compared first: asking the file system is what costs,
  // once per open form for every save of a large project. (A side file two
  // forms reach under two names, through a link, is not seen as one.)
  const std::string name = std::filesystem::path(path).filename().string();
  for (const auto& other : State().owned)
    if (other.get() != except && other->frxLoaded && bytes.size() > other->frxFile.size() &&
        common::EqualsAsciiNoCase(std::filesystem::path(other->frxPath).filename().string(), name) &&
        bytes.BeginsWith(other->frxFile.bytes) && IsSameFile(other->frxPath, path))
      other->frxFile.bytes = now ? *now : bytes;  // the records it holds lie where they lay
}

// After a successful save the form describes the bytes written: its lines are
// read again for their places, its values stay as they are.
void CommitWrite(Form& form, const std::string& out, const common::FileContent* frxOut) {
  // A save that added to the side file wrote a new file: later saves copy
  // from that one, as it is now, and the bytes added are the form's records.
  std::optional<common::FileContent> now;
  if (frxOut && !frxOut->tail.empty()) {
    const common::FileStamp written = common::StampOf(form.frxPath);
    if (written.exists && static_cast<std::uint64_t>(written.size) == frxOut->size()) {
      now.emplace();
      now->base = form.frxPath;
      now->baseStamp = written;
      now->baseSize = frxOut->size();
    }
  }
  // Another open form that shares the side file adds behind what this save put
  // there: it now holds what it held, and more behind it.
  AdoptSideFile(&form, form.frxPath, frxOut ? *frxOut : form.frxFile.bytes, now ? &*now : nullptr);
  Form fresh;
  fresh.frxName = form.frxName;
  fresh.frxLoaded = true;
  fresh.frxMissing = form.frxMissing && (frxOut ? frxOut->empty() : form.frxFile.size() == 0);
  // The lines are read for their places against the side file as written (its size is what counts).
  fresh.frxFile.bytes = frxOut ? *frxOut : form.frxFile.bytes;
  const FormText text = ReadFormText(out, State().codePage);
  Binder b(text, form.path, fresh, true);
  const bool read = b.Run() && fresh.controls.size() == form.controls.size();
  if (!read) return;
  if (frxOut && now) {
    form.frxFile.held.try_emplace(frxOut->baseSize, frxOut->tail);
    form.frxFile.bytes = std::move(*now);
  } else if (frxOut) {
    form.frxFile.bytes = *frxOut;
  }
  // The lines that refer into the side file, at their new places.
  for (SideFileUse& u : fresh.frxUses)
    u.control = u.control == &fresh.self ? &form.self : form.controls[u.control->pos].get();
  form.frxUses = std::move(fresh.frxUses);
  form.frxMissing = fresh.frxMissing;
  auto take = [](Control& to, Control& from) {
    to.items = std::move(from.items);
    to.beginOff = from.beginOff;
    to.beginLen = from.beginLen;
    to.endOff = from.endOff;
    to.endLen = from.endLen;
    to.loadedName = to.name;
    to.loadedIndex = to.index;
    to.origs.clear();
    // A value set that the save gave no line reads through again as the
    // file has it, so that it follows what it follows (its form's font).
    std::erase_if(to.slots, [&](const Control::Slot& s) {
      return std::find(to.unlisted.begin(), to.unlisted.end(), s.prop) != to.unlisted.end() &&
             std::none_of(to.items.begin(), to.items.end(), [&](const Item& it) {  // the saved lines
               return (it.kind == ItemKind::Prop || it.kind == ItemKind::FontSub) && it.prop == s.prop;
             });
    });
    to.unlisted.clear();
    for (auto& s : to.slots) s.dirty = false;
  };
  take(form.self, fresh.self);
  for (std::size_t i = 0; i < form.controls.size(); ++i) take(*form.controls[i], *fresh.controls[i]);
  form.source = out;
  form.headerLen = fresh.headerLen;
  form.trailerOff = fresh.trailerOff;
  form.code.reset();  // the source holds it now
  form.renamedOrChanged = false;
}

}  // namespace designer
