// Windows metafiles to SVG. A metafile is a header and a list of records, each
// its length in 16-bit words, its function number and its parameters (most of
// them 16-bit and, for the coordinate records, in reverse order: y before x).
// The records are read as the system plays them on a screen of 96 pixels to
// the inch, with the picture's size as the viewport; anything not understood
// is passed over, and a record that does not fit ends the drawing.
#include "designer/metafile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/text.h"

namespace designer {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr double kScreenDpi = 96.0;
constexpr double kMostPixels = 4096.0;  // a picture larger than any form is drawn at this size
constexpr double kUnsizedMost = 512.0;  // an unplaced metafile's window, when larger, is drawn this large
constexpr std::size_t kMostRecords = 50000;
constexpr std::size_t kMostSvg = 512 * 1024;
constexpr std::size_t kMostObjects = 4096;

// The record functions drawn, and those that keep the state they draw with.
enum : std::uint16_t {
  kEof = 0x0000,
  kSetBkMode = 0x0102,
  kSetPolyFillMode = 0x0106,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDeleteObject = 0x01F0,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kExtTextOut = 0x0A32,
  // Records that take a place in the object table without drawing.
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kDibCreatePatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
};

struct Bytes {
  std::string_view b;
  bool Has(std::size_t at, std::size_t n) const { return at <= b.size() && b.size() - at >= n; }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8));
  }
  std::int16_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
  }
  std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
};

struct Pen {
  bool none = false;
  double width = 0;  // logical units; 0 is one pixel
  std::uint32_t color = 0;
};
struct Brush {
  bool none = false;
  std::uint32_t color = 0xFFFFFF;
};
struct Font {
  double height = 0;  // logical units
  bool bold = false, italic = false;
  std::string face;
};
struct Object {
  enum class Kind { Free, Pen, Brush, Font, Other } kind = Kind::Free;
  Pen pen;
  Brush brush;
  Font font;
};

std::string Num(double v) {
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, -1.0e6, 1.0e6);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Css(std::uint32_t colorref) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(colorref & 0xFF),
                static_cast<unsigned>((colorref >> 8) & 0xFF),
                static_cast<unsigned>((colorref >> 16) & 0xFF));
  return buf;
}

// Text for an SVG element or attribute: the code page's characters as UTF-8,
// control characters left out, and the markup characters escaped.
std::string XmlText(std::string_view bytes, int codePage) {
  std::string plain;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) plain += c;
  const std::string utf8 = common::CodePageToUtf8(plain, codePage);
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

double Clamped(double px) { return std::clamp(std::round(px), 1.0, kMostPixels); }

// Plays the records of a Windows metafile from `at` onto a picture of `w` by `h` pixels.
class Player {
 public:
  Player(Bytes bytes, int codePage, double w, double h, std::size_t objects)
      : in_(bytes), codePage_(codePage), w_(w), h_(h), objects_(std::min(objects, kMostObjects)) {}

  void Window(double ox, double oy, double ex, double ey) { ox_ = ox, oy_ = oy, ex_ = ex, ey_ = ey; }

  // The drawing; true when anything was drawn.
  bool Play(std::size_t at, std::string& out) {
    for (std::size_t n = 0; n < kMostRecords && out.size() < kMostSvg; ++n) {
      if (!in_.Has(at, 6)) break;
      const std::uint32_t words = in_.U32(at);
      const std::uint16_t fn = in_.U16(at + 4);
      if (words < 3 || words > (in_.b.size() - at) / 2) break;
      if (fn == kEof) break;
      rec_ = at + 6;
      count_ = (static_cast<std::size_t>(words) * 2 - 6) / 2;
      Record(fn, out);
      at += static_cast<std::size_t>(words) * 2;
    }
    return drawn_;
  }

 private:
  // The i-th 16-bit parameter of the record, when it has one.
  std::optional<std::int16_t> P(std::size_t i) const {
    if (i >= count_) return std::nullopt;
    return in_.S16(rec_ + 2 * i);
  }
  double X(double x) const { return (x - ox_) * w_ / (ex_ != 0 ? ex_ : 1); }
  double Y(double y) const { return (y - oy_) * h_ / (ey_ != 0 ? ey_ : 1); }
  double SX() const { return std::fabs(w_ / (ex_ != 0 ? ex_ : 1)); }
  double SY() const { return std::fabs(h_ / (ey_ != 0 ? ey_ : 1)); }

  std::string Stroke() const {
    if (pen_.none) return " stroke=\"none\"";
    return " stroke=\"" + Css(pen_.color) + "\" stroke-width=\"" + Num(std::max(1.0, pen_.width * SX())) +
           "\"";
  }
  std::string Fill() const { return brush_.none ? " fill=\"none\"" : " fill=\"" + Css(brush_.color) + "\""; }

  void Create(Object o) {
    for (Object& slot : objects_)
      if (slot.kind == Object::Kind::Free) {
        slot = std::move(o);
        return;
      }
  }

  // Points of a polyline or polygon from parameter `from`: x, y in order.
  bool Points(std::size_t from, std::size_t n, std::string& pts) const {
    if (from > count_ || (count_ - from) / 2 < n) return false;  // two parameters a point
    for (std::size_t k = 0; k < n; ++k) {
      const double x = X(*P(from + 2 * k)), y = Y(*P(from + 2 * k + 1));
      if (k > 0) pts += ' ';
      pts += Num(x) + "," + Num(y);
    }
    return true;
  }

  void Text(double x, double y, std::string_view bytes, std::string& out) {
    std::string t = XmlText(bytes, codePage_);
    if (t.empty()) return;
    const double size = font_.height != 0 ? std::max(1.0, std::fabs(font_.height) * SY()) : 12.0;
    out += "<text x=\"" + Num(X(x)) + "\" y=\"" + Num(Y(y)) + "\" font-size=\"" + Num(size) + "\"";
    out += " font-family=\"" + (font_.face.empty() ? std::string("Arial") : XmlText(font_.face, codePage_)) +
           ",sans-serif\"";
    if (font_.bold) out += " font-weight=\"bold\"";
    if (font_.italic) out += " font-style=\"italic\"";
    const unsigned horizontal = align_ & 6u, vertical = align_ & 24u;
    if (horizontal == 6)
      out += " text-anchor=\"middle\"";
    else if (horizontal == 2)
      out += " text-anchor=\"end\"";
    if (vertical == 0)
      out += " dominant-baseline=\"text-before-edge\"";
    else if (vertical == 8)
      out += " dominant-baseline=\"text-after-edge\"";
    out += " fill=\"" + Css(textColor_) + "\">" + t + "</text>";
    drawn_ = true;
  }

  // The string of a record: `length` bytes from byte `from` of its parameters.
  std::optional<std::string_view> String(std::size_t from, std::size_t length) const {
    const std::size_t bytes = count_ * 2;
    if (from > bytes || bytes - from < length) return std::nullopt;
    return in_.b.substr(rec_ + from, length);
  }

  void Record(std::uint16_t fn, std::string& out) {
    switch (fn) {
      case kSetWindowOrg:
        if (P(1)) ox_ = *P(1), oy_ = *P(0);
        break;
      case kSetWindowExt:
        if (P(1)) ex_ = *P(1), ey_ = *P(0);
        break;
      case kSetTextColor:
        if (count_ >= 2) textColor_ = in_.U32(rec_);
        break;
      case kSetTextAlign:
        if (P(0)) align_ = static_cast<std::uint16_t>(*P(0));
        break;
      case kSetPolyFillMode:
        if (P(0)) winding_ = *P(0) == 2;
        break;
      case kSetBkMode: break;
      case kMoveTo:
        if (P(1)) x_ = *P(1), y_ = *P(0);
        break;
      case kLineTo:
        if (P(1)) {
          const double x = *P(1), y = *P(0);
          if (!pen_.none) {
            out += "<line x1=\"" + Num(X(x_)) + "\" y1=\"" + Num(Y(y_)) + "\" x2=\"" + Num(X(x)) +
                   "\" y2=\"" + Num(Y(y)) + "\"" + Stroke() + "/>";
            drawn_ = true;
          }
          x_ = x, y_ = y;
        }
        break;
      case kRectangle:
      case kEllipse:
      case kRoundRect: {
        const std::size_t k = fn == kRoundRect ? 2 : 0;  // a round rectangle's corner comes first
        if (!P(k + 3)) break;
        const double l = X(*P(k + 3)), t = Y(*P(k + 2)), r = X(*P(k + 1)), b = Y(*P(k));
        const double x0 = std::min(l, r), y0 = std::min(t, b), w = std::fabs(r - l), h = std::fabs(b - t);
        if (fn == kEllipse)
          out += "<ellipse cx=\"" + Num(x0 + w / 2) + "\" cy=\"" + Num(y0 + h / 2) + "\" rx=\"" + Num(w / 2) +
                 "\" ry=\"" + Num(h / 2) + "\"";
        else
          out += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(y0) + "\" width=\"" + Num(w) + "\" height=\"" +
                 Num(h) + "\"";
        if (fn == kRoundRect)
          out += " rx=\"" + Num(std::fabs(*P(1) * SX()) / 2) + "\" ry=\"" + Num(std::fabs(*P(0) * SY()) / 2) +
                 "\"";
        out += Fill() + Stroke() + "/>";
        drawn_ = true;
        break;
      }
      case kPolyline:
      case kPolygon: {
        if (!P(0) || *P(0) <= 0) break;
        std::string pts;
        if (!Points(1, static_cast<std::size_t>(*P(0)), pts)) break;
        if (fn == kPolyline)
          out += "<polyline points=\"" + pts + "\" fill=\"none\"" + Stroke() + "/>";
        else
          out += "<polygon points=\"" + pts + "\"" + Fill() + Stroke() + " fill-rule=\"" +
                 (winding_ ? "nonzero" : "evenodd") + "\"/>";
        drawn_ = true;
        break;
      }
      case kPolyPolygon: {
        if (!P(0) || *P(0) <= 0) break;
        const std::size_t polys = static_cast<std::size_t>(*P(0));
        if (polys > count_ - 1) break;
        std::string d;
        std::size_t at = 1 + polys;
        for (std::size_t i = 0; i < polys; ++i) {
          const std::int16_t n = *P(1 + i);
          std::string pts;
          if (n <= 0 || !Points(at, static_cast<std::size_t>(n), pts)) return;
          d += "M" + pts + "Z";
          at += 2 * static_cast<std::size_t>(n);
        }
        out += "<path d=\"" + d + "\"" + Fill() + Stroke() + " fill-rule=\"" +
               (winding_ ? "nonzero" : "evenodd") + "\"/>";
        drawn_ = true;
        break;
      }
      case kTextOut: {
        if (!P(0) || *P(0) <= 0) break;
        const auto length = static_cast<std::size_t>(*P(0));
        const std::size_t padded = (length + 1) / 2;
        const auto text = String(2, length);
        if (!text || !P(1 + padded + 1)) break;
        Text(*P(1 + padded + 1), *P(1 + padded), *text, out);
        break;
      }
      case kExtTextOut: {
        if (!P(3)) break;
        const double y = *P(0), x = *P(1);
        const std::int16_t length = *P(2);
        const auto options = static_cast<std::uint16_t>(*P(3));
        const std::size_t from = 8 + ((options & 0x0006u) != 0 ? 8 : 0);  // a clipping or opaque rectangle
        if (length <= 0) break;
        if (const auto text = String(from, static_cast<std::size_t>(length))) Text(x, y, *text, out);
        break;
      }
      case kCreatePenIndirect: {
        if (count_ < 5) break;
        Object o;
        o.kind = Object::Kind::Pen;
        o.pen.none = (*P(0) & 0x0F) == 5;  // PS_NULL
        o.pen.width = std::fabs(static_cast<double>(*P(1)));
        o.pen.color = in_.U32(rec_ + 6);
        Create(std::move(o));
        break;
      }
      case kCreateBrushIndirect: {
        if (count_ < 3) break;
        Object o;
        o.kind = Object::Kind::Brush;
        o.brush.none = *P(0) == 1;  // BS_NULL
        o.brush.color = in_.U32(rec_ + 2);
        Create(std::move(o));
        break;
      }
      case kCreateFontIndirect: {
        if (count_ < 9) break;
        Object o;
        o.kind = Object::Kind::Font;
        o.font.height = *P(0);
        o.font.bold = *P(4) >= 700;
        o.font.italic = (static_cast<std::uint16_t>(*P(5)) & 0xFF) != 0;
        if (const auto face = String(18, std::min<std::size_t>(32, count_ * 2 - 18))) {
          const std::size_t nul = face->find('\0');
          o.font.face = std::string(face->substr(0, nul));
        }
        Create(std::move(o));
        break;
      }
      case kCreatePalette:
      case kCreatePatternBrush:
      case kDibCreatePatternBrush:
      case kCreateRegion: {
        Object o;
        o.kind = fn == kCreatePatternBrush || fn == kDibCreatePatternBrush ? Object::Kind::Brush
                                                                           : Object::Kind::Other;
        o.brush.color = 0x808080;  // a pattern shows as its middle gray
        Create(std::move(o));
        break;
      }
      case kSelectObject: {
        if (!P(0)) break;
        const auto i = static_cast<std::uint16_t>(*P(0));
        if (i >= objects_.size()) break;
        const Object& o = objects_[i];
        if (o.kind == Object::Kind::Pen) pen_ = o.pen;
        if (o.kind == Object::Kind::Brush) brush_ = o.brush;
        if (o.kind == Object::Kind::Font) font_ = o.font;
        break;
      }
      case kDeleteObject: {
        if (!P(0)) break;
        const auto i = static_cast<std::uint16_t>(*P(0));
        if (i < objects_.size()) objects_[i] = Object{};
        break;
      }
      default: break;
    }
  }

  Bytes in_;
  int codePage_;
  double w_, h_;
  double ox_ = 0, oy_ = 0, ex_ = 1, ey_ = 1;
  std::vector<Object> objects_;
  Pen pen_;
  Brush brush_;
  Font font_;
  std::uint32_t textColor_ = 0;
  std::uint16_t align_ = 0;
  bool winding_ = false;
  double x_ = 0, y_ = 0;
  std::size_t rec_ = 0, count_ = 0;
  bool drawn_ = false;
};

// A standard Windows metafile header at `at`: its type, its size in words, its version.
bool IsStandardHeader(const Bytes& in, std::size_t at) {
  if (!in.Has(at, 18)) return false;
  const std::uint16_t type = in.U16(at), words = in.U16(at + 2), version = in.U16(at + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsEnhanced(const Bytes& in) {
  return in.Has(0, 44) && in.U32(0) == 1 && in.U32(40) == kEnhancedSignature;
}

std::string Svg(double w, double h, const std::string& body, const char* note) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
                    "\" viewBox=\"0 0 " + Num(w) + " " + Num(h) + "\">";
  if (note != nullptr) {
    out += "<rect x=\"0.5\" y=\"0.5\" width=\"" + Num(std::max(0.0, w - 1)) + "\" height=\"" +
           Num(std::max(0.0, h - 1)) + "\" fill=\"#ffffff\" stroke=\"#808080\" stroke-dasharray=\"4 2\"/>";
    out += "<text x=\"" + Num(w / 2) + "\" y=\"" + Num(h / 2) +
           "\" font-size=\"11\" font-family=\"Arial,sans-serif\" fill=\"#404040\" text-anchor=\"middle\" "
           "dominant-baseline=\"middle\">" +
           note + "</text>";
  } else {
    out += "<g>" + body + "</g>";
  }
  return out + "</svg>";
}

}  // namespace

bool IsMetafile(std::string_view bytes) {
  const Bytes in{bytes};
  return (in.Has(0, 4) && in.U32(0) == kPlaceableKey) || IsStandardHeader(in, 0) || IsEnhanced(in);
}

std::string MetafileSvg(std::string_view bytes, int codePage, MetafileDetail detail) {
  const Bytes in{bytes};
  if (IsEnhanced(in)) {
    // Its frame, in hundredths of a millimetre, gives its size.
    const double l = in.S32(24), t = in.S32(28), r = in.S32(32), b = in.S32(36);
    const double w = Clamped(std::fabs(r - l) * kScreenDpi / 2540.0),
                 h = Clamped(std::fabs(b - t) * kScreenDpi / 2540.0);
    return Svg(w, h, {}, "(enhanced metafile)");
  }
  double w = 0, h = 0;
  std::size_t header = 0;
  std::optional<std::array<double, 4>> window;  // org x, org y, ext x, ext y
  if (in.Has(0, 4) && in.U32(0) == kPlaceableKey) {
    if (!in.Has(0, 22)) return Svg(64, 64, {}, "(metafile)");
    // The placeable header: the picture's box in its own units, and how many make an inch.
    const double l = in.S16(6), t = in.S16(8), r = in.S16(10), b = in.S16(12);
    const double inch = in.U16(14) != 0 ? in.U16(14) : 1440;
    w = Clamped(std::fabs(r - l) * kScreenDpi / inch);
    h = Clamped(std::fabs(b - t) * kScreenDpi / inch);
    window = std::array<double, 4>{std::min(l, r), std::min(t, b), std::fabs(r - l), std::fabs(b - t)};
    header = 22;
  } else if (!IsStandardHeader(in, 0)) {
    return {};
  }
  if (!IsStandardHeader(in, header)) return Svg(w > 0 ? w : 64, h > 0 ? h : 64, {}, "(metafile)");
  const std::size_t objects = in.U16(header + 10);
  const std::size_t first = header + 18;
  if (!window) {
    // A metafile with no place of its own is as large as the window it sets (at most a screenful).
    double ox = 0, oy = 0, ex = 0, ey = 0;
    std::size_t at = first;
    for (std::size_t n = 0; n < kMostRecords && in.Has(at, 10); ++n) {
      const std::uint32_t words = in.U32(at);
      const std::uint16_t fn = in.U16(at + 4);
      if (words < 3 || words > (bytes.size() - at) / 2 || fn == kEof) break;
      if (words >= 5 && fn == kSetWindowExt && ex == 0) ex = in.S16(at + 8), ey = in.S16(at + 6);
      if (words >= 5 && fn == kSetWindowOrg) ox = in.S16(at + 8), oy = in.S16(at + 6);
      at += static_cast<std::size_t>(words) * 2;
    }
    if (ex == 0 || ey == 0) ex = ey = 64;
    const double most = std::max(std::fabs(ex), std::fabs(ey));
    const double scale = most > kUnsizedMost ? kUnsizedMost / most : 1.0;
    w = Clamped(std::fabs(ex) * scale);
    h = Clamped(std::fabs(ey) * scale);
    window = std::array<double, 4>{ox, oy, ex, ey};
  }
  if (detail == MetafileDetail::Frame) return Svg(w, h, {}, "(metafile)");
  Player player(in, codePage, w, h, objects);
  player.Window((*window)[0], (*window)[1], (*window)[2] != 0 ? (*window)[2] : 1,
                (*window)[3] != 0 ? (*window)[3] : 1);
  std::string body;
  if (!player.Play(first, body)) return Svg(w, h, {}, "(metafile)");
  return Svg(w, h, body, nullptr);
}

}  // namespace designer
