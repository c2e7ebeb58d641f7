// Writing a form back: every line as it was read unless what it says changed,
// so an unchanged form writes byte for byte as it was loaded. Values set that
// no line holds yet are inserted where the designer would write them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>

#include "common/text.h"

#include "designer/form_file.h"
#include "designer/form_reader.h"
#include "designer/registry.h"

namespace designer {

namespace {

std::string_view Trim(std::string_view s) { return TrimLine(s); }

}  // namespace

namespace {

struct Writer {
  Form& form;
  std::string& out;
  common::FileContent& frx;
  bool& frxChanged;
  Status error;

  // The side file's new bytes: those loaded (copied from the file when it is
  // written, never held here) and, behind them, what this save adds.
  common::FileContent& Added() {
    if (!frxChanged) {
      frx = form.frxFile.bytes;
      frxChanged = true;
    }
    return frx;
  }

  // A line refers into the side file by an offset of 32 bits: nothing can be
  // added behind a side file that already ends beyond them.
  bool RoomBehind(std::size_t adding) {
    if (Added().size() + adding <= 0xFFFFFFFFu) return true;
    if (error.ok)
      error = Status::Error(form.path + ": the side file " + form.frxName +
                            " would grow past 4 GB, where no line can refer to what is added");
    return false;
  }

  // The view points into form.source, which must therefore stay unchanged while the Writer runs.
  std::string_view Src(std::uint32_t off, std::uint32_t len) const {
    return std::string_view(form.source).substr(off, len);
  }

  // A value that differs from the one the file holds.
  static bool Changed(const Control& c, int prop) {
    for (const auto& s : c.slots)
      if (s.prop == prop) return DiffersFromFile(c, s);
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
      if (!RoomBehind(p->data.size())) return "0";
      common::FileContent& bytes = Added();
      offset = static_cast<std::uint32_t>(bytes.size());
      bytes.tail += p->data;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(offset));
    if (form.version >= 4 || form.frxQuoted) return "\"" + form.frxName + "\":" + hex;
    return form.frxName + ":" + hex;
  }

  // A text the later designers keep in the side file: one of several lines,
  // or longer than 127 bytes (no real form has a longer one on its line, and
  // none keeps a shorter one there). A text box's text is a one-byte length
  // (0xFF and a 16-bit one from 255 bytes) and the bytes, behind a reference
  // without "$"; the others a 32-bit length, behind "$". A line that kept its
  // text there goes on doing so when it is rewritten, as a custom control's
  // text (a rich text box's TextRTF) always is.
  static constexpr std::size_t MaxLineText = 127;

  std::string SideText(const Control& c, const PropDef& d, const std::string& text, bool dollar) {
    if (!dollar && text.size() > 0xFFFF) {
      if (error.ok)
        error = Status::Error(form.path + ": " + c.name + "." + d.name + " is too long for the side file");
      return "\"\"";
    }
    if (!RoomBehind(text.size() + 4)) return "\"\"";
    const auto offset = static_cast<std::uint32_t>(Added().size());
    std::string& bytes = Added().tail;
    const auto n = static_cast<std::uint32_t>(text.size());
    if (dollar) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    } else if (n >= 0xFF) {
      bytes.push_back('\xFF');
      bytes.push_back(static_cast<char>(n & 0xFF));
      bytes.push_back(static_cast<char>((n >> 8) & 0xFF));
    } else {
      bytes.push_back(static_cast<char>(n));
    }
    bytes += text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(offset));
    return std::string(dollar ? "$" : "") + "\"" + form.frxName + "\":" + hex;
  }

  // `line` is the line the value had, or empty for a line added.
  std::string ValueText(const Control& c, int prop, std::string_view line = {}) {
    const PropDef& d = c.cls->props[static_cast<std::size_t>(prop)];
    const PropValue& v = c.Get(prop);
    if (d.type == PropPicture) return PictureRef(c, d, static_cast<std::int16_t>(v.raw & 0xFFFF));
    const bool text = d.type == PropText || d.type == PropCountedText;
    const bool lineBreak = text && v.text.find_first_of("\r\n") != std::string::npos;
    if (text && form.version >= 4 && v.text.size() <= 0xFFFFFFF0u) {
      std::optional<SideFileRef> was;
      if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
        was = ReadSideFileRef(line.substr(eq + 1));
      const bool dollar = was ? was->dollar : d.stdCode != StdText;
      if (lineBreak || v.text.size() > MaxLineText || (was && d.stdCode < 0))
        return SideText(c, d, v.text, dollar);
    }
    if (lineBreak && error.ok)
      error = Status::Error(form.path + ": " + c.name + "." + d.name +
                            " holds a line break, which a form file line cannot hold");
    if (d.type == PropEnum) return EnumText(c, d, prop, static_cast<std::uint32_t>(v.raw) & 0xFFu);
    return FileValueText(d, v);
  }

  // The comment a line of this form gives the value, for a property of the
  // control's class: the designer that saved the file may name values in its
  // own language ("Alignment = 2  'Zentriert").
  std::string CommentInForm(const Control& c, int prop, const std::string& number) const {
    auto look = [&](const Control& o) -> std::string {
      if (o.cls != c.cls) return {};
      for (const Item& it : o.items) {
        if (it.kind != ItemKind::Prop || it.prop != prop) continue;
        std::string_view t = Trim(Src(it.off, it.len));
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view v = Trim(t.substr(eq + 1));
        if (v.substr(0, number.size()) != number) continue;
        v.remove_prefix(number.size());
        if (v.empty() || (v.front() != ' ' && v.front() != '\'')) continue;
        v = Trim(v);
        if (v.size() > 1 && v.front() == '\'') return std::string(v.substr(1));
      }
      return {};
    };
    std::string found = look(form.self);
    for (std::size_t i = 0; found.empty() && i < form.controls.size(); ++i) found = look(*form.controls[i]);
    return found;
  }

  // An enumerated value as the designers write it: the number, two blanks and
  // the value's name as a comment ("2  'Center").
  std::string EnumText(const Control& c, const PropDef& d, int prop, std::uint32_t value) const {
    const std::string number = std::to_string(value);
    std::string name = CommentInForm(c, prop, number);
    if (name.empty()) name = EnumValueName(c, d, value);
    return name.empty() ? number : number + "  '" + name;
  }

  // How this form's designer opens a Font block: VB4 with the font's class
  // id, VB5 and VB6 bare for their own controls and with the id for others'
  // (as the form's own blocks of that kind show, when it has any).
  std::string FontBlockOpening(const Control& c) const {
    static constexpr std::string_view kFontClassId = "{0BE35203-8F91-11CE-9DE3-00AA004BB851}";
    auto spelled = [&](const Control& o) -> std::optional<std::string> {
      if (o.cls->known != c.cls->known) return std::nullopt;
      for (const Item& it : o.items) {
        if (it.kind != ItemKind::FontOpen) continue;
        std::string_view t = Trim(Src(it.off, it.len));
        const std::size_t open = t.find('{'), close = t.find('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return "";
        return std::string(t.substr(open, close - open + 1));
      }
      return std::nullopt;
    };
    std::optional<std::string> id = spelled(form.self);
    for (std::size_t i = 0; !id && i < form.controls.size(); ++i) id = spelled(*form.controls[i]);
    if (!id) id = form.version == 4 || !c.cls->known ? std::string(kFontClassId) : std::string();
    return "BeginProperty Font " + (id->empty() ? std::string() : *id + " ");
  }

  // The character set a new Font block gives: the form's own, when its Font
  // block names one (a control takes its form's font), else the default.
  std::string FontCharset() const {
    bool inFont = false;
    for (const Item& it : form.self.items) {
      if (it.kind == ItemKind::FontOpen || it.kind == ItemKind::FontClose)
        inFont = it.kind == ItemKind::FontOpen;
      if (it.kind != ItemKind::Raw || !inFont) continue;
      std::string_view t = Trim(Src(it.off, it.len));
      const std::size_t eq = t.find('=');
      if (eq == std::string_view::npos || !common::EqualsAsciiNoCase(Trim(t.substr(0, eq)), "Charset"))
        continue;
      std::string_view v = Trim(t.substr(eq + 1));
      std::size_t n = 0;
      while (n < v.size() && n < 3 && v[n] >= '0' && v[n] <= '9') ++n;
      if (n > 0) return std::string(v.substr(0, n));
    }
    return "0";
  }

  static std::string Indent(const Control& c, int extra = 0) {
    // Three blanks a level. For a control at depth 1, its properties get 6, its Begin line (extra
    // -1) gets 3 and the lines in its font block (extra 1) get 9.
    return std::string(static_cast<std::size_t>(3 * (c.depth + 1 + extra)), ' ');
  }

  std::string PropLine(const std::string& indent, std::string_view name, const std::string& value) {
    std::string s = indent;
    s += name;
    // Pads the name to 16 columns so the equals signs line up: "Caption" gets 9 blanks. A name of
    // 16 or more characters still gets one.
    if (name.size() < 16)
      s.append(16 - name.size(), ' ');
    else
      s.push_back(' ');
    s += "=   ";
    s += value;
    s += form.eol;
    return s;
  }

  // A rewritten line takes over the blanks or tabs of the line it replaces, rather than a computed
  // indent.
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
    // The file holds a weight, not a flag: any nonzero low word becomes 700, zero becomes 400.
    if (d.stdCode == StdFontBold) return (c.Get(prop).raw & 0xFFFF) != 0 ? "700" : "400";
    // A font's name has no place in the side file: a line break in it cannot be written.
    if ((d.type == PropText || d.type == PropCountedText) &&
        c.Get(prop).text.find_first_of("\r\n") != std::string::npos && error.ok)
      error = Status::Error(form.path + ": " + c.name + "." + d.name +
                            " holds a line break, which a form file line cannot hold");
    return FileValueText(d, c.Get(prop));
  }

  std::string FontBlock(const Control& c) {
    std::string in = Indent(c), in2 = Indent(c, 1);
    std::string s = in + FontBlockOpening(c) + form.eol;
    for (int code : std::initializer_list<int>{StdFontName, StdFontSize, -1, StdFontBold, StdFontUnderline,
                                               StdFontItalic, StdFontStrikethru}) {
      if (code < 0) {
        s += PropLine(in2, "Charset", FontCharset());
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
      std::size_t nameAt = at == std::string_view::npos ? std::string_view::npos
                                                        : begin.find(c.loadedName, at + c.fileClass.size());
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
        has =
            has ||
            ((it.kind == ItemKind::Prop || it.kind == ItemKind::FontSub || it.kind == ItemKind::IndexLine) &&
             it.prop == s.prop);
      if (has) continue;
      // A value the form reads as it is without a line (a scale that its
      // client area gives, a font its form gives) needs none.
      if (ReadWithoutLine(c, s.prop) == s.value) continue;
      const PropDef& d = c.cls->props[static_cast<std::size_t>(s.prop)];
      if (d.stdCode == StdIndex || d.stdCode == StdName || d.stdCode == StdFormName)
        continue;  // Index below; Name in Begin
      if (vb4 && IsFont(d)) {
        if (hasFontBlock)
          fontInBlockMissing.push_back(s.prop);
        else
          fontMissing = true;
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
          std::string_view name =
              it.kind == ItemKind::FontOpen ? std::string_view("Font") : Trim(t.substr(0, eq));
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
          out += PropLine(IndentOf(line), name, ValueText(c, it.prop, Trim(line)));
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
            out += PropLine(Indent(c, 1), FontFileName(c.cls->props[static_cast<std::size_t>(p)]),
                            FontSubValue(c, p));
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

Status WriteForm(Form& form, std::string& out, common::FileContent& frxOut, bool& frxChanged,
                 SideFileCopy copy) {
  out.clear();
  out.reserve(form.source.size() + 256);
  frxOut = common::FileContent{};
  frxChanged = false;
  Writer w{form, out, frxOut, frxChanged, Status::Ok()};
  out.append(form.source, 0, form.headerLen);
  w.Control_(form.self);
  if (form.code)
    out += *form.code;
  else
    out.append(form.source, form.trailerOff, std::string::npos);
  if (!frxChanged && copy == SideFileCopy::Whole) frxOut = form.frxFile.bytes;
  if (w.error.ok && frxChanged) w.error = SideFileKeepsEveryRange(form);
  return w.error;
}

// A side file is rewritten only when every range that an unchanged line refers
// to is in it: blobs are appended behind the bytes as loaded, so a range the
// loaded file did not hold would then point into a new blob.
Status SideFileKeepsEveryRange(const Form& form) {
  for (const SideFileUse& u : form.frxUses) {
    if (u.inside) continue;
    if (u.prop >= 0 && u.control && Writer::Changed(*u.control, u.prop)) continue;  // the line is rewritten
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u.offset));
    return Status::Error(
        form.path + ": the side file " + form.frxName + " is not written: line " + std::to_string(u.line) +
        " (" + u.what + ") refers to " + form.frxName + ":" + hex +
        (form.frxMissing ? ", but the side file could not be read, so a new one would put other bytes there"
                         : ", outside the side file as loaded (" + std::to_string(form.frxFile.size()) +
                               " bytes), where a new blob would go"));
  }
  return Status::Ok();
}

bool SideFileNeededAt(const Form& form, const std::string& frxPath, const common::FileContent& frxBytes,
                      bool frxChanged) {
  if (frxChanged) return true;
  if (frxBytes.empty()) return false;  // nothing to keep (none was there)
  if (frxPath == form.frxPath) return false;
  std::error_code ec;
  // Saved elsewhere: the form written there refers to its side file, so the side
  // file goes with it, unless that is the very file it was read from.
  return !std::filesystem::equivalent(frxPath, form.frxPath, ec);
}

}  // namespace designer
