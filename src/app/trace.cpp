#include "app/trace.h"

#include <array>
#include <cstdint>

#include "common/text.h"

namespace {

// Unicode code points of Windows-1252's bytes 0x80..0x9F; the bytes that the
// code page leaves undefined map to the C1 control of the same number.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string JsonQuote(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('"');
  const int codePage = common::DisplayCodePage();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Printable ASCII, most of any text, goes over in runs: a script of tens
    // of thousands of characters is written for every key the page types.
    std::size_t run = i;
    while (run < bytes.size()) {
      const auto p = static_cast<unsigned char>(bytes[run]);
      if (p < 0x20 || p >= 0x7F || p == '"' || p == '\\') break;
      ++run;
    }
    if (run > i) {
      out.append(bytes.data() + i, run - i);
      i = run - 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80 && codePage != common::kDefaultCodePage) {
      // A character of the chosen code page, its trail byte with it.
      const std::size_t n = common::CharLengthAt(bytes, i, codePage);
      out += common::CodePageToUtf8(bytes.substr(i, n), codePage);
      i += n - 1;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else if (c < 0x80) {
          out.push_back(static_cast<char>(c));
        } else if (c < 0xA0) {
          AppendUtf8(out, kHighControls[c - 0x80]);
        } else {
          AppendUtf8(out, c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string EventToJson(const Event& event) {
  std::string out = "{\"event\":" + JsonQuote(event.name);
  for (const EventField& f : event.fields) {
    out += ',';
    out += JsonQuote(f.key);
    out += ':';
    if (const auto* n = std::get_if<std::int64_t>(&f.value)) {
      out += std::to_string(*n);
    } else if (const auto* s = std::get_if<std::string>(&f.value)) {
      out += JsonQuote(*s);
    } else {
      out += std::get<bool>(f.value) ? "true" : "false";
    }
  }
  out += '}';
  return out;
}
