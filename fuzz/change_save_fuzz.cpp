// Change, then save: a form (and its side file) changed through the host
// services a script uses, then saved in place or into another folder, must keep
// everything the changes did not touch.
//
// Input: FORM BYTES [#QM-FRX# SIDE FILE BYTES] [#QM-OPS# CHANGES]. The side file
// is written beside the form under the name the form refers to it by. The
// changes are a byte stream: each change picks a control, a property and a
// value (texts, measures, colours, numbers, pictures copied from another
// control, renames, Index changes), recording the old value in the run's undo
// journal first, as a property assignment does.
//
// After the save, and a reload of what was saved:
//   - every line of the form the changes did not touch is there, in order, byte for byte;
//   - every side-file range such a line refers to holds the bytes it held;
//   - every value set reads back as it read right after the change;
//   - a failed save leaves the files as they were;
//   - Undo Script of the same changes (on a fresh load) saves back the original bytes, side file included.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "designer/model.h"
#include "designer/registry.h"
#include "fuzz/fuzz_support.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "script/state.h"
#include "undo/journal.h"

namespace {

using fuzzsupport::FindNoCase;
using fuzzsupport::LowerAscii;
using fuzzsupport::ReadBytes;
using fuzzsupport::WriteBytes;

constexpr const char* kTarget = "change_save_fuzz";
constexpr std::string_view kFrxMark = "#QM-FRX#";
constexpr std::string_view kOpsMark = "#QM-OPS#";
constexpr std::size_t kMaxOps = 24;

void Require(bool holds, const char* what, const std::string& detail = {}) {
  fuzzsupport::Check(holds, kTarget, what, detail);
}

namespace fs = std::filesystem;

std::string Dir(const char* sub) {
  const std::string d = fuzzsupport::ProcessDir("change-save") + "/" + sub;
  return d;
}

void FreshDir(const std::string& d) {
  std::error_code ec;
  fs::remove_all(d, ec);
  fs::create_directories(d);
}

// The change stream, read in order; zeros past its end.
struct Stream {
  const std::uint8_t* p = nullptr;
  std::size_t n = 0;
  std::size_t i = 0;
  bool More() const { return i < n; }
  std::uint8_t Byte() { return i < n ? p[i++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::uint32_t U32() {
    return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16);
  }
};

// ---------------------------------------------------------------------------
// The form file's lines and the control block and property each belongs to.

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string_view FirstWord(std::string_view t) {
  std::size_t n = 0;
  while (n < t.size() && t[n] != ' ' && t[n] != '\t') ++n;
  return t.substr(0, n);
}

std::vector<std::string_view> Words(std::string_view t) {
  std::vector<std::string_view> out;
  while (true) {
    t = Trim(t);
    if (t.empty()) break;
    std::string_view w = FirstWord(t);
    out.push_back(w);
    t.remove_prefix(w.size());
  }
  return out;
}

struct Line {
  std::string_view text;  // with its line end
  int block = -1;         // the control block it belongs to, -1 none
  std::string
      key;  // lower-case property name, "name" for the Begin line, "sub:font" inside a group, "" other
};

struct Block {
  std::string name;
  int index = -1;
  int parent = -1;
  std::string path;  // lower case, as PathOf writes it
};

// Whether the form's TabIndex lines number its controls 0..n-1, each once.
// A form that does not is put in that order by its first TabIndex change, and
// a replay gives back the order, not those lines.
bool TabOrderIsRegular(const std::vector<Line>& lines) {
  std::vector<long> numbers;
  for (const Line& ln : lines) {
    if (ln.key != "tabindex") continue;
    const std::size_t eq = ln.text.find('=');
    if (eq == std::string_view::npos) return false;
    std::string v(ln.text.substr(eq + 1));
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.pop_back();
    std::size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    if (i == v.size()) return false;
    long n = 0;
    for (; i < v.size(); ++i) {
      if (v[i] < '0' || v[i] > '9' || n > 100000) return false;
      n = n * 10 + (v[i] - '0');
    }
    numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != static_cast<long>(i)) return false;
  return true;
}

struct Scan {
  std::vector<Line> lines;
  std::vector<Block> blocks;
  bool ok = true;  // false when the structure is beyond this reading (the line checks are then left out)
  // A name both of a control array and of a control outside it, twice the same
  // name and index, or a name no rename could give: the designer could not
  // always rename such controls back or tell them apart, so it refuses such forms.
  bool ambiguous = false;
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

Scan ScanForm(std::string_view text) {
  Scan s;
  std::vector<int> stack;
  std::vector<std::string> groups;
  bool formDone = false;
  for (std::string_view raw : SplitLines(text)) {
    Line ln;
    ln.text = raw;
    const std::string_view t = Trim(raw);
    const std::string w = LowerAscii(FirstWord(t));
    if (!formDone && w == "begin") {
      if (!groups.empty()) s.ok = false;
      const auto words = Words(t);
      Block b;
      b.name = words.size() >= 3 ? std::string(words[2]) : std::string();
      b.parent = stack.empty() ? -1 : stack.back();
      if (b.parent < 0 && !s.blocks.empty()) s.ok = false;
      s.blocks.push_back(b);
      stack.push_back(static_cast<int>(s.blocks.size()) - 1);
      ln.block = stack.back();
      ln.key = "name";
    } else if (!formDone && w == "beginproperty") {
      if (stack.empty()) s.ok = false;
      const auto words = Words(t);
      groups.push_back(words.size() >= 2 ? LowerAscii(words[1]) : std::string());
      ln.block = stack.empty() ? -1 : stack.back();
      ln.key = "sub:" + groups.front();
    } else if (!formDone && w == "endproperty") {
      if (groups.empty()) {
        s.ok = false;
      } else {
        ln.block = stack.empty() ? -1 : stack.back();
        ln.key = "sub:" + groups.front();
        groups.pop_back();
      }
    } else if (!formDone && w == "end" &&
               (t.size() == 3 || Trim(t.substr(3)).empty() || Trim(t.substr(3))[0] == '\'')) {
      if (stack.empty() || !groups.empty()) {
        s.ok = false;
      } else {
        ln.block = stack.back();
        ln.key = "end";
        stack.pop_back();
        if (stack.empty()) formDone = true;
      }
    } else if (!formDone && !stack.empty()) {
      ln.block = stack.back();
      if (!groups.empty()) {
        ln.key = "sub:" + groups.front();
      } else if (std::size_t eq = t.find('='); eq != std::string_view::npos) {
        ln.key = LowerAscii(Trim(t.substr(0, eq)));
        if (ln.key == "index") {  // read as the loader reads it
          designer::PropValue v;
          s.blocks[static_cast<std::size_t>(ln.block)].index =
              designer::ParseValueText(PropInteger, t.substr(eq + 1), v) && v.raw >= 0 ? v.raw : -1;
        }
      }
    } else if (formDone && LowerAscii(t).rfind("attribute vb_name", 0) == 0 && !s.blocks.empty()) {
      ln.block = 0;  // a form's rename may write its module name too
      ln.key = "name";
    }
    s.lines.push_back(std::move(ln));
  }
  if (!stack.empty() || s.blocks.empty()) s.ok = false;
  for (Block& b : s.blocks) {
    if (b.parent < 0) {
      b.path = LowerAscii(b.name);
    } else {
      b.path = LowerAscii(s.blocks[0].name) + "!" + LowerAscii(b.name);
      if (b.index >= 0) b.path += "(" + std::to_string(b.index) + ")";
    }
  }
  // A name no rename could give back (too long for the designer that saved
  // the file, or not a name at all) makes the same trouble.
  int version = 0;
  for (const Line& ln : s.lines) {
    std::string_view l = Trim(ln.text);
    if (l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // the loader reads past a UTF-8 mark
    if (l.size() > 8 && LowerAscii(std::string(l.substr(0, 8))) == "version ") {
      version = l[8] - '0';
      break;
    }
  }
  const std::size_t nameLimit = designer::NameLimitOf(version);
  for (const Block& b : s.blocks) {
    const std::string& n = b.name;
    bool valid = !n.empty() && n.size() <= nameLimit && !(n[0] >= '0' && n[0] <= '9') && n[0] != '_';
    for (char ch : n)
      if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
            static_cast<unsigned char>(ch) >= 0x80))
        valid = false;
    if (!valid) s.ambiguous = true;
  }
  std::map<std::string, std::set<int>> indexes;
  for (std::size_t b = 1; b < s.blocks.size(); ++b) {
    std::set<int>& seen = indexes[LowerAscii(s.blocks[b].name)];
    if (!seen.insert(s.blocks[b].index).second) s.ambiguous = true;
    if (seen.size() > 1 && seen.count(-1) != 0) s.ambiguous = true;
  }
  return s;
}

// Side-file references in a line: NAME.FRX:0000, "name.frx":0000, $"name.frx":0000.
struct FrxRef {
  std::string file;
  std::uint32_t offset;
};

std::vector<FrxRef> RefsIn(std::string_view line) {
  // The value of a "Name = value" line that is one reference, a comment allowed after it.
  std::vector<FrxRef> out;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return out;
  std::string_view v = Trim(line.substr(eq + 1));
  if (!v.empty() && v.front() == '$') v.remove_prefix(1);
  std::string file;
  std::size_t colon;
  if (!v.empty() && v.front() == '"') {
    const std::size_t close = v.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= v.size() || v[close + 1] != ':') return out;
    file = std::string(v.substr(1, close - 1));
    colon = close + 1;
  } else {
    colon = v.find(':');
    if (colon == std::string_view::npos || colon == 0) return out;
    file = std::string(v.substr(0, colon));
    if (file.find_first_of(" \t'\"") != std::string::npos) return out;
  }
  if (LowerAscii(file).size() < 4 || LowerAscii(file).compare(file.size() - 4, 4, ".frx") != 0) return out;
  std::size_t i = colon + 1;
  std::uint64_t off = 0;
  int digits = 0;
  while (i < v.size()) {
    const char c = v[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) break;
    if (++digits > 8) return out;
    off = off * 16 + static_cast<std::uint64_t>(d);
    ++i;
  }
  const std::string_view rest = Trim(v.substr(i));
  if (digits == 0 || (!rest.empty() && rest.front() != '\'')) return out;
  out.push_back({file, static_cast<std::uint32_t>(off)});
  return out;
}

// The side file's name the form's lines refer to first, or "" (none, or one
// outside the form's folder, or one no file could be named). Lines after the
// form's End are code, not references.
// The designer takes the first one named for the form's own; the lines that name
// another are read from that one, which the input does not hold, and are not checked.
std::string SideFileName(const Scan& scan) {
  for (const Line& ln : scan.lines)
    if (ln.block >= 0)
      for (const FrxRef& r : RefsIn(ln.text)) {
        const bool usable = !r.file.empty() && r.file.find_first_of("/\\:") == std::string::npos &&
                            std::none_of(r.file.begin(), r.file.end(),
                                         [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
        return usable ? r.file : std::string();
      }
  return {};
}

// ---------------------------------------------------------------------------
// Controls and the changes.

struct Prop {
  std::string name;
  std::int16_t index;
  PropertyType type;
};

struct Target {
  ControlRef ref = 0;
  std::string origPath;  // lower case
  std::vector<Prop> props;
};

constexpr const char* kCommonProps[] = {
    "Caption",     "Text",        "Tag",       "Left",         "Top",          "Width",      "Height",
    "BackColor",   "ForeColor",   "FontBold",  "FontItalic",   "FontSize",     "FontName",   "FontUnderline",
    "Visible",     "Enabled",     "TabIndex",  "Name",         "Index",        "Picture",    "Icon",
    "DragIcon",    "BorderStyle", "Alignment", "Value",        "MousePointer", "ScaleWidth", "ScaleHeight",
    "WindowState", "MaxLength",   "LinkTopic", "HelpContextID"};

std::vector<Target> Targets(const Scan& scan) {
  std::vector<Target> out;
  const std::vector<ControlRef> forms = designer::Forms();
  if (forms.empty()) return out;
  std::vector<ControlRef> refs{forms[0]};
  for (ControlRef c = HostWalkControls(HostWalkControls(forms[0], WalkControlListHead), WalkNextControl);
       c != 0 && refs.size() < 4096; c = HostWalkControls(c, WalkNextControl))
    refs.push_back(c);
  // Property names: the common ones and every one the form file lists.
  std::set<std::string> names;
  for (const char* n : kCommonProps) names.insert(LowerAscii(n));
  for (const Line& ln : scan.lines)
    // (A name holding a zero byte would reach FindProperty cut short, as another name.)
    if (!ln.key.empty() && ln.key.find(':') == std::string::npos && ln.key.size() < 40 && ln.key != "end" &&
        ln.key.find('\0') == std::string::npos)
      names.insert(ln.key);
  for (ControlRef r : refs) {
    Target t;
    t.ref = r;
    t.origPath = LowerAscii(designer::PathOf(r));
    for (const std::string& n : names) {
      const std::int16_t idx = FindProperty(r, n.c_str());
      if (idx >= 0) t.props.push_back({n, idx, EngineState.CurrentPropertyType});
    }
    out.push_back(std::move(t));
  }
  return out;
}

constexpr char kTextChars[] = "abcXYZ019 _-\"'&,.!?=:\t\x80\xe9\xff\x81\x40$()";

std::string TextValue(Stream& in) {
  const std::uint8_t len = in.Byte();
  std::string s;
  const std::size_t n = len < 200 ? len % 24 : static_cast<std::size_t>(len) * 4;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = in.Byte();
    if (b == 0xFE)
      s.push_back('\r');
    else if (b == 0xFD)
      s.push_back('\n');
    else
      s.push_back(kTextChars[b % (sizeof kTextChars - 1)]);
  }
  return s;
}

constexpr const char* kNames[] = {"Text1", "Command1", "Label1",  "Form1",  "Picture1", "A",
                                  "x_2",   "List1",    "Check1",  "Image1", "Frame1",   "",
                                  "1bad",  "Menu",     "Option1", "Timer1"};

struct Touch {
  std::set<std::pair<std::string, std::string>> keys;    // (original path, property) a change reached
  std::vector<std::pair<ControlRef, std::string>> sets;  // every change, in order
  bool pictureChanged = false;
  bool journalFull = false;
  // A TabIndex set moves the numbers of the form's other controls, as the
  // designer keeps them 0..n-1: every TabIndex line of the form may change.
  bool tabOrder = false;
};

// QM_FUZZ_VERBOSE=1 prints each change as it is made, to read a failing input by.
void Say(const Target& c, const std::string& prop, const std::string& value) {
  static const bool verbose = std::getenv("QM_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "change: %s.%s = %s\n", designer::PathOf(c.ref).c_str(), prop.c_str(),
                 value.c_str());
}

void Touched(Touch& t, const Target& c, std::string prop) {
  t.keys.insert({c.origPath, prop});
  // Measures of a form are also written as its client area and scale.
  t.keys.insert({c.origPath, "client" + prop});
  t.keys.insert({c.origPath, "scale" + prop});
  // A form's scale moves with its client area, set through either measure.
  if (prop.rfind("client", 0) == 0) t.keys.insert({c.origPath, "scale" + prop.substr(6)});
  if (prop == "index") t.keys.insert({c.origPath, "name"});
  if (prop == "tabindex") t.tabOrder = true;
  t.sets.push_back({c.ref, std::move(prop)});
}

// Applies the change stream: each change records the old value, then sets the new one.
Touch ApplyChanges(Stream in, std::vector<Target>& targets) {
  Touch t;
  for (std::size_t n = 0; n < kMaxOps && in.More() && !targets.empty(); ++n) {
    const std::uint8_t kind = in.Byte();
    Target& c = targets[in.Byte() % targets.size()];
    auto find = [&](const char* name) -> const Prop* {
      for (const Prop& p : c.props)
        if (p.name == name) return &p;
      return nullptr;
    };
    const Prop* p = nullptr;
    switch (kind % 8) {
      case 0: p = find("name"); break;
      case 1: p = find("index"); break;
      default: p = c.props.empty() ? nullptr : &c.props[in.Byte() % c.props.size()]; break;
    }
    if (!p) continue;
    const auto index = static_cast<std::uint16_t>(p->index);
    int status = 0;
    if (p->name == "name") {
      std::string name = kNames[in.Byte() % 16];
      if (name == "A") name = TextValue(in);
      Touched(t, c, "name");
      Say(c, "Name", name);
      status = JournalRename(RunJournal(), c.ref, name.c_str());
      if (status != 0) t.journalFull = true;
      continue;
    }
    // (The control-array index; a form's own line of that name is a property
    // learned from its file like any other.)
    if (p->name == "index" && c.ref != designer::Forms()[0]) {
      const auto v = static_cast<std::int16_t>(static_cast<std::int8_t>(in.Byte()) % 5);
      status = JournalRecordIndex(RunJournal(), c.ref, v);
      Touched(t, c, "index");
      Say(c, "Index", std::to_string(v));
      HostSetProperty(c.ref, index, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
      if (status != 0) t.journalFull = true;
      continue;
    }
    status = JournalRecordProperty(RunJournal(), c.ref, p->index, p->type);
    if (status != 0) t.journalFull = true;
    Touched(t, c, p->name);
    Say(c, p->name, "(type " + std::to_string(p->type) + ")");
    switch (p->type) {
      case PropText: {
        const std::string v = TextValue(in);
        HostSetProperty(c.ref, index, reinterpret_cast<std::uintptr_t>(v.c_str()));
        break;
      }
      case PropCountedText: {
        const std::string v = TextValue(in);
        const HostTextHandle h = HostMakeText(v.c_str(), static_cast<std::uint16_t>(v.size()));
        HostSetProperty(c.ref, index, h);
        HostFreeText(h);
        break;
      }
      case PropPicture: {
        // A picture copied from another control's picture property, or none.
        const Target& from = targets[in.Byte() % targets.size()];
        std::vector<const Prop*> pictures;
        for (const Prop& q : from.props)
          if (q.type == PropPicture) pictures.push_back(&q);
        std::uint32_t handle = 0;
        if (!pictures.empty() && (in.Byte() & 7) != 0) {
          std::uint8_t buf[4] = {0, 0, 0, 0};
          HostGetProperty(from.ref, static_cast<std::uint16_t>(pictures[in.Byte() % pictures.size()]->index),
                          buf);
          handle = static_cast<std::uint32_t>(
              static_cast<std::int32_t>(static_cast<std::int16_t>(buf[0] | (buf[1] << 8))));
        }
        std::uint8_t before[4] = {0, 0, 0, 0};
        HostGetProperty(c.ref, index, before);
        HostSetProperty(c.ref, index, handle);
        std::uint8_t after[4] = {0, 0, 0, 0};
        HostGetProperty(c.ref, index, after);
        if (std::memcmp(before, after, 4) != 0) t.pictureChanged = true;
        break;
      }
      case PropInteger:
      case PropBoolean: {
        const std::uint8_t how = in.Byte();
        std::int16_t v =
            how < 64 ? static_cast<std::int16_t>(how % 3 - 1) : static_cast<std::int16_t>(in.U16());
        HostSetProperty(c.ref, index, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        break;
      }
      case PropEnum: HostSetProperty(c.ref, index, in.Byte()); break;
      case PropLong:
      case PropColor: {
        const std::uint8_t how = in.Byte();
        std::uint32_t v = how < 128   ? static_cast<std::uint32_t>(how) * 0x010101u
                          : how < 192 ? 0x80000000u + how % 25
                                      : in.U32();
        HostSetProperty(c.ref, index, v);
        break;
      }
      default: {  // singles and measures
        const std::uint8_t how = in.Byte();
        float f;
        if (how < 96)
          f = static_cast<float>(how) * 15.0f;
        else if (how < 192)
          f = static_cast<float>(static_cast<std::int16_t>(in.U16())) / 7.0f;
        else {
          const std::uint32_t bits = in.U32();
          std::memcpy(&f, &bits, sizeof f);
        }
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        HostSetProperty(c.ref, index, bits);
        break;
      }
    }
  }
  return t;
}

bool IsTouched(const Scan& scan, const Line& ln, const Touch& t) {
  if (ln.block < 0 || ln.key.empty() || ln.key == "end") return false;
  if (t.tabOrder && ln.key == "tabindex") return true;
  const std::string& path = scan.blocks[static_cast<std::size_t>(ln.block)].path;
  if (ln.key.rfind("sub:", 0) == 0) {
    const std::string group = ln.key.substr(4);
    for (const auto& [p, prop] : t.keys)
      if (p == path && prop.rfind(group, 0) == 0) return true;
    return false;
  }
  return t.keys.count({path, ln.key}) != 0;
}

// The files of the one form as they are on disk.
struct OnDisk {
  bool formThere = false;
  std::string form;
  bool frxThere = false;
  std::string frx;
};

OnDisk ReadSaved(const std::string& dir, const std::string& formName, const std::string& frxName) {
  OnDisk d;
  d.formThere = ReadBytes(dir + "/" + formName, d.form);
  if (!frxName.empty()) {
    const std::string p = FindNoCase(dir, frxName);
    d.frxThere = !p.empty() && ReadBytes(p, d.frx);
  }
  return d;
}

// The first line where two texts differ, both ways, for a failed check's message.
std::string FirstDifference(std::string_view a, std::string_view b) {
  const auto la = SplitLines(a), lb = SplitLines(b);
  for (std::size_t i = 0; i < la.size() || i < lb.size(); ++i) {
    const std::string_view x = i < la.size() ? la[i] : std::string_view("(end)");
    const std::string_view y = i < lb.size() ? lb[i] : std::string_view("(end)");
    if (x != y)
      return "line " + std::to_string(i + 1) + ": " + std::string(Trim(x)) + " -> " + std::string(Trim(y));
  }
  return "same lines";
}

// (A temporary's name starts as the saves name theirs; a side file of the
// input may hold those letters in its own name.)
void NoTemporaries(const std::string& dir, const std::string& frxName) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    Require(name.rfind(".qmtmp-", 0) != 0 || LowerAscii(name) == LowerAscii(frxName),
            "a save leaves no temporary file", name);
  }
}

}  // namespace

namespace {
int OneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string_view form = all, frx, ops;
  bool hasFrx = false;
  if (std::size_t at = all.find(kOpsMark); at != std::string_view::npos) {
    ops = all.substr(at + kOpsMark.size());
    form = all.substr(0, at);
  }
  if (std::size_t at = form.find(kFrxMark); at != std::string_view::npos) {
    frx = form.substr(at + kFrxMark.size());
    form = form.substr(0, at);
    hasFrx = true;
  }
  const Scan scan = ScanForm(form);
  const std::string frxName = SideFileName(scan);
  if (frxName.empty()) hasFrx = false;

  // The input folder: the form and its side file.
  const std::string in = Dir("in"), out = Dir("out"), undo = Dir("undo");
  FreshDir(in);
  FreshDir(out);
  FreshDir(undo);
  const std::string formName = "FORM1.FRM";
  const std::string formPath = in + "/" + formName;
  auto writeInputs = [&] {
    const bool formWritten = WriteBytes(formPath, form);
    return formWritten && (!hasFrx || WriteBytes(in + "/" + frxName, frx));
  };
  // A side file whose name the file system cannot hold (longer than its names
  // may be) is never there: the checks would compare with a file that never was.
  if (!writeInputs()) return 0;

  ResetWorld();
  if (!designer::OpenFiles({formPath}).ok) return 0;
  if (designer::Forms().size() != 1) return 0;
  Require(!scan.ok || !scan.ambiguous,
          "a form whose names a rename could not give back, or that two controls share, is refused");
  // The side file is the one the designer took for the form (the first value
  // it reads as a reference, whatever its name); where that is another than
  // the one written here, the side file's checks are left out.
  const bool frxChecked =
      hasFrx && LowerAscii(designer::RenderForm(designer::Forms()[0]).frxName) == LowerAscii(frxName);
  ResetJournalForRun();
  std::vector<Target> targets = Targets(scan);
  Stream changes{reinterpret_cast<const std::uint8_t*>(ops.data()), ops.size()};
  const bool inPlace = changes.More() && (changes.Byte() & 1) == 0;
  const Stream afterMode = changes;
  Touch touch = ApplyChanges(afterMode, targets);

  // What each changed property reads right after the changes, under the control's final path.
  struct Expect {
    std::string path, prop, value;
  };
  std::vector<Expect> expected;
  for (const auto& [ref, prop] : touch.sets) {
    const Target* t = nullptr;
    for (const Target& c : targets)
      if (c.ref == ref) t = &c;
    bool picture = false;
    for (const Prop& p : t->props)
      if (p.name == prop && p.type == PropPicture) picture = true;
    if (picture) continue;  // a picture reads as its handle, which a reload renumbers
    std::optional<std::string> v = designer::PropertyAsText(ref, prop);
    if (!v) continue;
    expected.push_back({designer::PathOf(ref), prop, *v});
  }

  // The save.
  const ControlRef theForm = designer::Forms()[0];
  const designer::Status saved = inPlace ? designer::SaveForm(theForm) : designer::SaveFormTo(theForm, out);
  const std::string savedDir = inPlace ? in : out;
  NoTemporaries(in, frxName);
  NoTemporaries(out, frxName);
  const OnDisk after = ReadSaved(savedDir, formName, frxName);
  if (!saved.ok) {
    Require(!saved.message.empty(), "a refused save says why");
    const OnDisk orig = ReadSaved(in, formName, frxName);
    Require(orig.formThere && orig.form == form, "a failed save leaves the form file as it was");
    if (frxChecked) Require(orig.frxThere && orig.frx == frx, "a failed save leaves the side file as it was");
    if (!inPlace) Require(!after.formThere, "a failed save into a folder writes no form file there");
  } else {
    Require(after.formThere, "a saved form file is there");

    // Every line the changes did not reach is kept, in order.
    bool mapped = scan.ok;
    std::map<std::string, int> byPath;
    for (std::size_t b = 0; b < scan.blocks.size(); ++b)
      if (!byPath.emplace(scan.blocks[b].path, static_cast<int>(b)).second) mapped = false;
    for (const auto& [path, prop] : touch.keys)
      if (byPath.count(path) == 0) mapped = false;
    if (mapped) {
      const std::vector<std::string_view> now = SplitLines(after.form);
      std::size_t at = 0;
      std::vector<std::uint32_t> offsets;
      for (const Line& ln : scan.lines)
        if (ln.block >= 0)
          for (const FrxRef& r : RefsIn(ln.text)) offsets.push_back(r.offset);
      for (std::size_t i = 0; i < scan.lines.size(); ++i) {
        const Line& ln = scan.lines[i];
        if (IsTouched(scan, ln, touch)) continue;
        while (at < now.size() && now[at] != ln.text) ++at;
        Require(at < now.size(), "a line no change reached is kept byte for byte",
                "line " + std::to_string(i + 1) + ": " + std::string(Trim(ln.text)));
        ++at;
        // Its side-file ranges hold their bytes: from its offset up to the next
        // offset any line refers to, or the side file's end.
        if (!frxChecked || ln.block < 0) continue;
        for (const FrxRef& r : RefsIn(ln.text)) {
          if (LowerAscii(r.file) != LowerAscii(frxName) || r.offset >= frx.size()) continue;
          std::size_t end = frx.size();
          for (std::uint32_t o : offsets)
            if (o > r.offset && o < end) end = o;
          Require(after.frxThere, "the side file a kept line refers to is saved with the form",
                  "line " + std::to_string(i + 1) + ": " + std::string(Trim(ln.text)));
          Require(after.frx.size() >= end &&
                      after.frx.compare(r.offset, end - r.offset, frx, r.offset, end - r.offset) == 0,
                  "a side-file range a kept line refers to holds its bytes",
                  "line " + std::to_string(i + 1) + ": " + std::string(Trim(ln.text)));
        }
      }
    }

    // Reloaded, every change reads back as it read right after it was made
    // (on a form where two controls share a name and index, a path names only
    // the first of them, so such forms are left out).
    ResetWorld();
    const designer::Status reloaded = designer::OpenFiles({savedDir + "/" + formName});
    Require(reloaded.ok, "a saved form loads again", reloaded.message);
    for (const Expect& e : scan.ambiguous ? std::vector<Expect>{} : expected) {
      const ControlRef c = designer::FindByPath(e.path);
      Require(c != 0, "a changed control is found again under its final name", e.path);
      // A form whose TabIndex lines were not 0..n-1 once each reads its order
      // again from the lines a save kept as they were: the order, not the numbers, holds.
      if (e.prop == "tabindex" && !TabOrderIsRegular(scan.lines)) continue;
      const std::optional<std::string> v = designer::PropertyAsText(c, e.prop);
      const bool same = v.has_value() && *v == e.value;
      Require(same, "a value set reads back as it was set",
              e.path + "." + e.prop + ": " + e.value + " -> " + v.value_or("(none)"));
    }
  }

  // Undo Script of the same changes, on a fresh load of the original files,
  // gives back a form that saves as the original bytes. Pictures are not
  // journaled, and a full journal keeps no more, so those runs are left out.
  if (!writeInputs()) return 0;
  ResetWorld();
  if (!designer::OpenFiles({formPath}).ok) return 0;
  ResetJournalForRun();
  std::vector<Target> again = Targets(scan);
  const Touch redo = ApplyChanges(afterMode, again);
  if (scan.ambiguous || redo.pictureChanged || redo.journalFull || EngineState.JournalFullReported != 0)
    return 0;
  if (redo.tabOrder && !TabOrderIsRegular(scan.lines)) return 0;
  ReplayJournal();
  const ControlRef undone = designer::Forms()[0];
  const std::string undoneText = designer::SerializeForm(undone);
  Require(undoneText == form, "Undo Script gives back the form's bytes", FirstDifference(form, undoneText));
  const designer::Status s = designer::SaveFormTo(undone, undo);
  Require(s.ok, "an undone form saves", s.message);
  const OnDisk back = ReadSaved(undo, formName, frxName);
  Require(back.formThere && back.form == form, "Undo Script saves the form file as it was");
  if (frxChecked) Require(back.frxThere && back.frx == frx, "Undo Script saves the side file as it was");
  NoTemporaries(undo, frxName);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzsupport::RunChecked(&OneInput, data, size);
}
