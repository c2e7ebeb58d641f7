/*
 * Turns the window tree into JSON for the browser page and the page's JSON messages back into
 * input events. On the way out, TreeWriter re-serialises just the top-level windows that changed,
 * DiffText finds what differs between two such texts, and PatchToJson wraps the difference, while
 * SnapshotToJson writes a whole tree at once. On the way in, ParsePageMessage checks nesting,
 * parses, and hands every type but quit and resync to ParseInput. Texts arriving in UTF-8 become
 * single-byte code page text before they enter an event, except in tool messages. TreeWriter alone
 * keeps state between calls: the last snapshot and the text of each of its windows.
 */
#include "app/page_protocol.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/trace.h"
#include "resources/icon.h"

namespace {

using Json = nlohmann::json;

// Unicode code points of Windows-1252's bytes 0x80..0x9F (the undefined ones
// stand for the C1 control of the same number, as the trace writes them).
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each Field overload leaves a comma behind, so an object must end with a member written by hand
// without one. Callers cast to int64_t because a plain int converts equally well to this overload
// and to the bool one, which makes the call ambiguous.
void Field(std::string& out, const char* key, std::int64_t value) {
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
  out += ',';
}

// A char pointer passed as the value would land here rather than in the std::string overload,
// since pointer to bool is a built-in conversion. Text must therefore already be a std::string.
void Field(std::string& out, const char* key, bool value) {
  out += '"';
  out += key;
  out += "\":";
  out += value ? "true" : "false";
  out += ',';
}

// A finite number as JSON writes it, shortest first (8.25 stays 8.25).
std::string Number(double value) {
  // JSON has no spelling for NaN or infinity, so both go out as 0. to_chars ignores the locale,
  // which keeps the decimal point a point.
  if (!std::isfinite(value)) return "0";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : "0";
}

void Field(std::string& out, const char* key, const std::string& text) {
  out += '"';
  out += key;
  out += "\":";
  out += JsonQuote(text);
  out += ',';
}

// Recurses through submenus. The children array is written last and even when empty, so it closes
// the object without the comma that Field leaves.
void AppendMenu(std::string& out, const std::vector<MenuItemSnapshot>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItemSnapshot& m = items[i];
    if (i > 0) out += ',';
    out += '{';
    Field(out, "id", static_cast<std::int64_t>(m.id));
    Field(out, "text", m.text);
    Field(out, "grayed", m.grayed);
    Field(out, "checked", m.checked);
    Field(out, "separator", m.separator);
    out += "\"children\":";
    AppendMenu(out, m.children);
    out += '}';
  }
  out += ']';
}

// Leaves a trailing comma as Field does, so it cannot be an object's last member.
void AppendRect(std::string& out, const RECT& r) {
  out += "\"rect\":[" + std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.right) +
         ',' + std::to_string(r.bottom) + "],";
}

// Many members are written only when they differ from a default, which keeps the tree short: the
// reader must take a missing "enabled" or "mnemonic" as true and a missing "wrap", "threeD" or
// "transparent" as false. "depth" is unconditional and last, because it closes the object without
// a comma.
void AppendDecorations(std::string& out, const std::vector<DecorationSnapshot>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DecorationSnapshot& d = items[i];
    if (i > 0) out += ',';
    out += '{';
    Field(out, "id", static_cast<std::int64_t>(d.id));
    Field(out, "kind", d.kind);
    Field(out, "name", d.name);
    Field(out, "caption", d.caption);
    AppendRect(out, d.rect);
    Field(out, "selected", d.selected);
    Field(out, "visible", d.visible);
    if (!d.picture.empty()) {
      Field(out, "picture", d.picture);
      Field(out, "stretch", d.stretch);
    }
    if (d.container != 0) Field(out, "container", static_cast<std::int64_t>(d.container));
    // A negative check means there is no check state to send, while 0 is a real state and is
    // written. The border style below follows the same rule.
    if (d.check >= 0) Field(out, "checked", static_cast<std::int64_t>(d.check));
    if (!d.backColor.empty()) Field(out, "back", d.backColor);
    if (!d.foreColor.empty()) Field(out, "fore", d.foreColor);
    // The font's members go together or not at all, depending on its name. The size is written by
    // hand, so the inner object ends without a comma.
    if (!d.fontName.empty()) {
      out += "\"font\":{";
      Field(out, "name", d.fontName);
      Field(out, "bold", d.fontBold);
      Field(out, "italic", d.fontItalic);
      Field(out, "underline", d.fontUnderline);
      Field(out, "strikethru", d.fontStrikethru);
      out += "\"size\":" + Number(d.fontSize) + "},";
    }
    if (d.alignment != 0) Field(out, "align", static_cast<std::int64_t>(d.alignment));
    if (d.wordWrap) Field(out, "wrap", true);
    if (!d.mnemonic) Field(out, "mnemonic", false);
    if (d.borderStyle >= 0) Field(out, "border", static_cast<std::int64_t>(d.borderStyle));
    if (d.threeD) Field(out, "threeD", true);
    if (d.transparent) Field(out, "transparent", true);
    if (!d.enabled) Field(out, "enabled", false);
    out += "\"depth\":" + std::to_string(d.depth) + '}';
  }
  out += ']';
}

// Recurses through child windows, so one call writes a whole subtree. The menu, decorations and
// children come last and are written even when empty, with their commas placed by hand because the
// helpers for arrays leave none.
void AppendWindow(std::string& out, const WindowSnapshot& w) {
  out += '{';
  Field(out, "hwnd", static_cast<std::int64_t>(w.hwnd));
  Field(out, "class", w.className);
  Field(out, "text", w.text);
  Field(out, "style", static_cast<std::int64_t>(w.style));
  Field(out, "id", static_cast<std::int64_t>(w.id));
  out += "\"rect\":[" + std::to_string(w.rect.left) + ',' + std::to_string(w.rect.top) + ',' +
         std::to_string(w.rect.right) + ',' + std::to_string(w.rect.bottom) + "],";
  Field(out, "visible", w.visible);
  Field(out, "enabled", w.enabled);
  Field(out, "focused", w.focused);
  Field(out, "minimized", w.minimized);
  Field(out, "maximized", w.maximized);
  Field(out, "selStart", static_cast<std::int64_t>(w.selStart));
  Field(out, "selEnd", static_cast<std::int64_t>(w.selEnd));
  Field(out, "caret", static_cast<std::int64_t>(w.caret));
  Field(out, "firstVisibleLine", static_cast<std::int64_t>(w.firstVisibleLine));
  Field(out, "scrollX", static_cast<std::int64_t>(w.scrollX));
  if (!w.tabStops.empty()) {
    out += "\"tabStops\":[";
    for (std::size_t i = 0; i < w.tabStops.size(); ++i)
      out += (i > 0 ? "," : "") + std::to_string(w.tabStops[i]);
    out += "],";
  }
  // The item height, not the number of items, decides whether the list members are sent, so an
  // empty list still goes out with "items":[].
  if (w.itemHeight > 0) {
    out += "\"items\":[";
    for (std::size_t i = 0; i < w.items.size(); ++i) {
      if (i > 0) out += ',';
      out += JsonQuote(w.items[i]);
    }
    out += "],";
    Field(out, "currentItem", static_cast<std::int64_t>(w.currentItem));
    Field(out, "topItem", static_cast<std::int64_t>(w.topItem));
    Field(out, "itemHeight", static_cast<std::int64_t>(w.itemHeight));
    Field(out, "dropped", w.dropped);
  }
  if (!w.icon.empty()) Field(out, "icon", w.icon);
  if (w.check >= 0) Field(out, "checked", static_cast<std::int64_t>(w.check));
  if (!w.backColor.empty()) Field(out, "back", w.backColor);
  if (w.menuInits != 0) Field(out, "menuInits", static_cast<std::int64_t>(w.menuInits));
  out += "\"menu\":";
  AppendMenu(out, w.menu);
  out += ",\"decorations\":";
  AppendDecorations(out, w.decorations);
  out += ",\"children\":[";
  for (std::size_t i = 0; i < w.children.size(); ++i) {
    if (i > 0) out += ',';
    AppendWindow(out, w.children[i]);
  }
  out += "]}";
}

// An integer field within [lo, hi]; a finite whole number written as a float counts too.
bool IntField(const Json& j, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t* value) {
  // The value is written only on success, so a caller's default survives a missing or refused
  // field.
  auto it = j.find(key);
  if (it == j.end()) return false;
  std::int64_t v = 0;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const std::uint64_t u = it->get<std::uint64_t>();
      // The reader stores non-negative integers as unsigned. One above the int64 maximum would
      // turn negative in the cast and could then pass a range that allows negatives.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      v = static_cast<std::int64_t>(u);
    } else {
      v = it->get<std::int64_t>();
    }
  } else if (it->is_number_float()) {
    const double d = it->get<double>();
    // The range is tested while the value is still a double, because llround gives no defined
    // result for one that does not fit. Halves round away from zero: 12.5 becomes 13.
    if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) return false;
    v = static_cast<std::int64_t>(std::llround(d));
  } else {
    return false;
  }
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

// Narrows without a further check, so lo and hi must themselves fit in an int.
bool IntField(const Json& j, const char* key, std::int64_t lo, std::int64_t hi, int* value) {
  std::int64_t v = 0;
  if (!IntField(j, key, lo, hi, &v)) return false;
  *value = static_cast<int>(v);
  return true;
}

constexpr std::int64_t kCoord = 32767;  // mouse and window positions travel as 16-bit values

// Handles start at 1, so a message naming window 0 is refused. Whether the window still exists is
// not checked here.
bool WindowField(const Json& j, HWND* hwnd) {
  std::int64_t v = 0;
  if (!IntField(j, "hwnd", 1, std::numeric_limits<HWND>::max(), &v)) return false;
  *hwnd = static_cast<HWND>(v);
  return true;
}

// Standard base64 with its padding; nothing for any other character.
std::optional<std::string> FromBase64(std::string_view text) {
  // Empty text passes and decodes to an empty string, which is how an empty file differs from a
  // malformed one.
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is recognised only in the last group; an '=' anywhere else reaches value(), gives -1
    // and refuses the text. The padded places count as zero bits. For "TQ==", T is 19 and Q is 16,
    // so the group is 0x4D0000, pad is 2 and the single byte 0x4D, 'M', comes out.
    const int pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int v = k >= 4 - static_cast<std::size_t>(pad) ? 0 : value(text[i + k]);
      if (v < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>(group >> 16 & 0xFF);
    if (pad < 2) out += static_cast<char>(group >> 8 & 0xFF);
    if (pad < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

// Each branch checks all its fields before it appends, so a refused message adds no events. One
// message gives one event, except that "char" gives one for each converted byte, possibly none.
bool ParseInput(const Json& j, const std::string& type, std::vector<InputEvent>* events) {
  InputEvent e;
  if (type == "key") {
    auto down = j.find("down");
    if (down == j.end() || !down->is_boolean()) return false;
    e.kind = down->get<bool>() ? InputKind::KeyDown : InputKind::KeyUp;
    if (!IntField(j, "vk", 1, 254, &e.virtualKey)) return false;
    std::int64_t data = 0;
    // The key data may be missing and then stays 0, but if present it must be valid: a bad value
    // refuses the whole message.
    if (j.contains("data") && !IntField(j, "data", 0, 0xFFFFFFFFll, &data)) return false;
    e.keyData = static_cast<std::uint32_t>(data);
    events->push_back(e);
    return true;
  }
  if (type == "char") {
    auto text = j.find("text");
    if (text == j.end() || !text->is_string()) return false;
    const std::string bytes = Utf8ToWindows1252(text->get_ref<const std::string&>());
    // Each byte becomes an event of its own. The cast through unsigned char keeps bytes from 0x80
    // up positive where char is signed: 0xE9 stays 233 instead of becoming -23.
    for (char ch : bytes) {
      e.kind = InputKind::Char;
      e.character = static_cast<unsigned char>(ch);
      events->push_back(e);
    }
    return true;
  }
  if (type == "mouse") {
    auto action = j.find("action");
    if (action == j.end() || !action->is_string()) return false;
    const std::string& a = action->get_ref<const std::string&>();
    if (a == "down")
      e.kind = InputKind::MouseDown;
    else if (a == "up")
      e.kind = InputKind::MouseUp;
    else if (a == "move")
      e.kind = InputKind::MouseMove;
    else if (a == "dblclick")
      e.kind = InputKind::MouseDoubleClick;
    else
      return false;
    // Negative positions are allowed, since a point can lie left of or above the origin.
    if (!WindowField(j, &e.hwnd) || !IntField(j, "x", -kCoord, kCoord, &e.x) ||
        !IntField(j, "y", -kCoord, kCoord, &e.y))
      return false;
    events->push_back(e);
    return true;
  }
  if (type == "menuOpen") {
    e.kind = InputKind::MenuOpen;
    if (!WindowField(j, &e.hwnd) || !IntField(j, "position", 0, 255, &e.menuPosition)) return false;
    events->push_back(e);
    return true;
  }
  if (type == "menuChoose") {
    e.kind = InputKind::MenuChoose;
    std::int64_t id = 0;
    // Command ids are held to 16 bits, the width in which Windows carries them in WM_COMMAND.
    if (!WindowField(j, &e.hwnd) || !IntField(j, "id", 0, 0xFFFF, &id)) return false;
    e.commandId = static_cast<std::uint32_t>(id);
    events->push_back(e);
    return true;
  }
  if (type == "move") {
    e.kind = InputKind::Move;
    if (!WindowField(j, &e.hwnd) || !IntField(j, "x", -kCoord, kCoord, &e.x) ||
        !IntField(j, "y", -kCoord, kCoord, &e.y))
      return false;
    events->push_back(e);
    return true;
  }
  if (type == "size") {
    e.kind = InputKind::Size;
    if (!WindowField(j, &e.hwnd) || !IntField(j, "width", 0, kCoord, &e.width) ||
        !IntField(j, "height", 0, kCoord, &e.height))
      return false;
    events->push_back(e);
    return true;
  }
  if (type == "desktop") {
    // The room the browser's window has for the desktop, in pixels.
    e.kind = InputKind::DesktopSize;
    // The only input type here without a window handle, since it concerns the whole desktop.
    if (!IntField(j, "width", 0, kCoord, &e.width) || !IntField(j, "height", 0, kCoord, &e.height))
      return false;
    events->push_back(e);
    return true;
  }
  if (type == "select") {
    // A click on a decoration (a designer's control): "control" is its id, 0
    // for the window's own area; "add" when Ctrl was held.
    e.kind = InputKind::DecorationClick;
    std::int64_t id = 0;
    if (!WindowField(j, &e.hwnd) || !IntField(j, "control", 0, 0xFFFFFFFFll, &id)) return false;
    auto add = j.find("add");
    // Leaving out "add" means false, but a value that is not a boolean refuses the message rather
    // than being read as false.
    if (add != j.end() && !add->is_boolean()) return false;
    e.add = add != j.end() && add->get<bool>();
    e.decoration = static_cast<std::uint32_t>(id);
    events->push_back(e);
    return true;
  }
  if (type == "scroll") {
    e.kind = InputKind::Scroll;
    if (!WindowField(j, &e.hwnd) || !IntField(j, "lines", -kCoord, kCoord, &e.lines)) return false;
    events->push_back(e);
    return true;
  }
  if (type == "drop") {
    // A file dropped on a window: its name (UTF-8, as the browser gives it) and
    // its bytes in base64, or only its name when the page would not send it whole.
    auto name = j.find("name");
    auto data = j.find("data");
    auto complete = j.find("complete");
    // All four fields are required. "data" must be a string even when the file is not sent whole;
    // it may be empty then.
    if (name == j.end() || !name->is_string() || data == j.end() || !data->is_string() ||
        complete == j.end() || !complete->is_boolean() || !WindowField(j, &e.hwnd))
      return false;
    const std::string fileName = Utf8ToWindows1252(name->get_ref<const std::string&>());
    // Tested after the conversion, so a name that loses all its characters there is refused as
    // well. Either kind of slash refuses it, so the event carries a bare file name and no
    // directory.
    if (fileName.empty() || fileName.find_first_of("/\\") != std::string::npos) return false;
    std::optional<std::string> bytes = FromBase64(data->get_ref<const std::string&>());
    if (!bytes) return false;
    e.kind = InputKind::DropFile;
    e.fileName = fileName;
    e.text = std::move(*bytes);
    e.fileComplete = complete->get<bool>();
    events->push_back(e);
    return true;
  }
  if (type == "paste") {
    // The browser's clipboard, put on ours before the paste key that follows.
    auto text = j.find("text");
    if (text == j.end() || !text->is_string()) return false;
    e.kind = InputKind::ClipboardText;
    const std::string bytes = Utf8ToWindows1252(text->get_ref<const std::string&>());
    e.text.reserve(bytes.size());
    // Looks at the neighbours in the source bytes, not in the output, so an existing CR LF is left
    // alone and each lone CR or LF gains its partner. "a\nb\r\nc\r" becomes "a\r\nb\r\nc\r\n".
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Lines end in CR LF here, whatever the browser's system uses.
      if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) e.text += '\r';
      e.text += bytes[i];
      if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) e.text += '\n';
    }
    events->push_back(e);
    return true;
  }
  if (type == "sysCommand") {
    // The caption's buttons and the control menu, by name.
    e.kind = InputKind::SysCommand;
    auto command = j.find("command");
    if (!WindowField(j, &e.hwnd) || command == j.end() || !command->is_string()) return false;
    const std::string& c = command->get_ref<const std::string&>();
    // The page sends names, so it cannot pass an arbitrary system command number; a name not
    // listed here refuses the message.
    if (c == "minimize")
      e.sysCommand = SC_MINIMIZE;
    else if (c == "maximize")
      e.sysCommand = SC_MAXIMIZE;
    else if (c == "restore")
      e.sysCommand = SC_RESTORE;
    else if (c == "close")
      e.sysCommand = SC_CLOSE;
    else if (c == "activate")
      e.sysCommand = 0;  // a click on the caption or the frame
    else
      return false;
    events->push_back(e);
    return true;
  }
  if (type == "tool") {
    // A designer tool window's edit: the message goes whole to the tool, which
    // reads its own fields (a text within is UTF-8 still).
    e.kind = InputKind::ToolCommand;
    auto op = j.find("op");
    if (!WindowField(j, &e.hwnd) || op == j.end() || !op->is_string()) return false;
    // Written back compactly. The replace handler puts U+FFFD in place of invalid UTF-8, where the
    // default one would throw.
    e.text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    events->push_back(e);
    return true;
  }
  if (type == "close") {
    e.kind = InputKind::Close;
    if (!WindowField(j, &e.hwnd)) return false;
    events->push_back(e);
    return true;
  }
  return false;
}

}  // namespace

// Writes every window afresh and keeps nothing. Unlike TreeWriter's text, the result is a complete
// object with its serial and has not been through AsciiJson.
std::string SnapshotToJson(const DisplaySnapshot& snapshot) {
  std::string out = "{\"type\":\"snapshot\",\"serial\":" + std::to_string(snapshot.serial) + ",\"windows\":[";
  for (std::size_t i = 0; i < snapshot.topLevel.size(); ++i) {
    if (i > 0) out += ',';
    AppendWindow(out, snapshot.topLevel[i]);
  }
  out += "]}";
  return out;
}

// Returns only the tail of a message, from ",\"windows\":[" to the closing brace, so the caller
// must write the start of the object before it. The reference points into this writer and its text
// changes at the next call. The snapshot must not be null.
const std::string& TreeWriter::Write(const std::shared_ptr<const DisplaySnapshot>& snapshot) {
  written_ = 0;
  // windowText_ runs parallel to last_->topLevel, one text per window in the same order, so an
  // index into one is valid in the other.
  std::vector<bool> taken(windowText_.size(), false);
  std::vector<std::string> texts;
  texts.reserve(snapshot->topLevel.size());
  // The fixed text around the windows takes 14 characters, so 16 covers it; each window below adds
  // its length and a comma.
  std::size_t size = 16;
  for (std::size_t i = 0; i < snapshot->topLevel.size(); ++i) {
    const WindowSnapshot& w = snapshot->topLevel[i];
    // The same window in the last tree, where it most likely still is.
    std::size_t was = last_ ? last_->topLevel.size() : 0;
    if (last_ && i < last_->topLevel.size() && last_->topLevel[i].hwnd == w.hwnd) {
      was = i;
    } else if (last_) {
      // A window that moved in the order is looked up by handle, so a change of stacking alone
      // does not cause it to be serialised again.
      for (std::size_t k = 0; k < last_->topLevel.size(); ++k)
        if (last_->topLevel[k].hwnd == w.hwnd) was = k;
    }
    // A cached text is moved out when used. taken stops a second window with the same handle from
    // picking up the emptied string.
    if (last_ && was < last_->topLevel.size() && !taken[was] && last_->topLevel[was] == w) {
      taken[was] = true;
      texts.push_back(std::move(windowText_[was]));
    } else {
      std::string json;
      AppendWindow(json, w);
      // In pure ASCII one byte is one character, so the offsets of a patch mean the same to a
      // reader that counts UTF-16 units, as a browser's script does.
      texts.push_back(AsciiJson(json));
      ++written_;
    }
    size += texts.back().size() + 1;
  }
  text_.clear();
  text_.reserve(size);
  text_ += ",\"windows\":[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text_ += ',';
    text_ += texts[i];
  }
  text_ += "]}";
  // The texts and the snapshot they came from must be replaced together, or the next call would
  // pair windows with the wrong text. Holding the shared pointer keeps the old tree alive for that
  // comparison.
  windowText_ = std::move(texts);
  last_ = snapshot;
  return text_;
}

std::string AsciiJson(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < in.size();) {
    std::size_t run = i;
    while (run < in.size() && static_cast<unsigned char>(in[run]) < 0x80) ++run;
    if (run > i) {
      out.append(in.data() + i, run - i);
      i = run;
      continue;
    }
    const auto b = static_cast<unsigned char>(in[i]);
    // Our JSON holds Windows-1252 texts only: two- and three-byte sequences.
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if ((b & 0xE0) == 0xC0 && i + 1 < in.size()) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < in.size()) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(in[i + 2]) & 0x3Fu);
      len = 3;
    }
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xFu]);
    i += len;
  }
  return out;
}

namespace {

constexpr std::size_t kSmallRegion = 256;  // below this a region is sent whole
constexpr std::size_t kProbe = 24;         // what is looked for to split a region
// Each split makes two regions, so six levels bound the recursion and give at most 64 operations.
constexpr int kMostSplits = 6;

// How many characters the two texts share at their start, or at their end,
// at most `most`: blocks are compared whole first, the texts being the whole
// tree and alike but for a key's change.
constexpr std::size_t kBlock = 64;

// `most` must not exceed either length, since neither loop checks the sizes itself. The block loop
// stops at the first block that differs and the second loop finds the exact character within it.
std::size_t SharedStart(std::string_view a, std::string_view b, std::size_t most) {
  std::size_t p = 0;
  while (p + kBlock <= most && std::memcmp(a.data() + p, b.data() + p, kBlock) == 0) p += kBlock;
  while (p < most && a[p] == b[p]) ++p;
  return p;
}

std::size_t SharedEnd(std::string_view a, std::string_view b, std::size_t most) {
  std::size_t q = 0;
  while (q + kBlock <= most &&
         std::memcmp(a.data() + a.size() - q - kBlock, b.data() + b.size() - q - kBlock, kBlock) == 0)
    q += kBlock;
  while (q < most && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
  return q;
}

// aAt is where `a` begins in the whole original text, so every operation counts from the original
// and not from a partly patched one.
void Diff(std::string_view a, std::size_t aAt, std::string_view b, int depth, std::vector<PatchOp>& out) {
  const std::size_t p = SharedStart(a, b, std::min(a.size(), b.size()));
  // The shared start is taken off the limit so that the two ends cannot overlap. For "aa" and
  // "aaa", p is 2 and q can only be 0, leaving an insertion of "a" at 2; without the subtraction p
  // + q would exceed the length and the sizes below would wrap around.
  const std::size_t q = SharedEnd(a, b, std::min(a.size(), b.size()) - p);
  a = a.substr(p, a.size() - p - q);
  b = b.substr(p, b.size() - p - q);
  aAt += p;
  if (a.empty() && b.empty()) return;
  if (depth < kMostSplits && a.size() > kSmallRegion && b.size() > kSmallRegion) {
    // A long stretch both still share (the text after the caret, when a key
    // changed the text and the numbers after it) splits the region in two.
    const std::size_t mid = b.size() / 2 - kProbe / 2;
    // The probe is taken from the middle of the new text, so a match leaves two regions of roughly
    // equal size on that side.
    const std::string_view probe = b.substr(mid, kProbe);
    // Where the stretch would be if the region gained or lost characters at
    // one end only (as a typed key does) is tried first: text that repeats
    // itself would otherwise match too early.
    std::size_t found = std::string_view::npos;
    // With 1000 characters before and 1001 after, mid is 488. If the extra character lies before
    // the middle, the stretch was at 487; if it lies after, it was at 488. When the subtraction
    // would go below zero, a.size() is used instead, which the length test in the loop rejects.
    const std::size_t shifted = mid + a.size() >= b.size() ? mid + a.size() - b.size() : a.size();
    for (const std::size_t at : {shifted, mid}) {
      if (at <= a.size() && a.size() - at >= kProbe && a.substr(at, kProbe) == probe) {
        found = at;
        break;
      }
    }
    // The fallback takes the first occurrence anywhere in the region, which covers changes on both
    // sides of the middle. If there is none, the region is sent as a single replacement.
    if (found == std::string_view::npos) found = a.find(probe);
    if (found != std::string_view::npos) {
      // The match is widened both ways before splitting, so neither remaining region holds text
      // already known to be shared. r starts at kProbe because the probe itself has matched.
      std::size_t l = 0;
      while (found > l && mid > l && a[found - 1 - l] == b[mid - 1 - l]) ++l;
      std::size_t r = kProbe;
      while (found + r < a.size() && mid + r < b.size() && a[found + r] == b[mid + r]) ++r;
      // The left region goes first, which keeps the operations in rising order as ApplyPatch
      // requires.
      Diff(a.substr(0, found - l), aAt, b.substr(0, mid - l), depth + 1, out);
      Diff(a.substr(found + r), aAt + found + r, b.substr(mid + r), depth + 1, out);
      return;
    }
  }
  // One of the two sides may be empty here: an empty `a` makes a pure insertion, an empty `b` a
  // pure removal.
  out.push_back(PatchOp{aAt, a.size(), std::string(b)});
}

}  // namespace

// Equal texts give no operations. From "abc1d" to "abc2d" the shared start is 3 and the shared end
// 1, so the result is one operation: at 3, remove 1, insert "2".
std::vector<PatchOp> DiffText(std::string_view from, std::string_view to) {
  std::vector<PatchOp> ops;
  Diff(from, 0, to, 0, ops);
  return ops;
}

std::string ApplyPatch(std::string_view from, const std::vector<PatchOp>& ops) {
  std::string out;
  std::size_t at = 0;
  for (const PatchOp& op : ops) {
    // Operations must be in rising order, must not overlap and must stay within the text. The
    // first that breaks this discards the whole result, so no half-patched text is returned.
    if (op.at < at || op.at + op.remove > from.size()) return {};  // not a patch of this text
    out.append(from.substr(at, op.at - at));
    out += op.insert;
    at = op.at + op.remove;
  }
  out.append(from.substr(at));
  return out;
}

std::string PatchToJson(std::uint64_t serial, std::uint64_t base, const std::vector<PatchOp>& ops) {
  std::string out = "{\"type\":\"patch\",\"serial\":" + std::to_string(serial) +
                    ",\"base\":" + std::to_string(base) + ",\"ops\":[";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i > 0) out += ',';
    out += '[' + std::to_string(ops[i].at) + ',' + std::to_string(ops[i].remove) + ",\"";
    for (char c : ops[i].insert) {
      if (c == '"' || c == '\\') out += '\\';
      // The cast keeps bytes from 0x80 up from looking negative, and so like control characters,
      // where char is signed.
      if (static_cast<unsigned char>(c) < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
        out += esc;
        continue;
      }
      out += c;
    }
    out += "\"]";
  }
  out += "]}";
  return out;
}

// Each icon is keyed by its id and holds its rows as strings, one letter per pixel, with a palette
// from letter to colour. Rows and letters go out unescaped, so a quote or a backslash cannot serve
// as a letter.
std::string IconsJson() {
  std::string out = "{";
  for (const int id : {101}) {
    const IconResource* icon = FindIconResource(id);
    if (icon == nullptr) continue;
    // The comma depends on what has been written, not on the loop's position, since an icon that
    // is not found is skipped.
    if (out.size() > 1) out += ',';
    out += "\"" + std::to_string(id) + "\":{\"rows\":[";
    for (int r = 0; r < icon->height; ++r)
      out +=
          (r > 0 ? ",\"" : "\"") + std::string(icon->rows[r], static_cast<std::size_t>(icon->width)) + "\"";
    out += "],\"palette\":{";
    for (int i = 0; i < icon->paletteSize; ++i) {
      char colour[16];
      const IconColour& c = icon->palette[i];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.red, c.green, c.blue);
      out += (i > 0 ? ",\"" : "\"") + std::string(1, c.letter) + "\":\"" + colour + "\"";
    }
    out += "}}";
  }
  return out + "}";
}

std::string ClipboardToJson(const std::string& text) {
  return "{\"type\":\"clipboard\",\"text\":" + JsonQuote(text) + "}";
}

// In the default code page, characters that Windows-1252 lacks are dropped without a substitute,
// so the result can be shorter than the text or even empty.
std::string Utf8ToWindows1252(std::string_view utf8) {
  // Typed in another code page (--codepage): its bytes, through iconv.
  if (const int codePage = common::DisplayCodePage(); codePage != common::kDefaultCodePage)
    return common::Utf8ToCodePage(utf8, codePage);
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1Fu;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0Fu;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07u;
      len = 4;
    } else {
      ++i;  // a stray continuation or invalid lead byte
      continue;
    }
    // A sequence cut off by the end of the input ends the conversion, and what is left is dropped.
    if (i + len > utf8.size()) break;
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!ok) {
      // Only the lead byte is skipped, so the byte that broke the sequence is examined again as a
      // start. E2 41 42 thus still gives "AB".
      ++i;
      continue;
    }
    // Advances before the tests below, because their continue statements rely on the sequence
    // being passed already.
    i += len;
    // Overlong forms are malformed.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) continue;
    // In these two ranges the code point and the Windows-1252 byte are the same number.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The index gives the byte: U+2019 is entry 18, so it becomes 0x80 + 18 = 0x92. A code point
    // not in the table adds nothing.
    for (std::size_t k = 0; k < kHigh.size(); ++k) {
      if (kHigh[k] == cp) {
        out.push_back(static_cast<char>(0x80 + k));
        break;
      }
    }
  }
  return out;
}

namespace {

// The page's messages nest a few levels at most. Anything deeper is not our
// page, and is refused before the JSON reader builds (and later tears down,
// recursively) a value as deep as the bytes ask for.
constexpr int kMostNesting = 32;

// Counts brackets without checking that they pair up, which is left to the parser. It uses a
// counter and no recursion, so deep input costs no stack.
bool NestsWithin(std::string_view json, int most) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets after it still count as text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Exactly `most` levels pass: with 32, the 33rd bracket open at once is refused.
      if (++depth > most) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

// Never throws for malformed JSON: each refusal returns the result with the kind it was created
// with and no events.
PageMessage ParsePageMessage(std::string_view json) {
  PageMessage result;
  if (!NestsWithin(json, kMostNesting)) return result;
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value, tested on
  // the next line.
  const Json j = Json::parse(json.begin(), json.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return result;
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) return result;
  const std::string& t = type->get_ref<const std::string&>();
  // Quit and resync need nothing but their type; other fields in such a message are ignored.
  if (t == "quit") {
    result.kind = PageMessage::Kind::Quit;
    return result;
  }
  if (t == "resync") {
    result.kind = PageMessage::Kind::Resync;
    return result;
  }
  if (ParseInput(j, t, &result.events))
    result.kind = PageMessage::Kind::Input;
  else
    result.events.clear();
  return result;
}
