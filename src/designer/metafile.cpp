// Windows metafiles to SVG. A metafile is a header and a list of records, each
// its length in 16-bit words, its function number and its parameters (most of
// them 16-bit and, for the coordinate records, in reverse order: y before x);
// an enhanced metafile's records are its own (see EmfPlayer).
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

// Compared with the first four bytes read low byte first, so a placeable metafile begins with the
// bytes D7 CD C6 9A.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr double kScreenDpi = 96.0;
constexpr double kMostPixels = 4096.0;  // a picture larger than any form is drawn at this size
constexpr double kUnsizedMost = 512.0;  // an unplaced metafile's window, when larger, is drawn this large
// The two players and the scan for a window in MetafileSvg each stop after this many records, so a
// long file of tiny records costs a bounded amount of work.
constexpr std::size_t kMostRecords = 50000;
// Tested between records and not within one, so the text can pass this size by what a single
// record draws, but an element is never cut in half.
constexpr std::size_t kMostSvg = 512 * 1024;
// The table's size comes from a 16-bit field of the file, which may say up to 65535; a table is
// never made longer than this, and a handle beyond its end is ignored.
constexpr std::size_t kMostObjects = 4096;

// The record functions drawn, and those that keep the state they draw with.
enum : std::uint16_t {
  // Matched with the whole 16-bit function field of a record. A function not listed falls to the
  // default case of Player::Record and is stepped over by its length.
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

// A view of the file's bytes that reads little-endian values whatever the host's byte order or the
// alignment. The readers check nothing: a caller must first have established, by Has or by a
// record's checked length, that the bytes are there. It owns no memory, so the file must outlive
// it and the players that hold a copy.
struct Bytes {
  std::string_view b;
  // The first test keeps the subtraction from wrapping, and the form at + n is avoided because it
  // could overflow for an offset taken from the file.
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

// Colours here and in Brush are kept as the file has them, with red in the lowest byte; Css turns
// them round when an element is written.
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
// One slot of the object table. `kind` tells which of the three members counts; a slot of kind
// Free is open to the next Create of a Windows metafile, and selecting a slot of kind Free or
// Other changes nothing.
struct Object {
  enum class Kind { Free, Pen, Brush, Font, Other } kind = Kind::Free;
  Pen pen;
  Brush brush;
  Font font;
};

// A number as short SVG text with at most two decimals: 12.50 gives 12.5, 100.00 gives 100, and
// -0.001, printed as -0.00, gives 0. An infinity or a NaN becomes 0, since SVG has no spelling for
// them.
std::string Num(double v) {
  if (!std::isfinite(v)) v = 0;
  // With the value held to a million either way the longest text is -1000000.00, which fits the
  // buffer with room to spare.
  v = std::clamp(v, -1.0e6, 1.0e6);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  // The zeros stop at the decimal point, which two fixed decimals put there, so the zeros of 100
  // itself are not eaten; the point left bare goes here.
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Red is the lowest byte and blue the third, the reverse of the order CSS writes: 0x0000FF gives
// #ff0000. The top byte is ignored. The buffer holds exactly the seven characters and the
// terminator.
std::string Css(std::uint32_t colorref) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(colorref & 0xFF),
                static_cast<unsigned>((colorref >> 8) & 0xFF),
                static_cast<unsigned>((colorref >> 16) & 0xFF));
  return buf;
}

// A text as UTF-8 for an SVG document, control characters left out.
std::string Utf8Of(std::string_view bytes, int codePage) {
  // The bytes are filtered before the conversion, because XML 1.0 forbids most control characters
  // even when escaped, and one of them would make the whole picture unreadable. Tabs and line ends
  // go too.
  std::string plain;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) plain += c;
  return common::CodePageToUtf8(plain, codePage);
}

// UTF-16 (little-endian) as UTF-8, control characters left out; a lone
// surrogate is U+FFFD.
std::string Utf8OfWide(std::string_view bytes) {
  // Pairs of bytes are joined into code points and written by `put` in one to four bytes. An odd
  // byte at the end is ignored.
  std::string out;
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  const Bytes in{bytes};
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = in.U16(i);
    // A high half needs two more bytes after its own. D83D DE00, for example, gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the low half, which would otherwise
    // be read again as a lone one.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = in.U16(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  return out;
}

// UTF-8 with the markup characters escaped.
std::string Escaped(std::string_view utf8) {
  // Used for text content and for the font name inside a double-quoted attribute, hence the quote
  // mark; the apostrophe may stay, as no attribute written here is quoted with it. Bytes of
  // multi-byte characters are above 0x7F and pass through unchanged.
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

// A side of the picture in whole pixels, from 1 to kMostPixels; the lower bound keeps an empty
// frame from giving a picture of no size.
double Clamped(double px) { return std::clamp(std::round(px), 1.0, kMostPixels); }

using Point = std::pair<double, double>;

// The drawing state both kinds of metafile keep (the pen, brush and font
// selected, the text's colour and alignment, the current position) and the
// SVG elements drawn with it, in logical units mapped onto the picture.
class Canvas {
 public:
  // The elements are appended to the caller's string, which must outlive the canvas.
  explicit Canvas(std::string& out) : out_(out) {}
  // False means that no element was written, and MetafileSvg then shows a labelled placeholder in
  // place of a blank picture.
  bool Drawn() const { return drawn_; }

 protected:
  // Sets the two straight-line maps, px = ax * x + bx and py = ay * y + by, that each drawing call
  // goes through. Elements already written keep their pixels, so a change of window in mid-file
  // affects only what follows. If any of the four values is not finite, the map falls back to one
  // pixel a unit.
  void Map(double ax, double bx, double ay, double by) {
    const bool ok = std::isfinite(ax) && std::isfinite(bx) && std::isfinite(ay) && std::isfinite(by);
    ax_ = ok ? ax : 1, bx_ = ok ? bx : 0, ay_ = ok ? ay : 1, by_ = ok ? by : 0;
  }
  double X(double x) const { return ax_ * x + bx_; }
  double Y(double y) const { return ay_ * y + by_; }
  double SX() const { return std::fabs(ax_); }
  double SY() const { return std::fabs(ay_); }
  bool Full() const { return out_.size() >= kMostSvg; }

  // The width is scaled by the horizontal scale alone and never drops below a pixel, so that thin
  // lines stay visible: 20 units at a scale of 0.1 give 2, and a width of 0 gives 1.
  std::string Stroke() const {
    if (pen_.none) return " stroke=\"none\"";
    return " stroke=\"" + Css(pen_.color) + "\" stroke-width=\"" + Num(std::max(1.0, pen_.width * SX())) +
           "\"";
  }
  std::string Fill() const { return brush_.none ? " fill=\"none\"" : " fill=\"" + Css(brush_.color) + "\""; }
  // Winding mode is SVG's nonzero rule and alternate mode its evenodd; it matters where an outline
  // crosses itself or lies within another.
  std::string Rule() const {
    return std::string(" fill-rule=\"") + (winding_ ? "nonzero" : "evenodd") + "\"";
  }
  std::string Points(const std::vector<Point>& pts) const {
    std::string s;
    for (std::size_t k = 0; k < pts.size(); ++k)
      s += (k > 0 ? " " : "") + Num(X(pts[k].first)) + "," + Num(Y(pts[k].second));
    return s;
  }

  // Draws from the current position and then moves it. The move happens with a null pen as well,
  // or the next line would start from the wrong place.
  void LineTo(double x, double y) {
    if (!pen_.none) {
      out_ += "<line x1=\"" + Num(X(x_)) + "\" y1=\"" + Num(Y(y_)) + "\" x2=\"" + Num(X(x)) + "\" y2=\"" +
              Num(Y(y)) + "\"" + Stroke() + "/>";
      drawn_ = true;
    }
    x_ = x, y_ = y;
  }
  enum class Shape { Rectangle, Ellipse, RoundRect };
  void Box(Shape shape, double l, double t, double r, double b, double cornerW = 0, double cornerH = 0) {
    // A mapping with y upward, or corners given in the other order, would make a width or height
    // negative, which SVG does not accept; so the corner is the smaller of each pair and the sizes
    // are absolute.
    const double x0 = std::min(X(l), X(r)), y0 = std::min(Y(t), Y(b)), w = std::fabs(X(r) - X(l)),
                 h = std::fabs(Y(b) - Y(t));
    if (shape == Shape::Ellipse)
      out_ += "<ellipse cx=\"" + Num(x0 + w / 2) + "\" cy=\"" + Num(y0 + h / 2) + "\" rx=\"" + Num(w / 2) +
              "\" ry=\"" + Num(h / 2) + "\"";
    else
      out_ += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(y0) + "\" width=\"" + Num(w) + "\" height=\"" +
              Num(h) + "\"";
    // The record gives the width and height of the whole corner ellipse, while rx and ry are
    // radii, hence the halves: a corner of 20 units at a scale of 1 gives a radius of 10.
    if (shape == Shape::RoundRect)
      out_ += " rx=\"" + Num(std::fabs(cornerW * SX()) / 2) + "\" ry=\"" +
              Num(std::fabs(cornerH * SY()) / 2) + "\"";
    out_ += Fill() + Stroke() + "/>";
    drawn_ = true;
  }
  void Poly(const std::vector<Point>& pts, bool closed) {
    if (pts.empty()) return;
    if (closed)
      out_ += "<polygon points=\"" + Points(pts) + "\"" + Fill() + Stroke() + Rule() + "/>";
    else
      out_ += "<polyline points=\"" + Points(pts) + "\" fill=\"none\"" + Stroke() + "/>";
    drawn_ = true;
  }
  // The groups go into one path rather than an element each, so that the fill rule works across
  // them: under evenodd, an inner ring cuts a hole in the outer one. Empty groups are left out,
  // and if nothing remains no element is written.
  void Polys(const std::vector<std::vector<Point>>& polys, bool closed) {
    std::string d;
    for (const auto& p : polys)
      if (!p.empty()) d += "M" + Points(p) + (closed ? "Z" : "");
    if (d.empty()) return;
    out_ += "<path d=\"" + d + "\"" + (closed ? Fill() + Rule() : std::string(" fill=\"none\"")) + Stroke() +
            "/>";
    drawn_ = true;
  }
  // Bezier curves from `from`: each three points a curve, the last of them its end.
  void Beziers(Point from, const std::vector<Point>& pts) {
    // Fewer than three points make no curve. Points left over after the last full three are
    // ignored: seven points give two curves.
    if (pts.size() < 3) return;
    std::string d = "M" + Num(X(from.first)) + "," + Num(Y(from.second));
    for (std::size_t k = 0; k + 2 < pts.size(); k += 3) d += "C" + Points({pts[k], pts[k + 1], pts[k + 2]});
    out_ += "<path d=\"" + d + "\" fill=\"none\"" + Stroke() + "/>";
    drawn_ = true;
  }
  // A text at a point, in the font selected, aligned as the text alignment says.
  void Text(double x, double y, const std::string& utf8) {
    if (utf8.empty()) return;
    // The sign of a font's height only tells how it was measured, so the size is its absolute
    // value, scaled vertically and at least a pixel. A height of 0 asks for a default, here 12
    // pixels.
    const double size = font_.height != 0 ? std::max(1.0, std::fabs(font_.height) * SY()) : 12.0;
    out_ += "<text x=\"" + Num(X(x)) + "\" y=\"" + Num(Y(y)) + "\" font-size=\"" + Num(size) + "\"";
    out_ += " font-family=\"" + (font_.face.empty() ? std::string("Arial") : Escaped(font_.face)) +
            ",sans-serif\"";
    if (font_.bold) out_ += " font-weight=\"bold\"";
    if (font_.italic) out_ += " font-style=\"italic\"";
    // The alignment is a set of bits: 2 is right and 6 centre, 8 is bottom and 24 the baseline. As
    // 6 contains the bit of 2, and 24 that of 8, whole masked values are compared and not single
    // bits. Left and baseline write no attribute, being SVG's own defaults.
    const unsigned horizontal = align_ & 6u, vertical = align_ & 24u;
    if (horizontal == 6)
      out_ += " text-anchor=\"middle\"";
    else if (horizontal == 2)
      out_ += " text-anchor=\"end\"";
    if (vertical == 0)
      out_ += " dominant-baseline=\"text-before-edge\"";
    else if (vertical == 8)
      out_ += " dominant-baseline=\"text-after-edge\"";
    out_ += " fill=\"" + Css(textColor_) + "\">" + Escaped(utf8) + "</text>";
    drawn_ = true;
  }
  // Copies the object into the drawing state, so that deleting or replacing its slot later leaves
  // the selected pen, brush or font as it was.
  void Select(const Object& o) {
    if (o.kind == Object::Kind::Pen) pen_ = o.pen;
    if (o.kind == Object::Kind::Brush) brush_ = o.brush;
    if (o.kind == Object::Kind::Font) font_ = o.font;
  }

  Pen pen_;
  Brush brush_;
  Font font_;
  std::uint32_t textColor_ = 0;
  std::uint32_t align_ = 0;
  bool winding_ = false;
  double x_ = 0, y_ = 0;  // the current position

 private:
  std::string& out_;
  double ax_ = 1, bx_ = 0, ay_ = 1, by_ = 0;
  bool drawn_ = false;
};

// Plays the records of a Windows metafile from `at` onto a picture of `w` by `h` pixels.
class Player : public Canvas {
 public:
  // The object count is the file's own, cut to kMostObjects. The window is still one unit wide and
  // high after this, so Window must be called before Play.
  Player(Bytes bytes, int codePage, double w, double h, std::size_t objects, std::string& out)
      : Canvas(out),
        in_(bytes),
        codePage_(codePage),
        w_(w),
        h_(h),
        objects_(std::min(objects, kMostObjects)) {}

  // Gives the window to start with; records that set an origin or an extent later replace it as
  // they are met.
  void Window(double ox, double oy, double ex, double ey) {
    ox_ = ox, oy_ = oy, ex_ = ex, ey_ = ey;
    Remap();
  }

  // The drawing; true when anything was drawn.
  bool Play(std::size_t at) {
    for (std::size_t n = 0; n < kMostRecords && !Full(); ++n) {
      if (!in_.Has(at, 6)) break;
      const std::uint32_t words = in_.U32(at);
      const std::uint16_t fn = in_.U16(at + 4);
      // A record is at least its own three words and may not pass the end of the file. The lower
      // bound also makes each step go forward; a length of 0 would keep the loop on the same
      // record.
      if (words < 3 || words > (in_.b.size() - at) / 2) break;
      if (fn == kEof) break;
      // The parameters begin after the length and the function, six bytes in. A record of 7 words
      // has (14 - 6) / 2 = 4 of them. P, PointsAt and String measure against these two fields, so
      // both must be set before Record runs.
      rec_ = at + 6;
      count_ = (static_cast<std::size_t>(words) * 2 - 6) / 2;
      Record(fn);
      at += static_cast<std::size_t>(words) * 2;
    }
    return Drawn();
  }

 private:
  // Puts the window's origin at the picture's corner and its extent at the far edge. For a picture
  // 200 wide and a window from 100 of extent 400, sx is 0.5 and x = 300 lands on 100. A negative
  // extent turns the axis round, and an extent of 0 counts as 1 to avoid dividing by it.
  void Remap() {
    const double sx = w_ / (ex_ != 0 ? ex_ : 1), sy = h_ / (ey_ != 0 ? ey_ : 1);
    Map(sx, -ox_ * sx, sy, -oy_ * sy);
  }
  // The i-th 16-bit parameter of the record, when it has one.
  std::optional<std::int16_t> P(std::size_t i) const {
    if (i >= count_) return std::nullopt;
    return in_.S16(rec_ + 2 * i);
  }
  // A new object takes the lowest free slot, the rule by which a metafile's later select and
  // delete records number their objects. Each kind of object must therefore take its slot, even
  // one that is not drawn, or those after it would shift. When the table is full the object is
  // dropped.
  void Create(Object o) {
    for (Object& slot : objects_)
      if (slot.kind == Object::Kind::Free) {
        slot = std::move(o);
        return;
      }
  }
  // `n` points from parameter `from`: x, y in order; nothing when the record holds fewer.
  std::optional<std::vector<Point>> PointsAt(std::size_t from, std::size_t n) const {
    // Dividing what is left, instead of doubling `n`, avoids overflow; the check also comes before
    // the reserve, so a false count allocates nothing.
    if (from > count_ || (count_ - from) / 2 < n) return std::nullopt;  // two parameters a point
    std::vector<Point> pts;
    pts.reserve(n);
    for (std::size_t k = 0; k < n; ++k) pts.emplace_back(*P(from + 2 * k), *P(from + 2 * k + 1));
    return pts;
  }
  // The string of a record: `length` bytes from byte `from` of its parameters.
  std::optional<std::string_view> String(std::size_t from, std::size_t length) const {
    const std::size_t bytes = count_ * 2;
    if (from > bytes || bytes - from < length) return std::nullopt;
    return in_.b.substr(rec_ + from, length);
  }

  void Record(std::uint16_t fn) {
    switch (fn) {
      case kSetWindowOrg:
        // Testing the higher parameter is enough to prove the lower one is there; the same is done
        // in the cases below.
        if (P(1)) ox_ = *P(1), oy_ = *P(0), Remap();
        break;
      case kSetWindowExt:
        if (P(1)) ex_ = *P(1), ey_ = *P(0), Remap();
        break;
      case kSetTextColor:
        // The colour takes two parameters and is read as one 32-bit value.
        if (count_ >= 2) textColor_ = in_.U32(rec_);
        break;
      case kSetTextAlign:
        if (P(0)) align_ = static_cast<std::uint16_t>(*P(0));
        break;
      case kSetPolyFillMode:
        if (P(0)) winding_ = *P(0) == 2;
        break;
      // Recognised, but text is drawn without a background in either mode.
      case kSetBkMode: break;
      case kMoveTo:
        if (P(1)) x_ = *P(1), y_ = *P(0);
        break;
      case kLineTo:
        if (P(1)) LineTo(*P(1), *P(0));
        break;
      case kRectangle:
      case kEllipse:
      case kRoundRect: {
        // The parameters run bottom, right, top, left; the corner's height and width stand before
        // them in a round rectangle, which moves the four on by two.
        const std::size_t k = fn == kRoundRect ? 2 : 0;  // a round rectangle's corner comes first
        if (!P(k + 3)) break;
        const Shape shape = fn == kEllipse     ? Shape::Ellipse
                            : fn == kRoundRect ? Shape::RoundRect
                                               : Shape::Rectangle;
        Box(shape, *P(k + 3), *P(k + 2), *P(k + 1), *P(k), k ? *P(1) : 0, k ? *P(0) : 0);
        break;
      }
      case kPolyline:
      case kPolygon: {
        // The count is signed in the record; a negative one must be refused here, before the cast
        // makes it huge.
        if (!P(0) || *P(0) <= 0) break;
        if (const auto pts = PointsAt(1, static_cast<std::size_t>(*P(0)))) Poly(*pts, fn == kPolygon);
        break;
      }
      case kPolyPolygon: {
        if (!P(0) || *P(0) <= 0) break;
        const std::size_t polys = static_cast<std::size_t>(*P(0));
        // There is at least one parameter at this point, so the subtraction cannot wrap. The check
        // also guarantees that each count read in the loop lies within the record.
        if (polys > count_ - 1) break;
        std::vector<std::vector<Point>> all;
        // The record holds the number of polygons, then the count of each, then the points of all
        // of them in a row. For two polygons the points start at parameter 3, and a first one of 4
        // points puts the second at 11.
        std::size_t at = 1 + polys;
        for (std::size_t i = 0; i < polys; ++i) {
          const std::int16_t n = *P(1 + i);
          const auto pts = n > 0 ? PointsAt(at, static_cast<std::size_t>(n)) : std::nullopt;
          // One polygon that does not fit drops the whole record before any of it is drawn; Play
          // goes on with the next record.
          if (!pts) return;
          all.push_back(*pts);
          at += 2 * static_cast<std::size_t>(n);
        }
        Polys(all, true);
        break;
      }
      case kTextOut: {
        if (!P(0) || *P(0) <= 0) break;
        const auto length = static_cast<std::size_t>(*P(0));
        // The string is padded to whole words, and the position comes after it. Five characters
        // take three words, so y is parameter 4 and x parameter 5.
        const std::size_t padded = (length + 1) / 2;
        const auto text = String(2, length);
        if (!text || !P(1 + padded + 1)) break;
        Text(*P(1 + padded + 1), *P(1 + padded), Utf8Of(*text, codePage_));
        break;
      }
      case kExtTextOut: {
        if (!P(3)) break;
        const double y = *P(0), x = *P(1);
        const std::int16_t length = *P(2);
        const auto options = static_cast<std::uint16_t>(*P(3));
        // Four parameters precede the string, eight bytes; the optional rectangle adds four more,
        // so the string starts at byte 8 or 16. The rectangle is skipped, not drawn.
        const std::size_t from = 8 + ((options & 0x0006u) != 0 ? 8 : 0);  // a clipping or opaque rectangle
        if (length <= 0) break;
        if (const auto text = String(from, static_cast<std::size_t>(length)))
          Text(x, y, Utf8Of(*text, codePage_));
        break;
      }
      case kCreatePenIndirect: {
        if (count_ < 5) break;
        Object o;
        o.kind = Object::Kind::Pen;
        // The low four bits are the line style; the bits above them, for ends and joins, must not
        // disturb the comparison. Dashed and dotted styles are drawn solid.
        o.pen.none = (*P(0) & 0x0F) == 5;  // PS_NULL
        o.pen.width = std::fabs(static_cast<double>(*P(1)));
        // The width is stored as a point whose second half is unused, so the colour starts at the
        // fourth parameter, byte 6.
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
        // Italic and underline share one parameter, italic in its low byte.
        o.font.italic = (static_cast<std::uint16_t>(*P(5)) & 0xFF) != 0;
        // The name follows nine parameters, 18 bytes, and has at most 32 bytes. The count checked
        // above keeps the subtraction from going below zero, and a name without a terminator is
        // taken to its end.
        if (const auto face = String(18, std::min<std::size_t>(32, count_ * 2 - 18)))
          o.font.face = Utf8Of(face->substr(0, face->find('\0')), codePage_);
        Create(std::move(o));
        break;
      }
      case kCreatePalette:
      case kCreatePatternBrush:
      case kDibCreatePatternBrush:
      case kCreateRegion: {
        Object o;
        // Palettes and regions get the kind Other: they hold their slot, and selecting them leaves
        // the pen, brush and font alone.
        o.kind = fn == kCreatePatternBrush || fn == kDibCreatePatternBrush ? Object::Kind::Brush
                                                                           : Object::Kind::Other;
        o.brush.color = 0x808080;  // a pattern shows as its middle gray
        Create(std::move(o));
        break;
      }
      case kSelectObject:
        // Read as unsigned, a negative index becomes a large one and fails the comparison with the
        // table's size.
        if (P(0) && static_cast<std::uint16_t>(*P(0)) < objects_.size())
          Select(objects_[static_cast<std::uint16_t>(*P(0))]);
        break;
      case kDeleteObject:
        if (P(0) && static_cast<std::uint16_t>(*P(0)) < objects_.size())
          objects_[static_cast<std::uint16_t>(*P(0))] = Object{};
        break;
      default: break;
    }
  }

  Bytes in_;
  int codePage_;
  double w_, h_;
  double ox_ = 0, oy_ = 0, ex_ = 1, ey_ = 1;
  std::vector<Object> objects_;
  std::size_t rec_ = 0, count_ = 0;
};

// Plays the records of an enhanced metafile onto a picture of `w` by `h`
// pixels. Its records are a type and a length in bytes, then 32-bit values;
// its header gives the picture's frame, and the size of the device it was
// made on in pixels and in millimetres, which together place the frame in the
// device's pixels that the records' coordinates map to.
class EmfPlayer : public Canvas {
 public:
  // The caller must have checked the file with IsEnhanced: the frame at bytes 24 to 39 is read
  // without a further check. The fields past it are tested one by one, since a shorter header is
  // possible.
  EmfPlayer(Bytes bytes, int codePage, double w, double h, std::string& out)
      : Canvas(out), in_(bytes), codePage_(codePage), w_(w), h_(h) {
    objects_.resize(std::clamp<std::size_t>(in_.Has(0, 58) ? in_.U16(56) : 1, 1, kMostObjects));
    const double devW = in_.Has(0, 88) ? in_.S32(72) : 0, devH = in_.Has(0, 88) ? in_.S32(76) : 0;
    const double mmW = in_.Has(0, 88) ? in_.S32(80) : 0, mmH = in_.Has(0, 88) ? in_.S32(84) : 0;
    // A device 1920 pixels and 508 millimetres wide has about 3.78 pixels to the millimetre. If
    // either size is missing or not positive, 96 to the inch is assumed.
    pxPerMmX_ = devW > 0 && mmW > 0 ? devW / mmW : kScreenDpi / 25.4;
    pxPerMmY_ = devH > 0 && mmH > 0 ? devH / mmH : kScreenDpi / 25.4;
    // The frame is in hundredths of a millimetre and becomes device pixels here, the unit in which
    // Remap subtracts it. With the device above, a frame 2540 wide is 96 pixels.
    frameL_ = in_.S32(24) / 100.0 * pxPerMmX_, frameT_ = in_.S32(28) / 100.0 * pxPerMmY_;
    frameR_ = in_.S32(32) / 100.0 * pxPerMmX_, frameB_ = in_.S32(36) / 100.0 * pxPerMmY_;
    Remap();
  }

  bool Play() {
    // The header is itself a record, and its length field tells where the first drawing record
    // starts.
    std::size_t at = in_.U32(4);  // after the header
    for (std::size_t n = 0; n < kMostRecords && !Full(); ++n) {
      if (!in_.Has(at, 8)) break;
      const std::uint32_t type = in_.U32(at), size = in_.U32(at + 4);
      // The length counts the record's own eight bytes of type and length, so a smaller one is
      // false and, if 0, would never move on.
      if (size < 8 || size > in_.b.size() - at) break;
      if (type == kEmrEof) break;
      // Unlike in Player, offsets count from the start of the record and not of its parameters, so
      // the first value is at byte 8.
      rec_ = at;
      size_ = size;
      Record(type);
      at += size;
    }
    return Drawn();
  }

 private:
  enum : std::uint32_t {
    kEmrPolyBezier = 2,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolyBezierTo = 5,
    kEmrPolylineTo = 6,
    kEmrPolyPolyline = 7,
    kEmrPolyPolygon = 8,
    kEmrSetWindowExt = 9,
    kEmrSetWindowOrg = 10,
    kEmrSetViewportExt = 11,
    kEmrSetViewportOrg = 12,
    kEmrEof = 14,
    kEmrSetMapMode = 17,
    kEmrSetPolyFillMode = 19,
    kEmrSetTextAlign = 22,
    kEmrSetTextColor = 24,
    kEmrMoveTo = 27,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrush = 39,
    kEmrDeleteObject = 40,
    kEmrEllipse = 42,
    kEmrRectangle = 43,
    kEmrRoundRect = 44,
    kEmrLineTo = 54,
    kEmrCreateFont = 82,
    kEmrExtTextOutA = 83,
    kEmrExtTextOutW = 84,
    kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyBezierTo16 = 88,
    kEmrPolylineTo16 = 89,
    kEmrPolyPolyline16 = 90,
    kEmrPolyPolygon16 = 91,
    kEmrExtCreatePen = 95,
  };

  // Logical units to the device's pixels (by the mapping mode, the window and
  // the viewport), then the frame's part of the device to the picture.
  void Remap() {
    double sx = 1, sy = 1;
    switch (mapMode_) {
      // The fixed modes take their scale from the device alone and ignore both extents; the minus
      // turns their upward y into the picture's downward one.
      case 2: sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1; break;      // tenths of a millimetre, y up
      case 3: sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01; break;    // hundredths of a millimetre
      case 4: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;  // hundredths of an inch
      case 5: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
      case 6: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;  // twips
      case 7:
      case 8:
        // Only these two modes use the extents. A window of 1000 on a viewport of 500 gives half a
        // device pixel a unit; a window extent of 0 gives one.
        sx = winW_ != 0 ? vpW_ / winW_ : 1;
        sy = winH_ != 0 ? vpH_ / winH_ : 1;
        break;
      default: break;
    }
    const double kx = w_ / (frameR_ != frameL_ ? frameR_ - frameL_ : 1),
                 ky = h_ / (frameB_ != frameT_ ? frameB_ - frameT_ : 1);
    // Both steps become one map: a logical x goes to the device as (x - winX) * sx + vpX, then
    // loses the frame's left edge and is scaled by kx. The origins count in each mode, the default
    // one included.
    Map(sx * kx, (vpX_ - winX_ * sx - frameL_) * kx, sy * ky, (vpY_ - winY_ * sy - frameT_) * ky);
  }

  // Gives nothing when the value would pass the end of the record. `off` counts from the record's
  // start, and the first comparison keeps the subtraction from wrapping.
  std::optional<std::int32_t> I32(std::size_t off) const {
    if (off > size_ || size_ - off < 4) return std::nullopt;
    return in_.S32(rec_ + off);
  }
  std::optional<std::uint32_t> U32(std::size_t off) const {
    if (off > size_ || size_ - off < 4) return std::nullopt;
    return in_.U32(rec_ + off);
  }
  // `n` points from byte `off`: pairs of 32-bit or of 16-bit values.
  std::optional<std::vector<Point>> PointsAt(std::size_t off, std::size_t n, bool small) const {
    const std::size_t each = small ? 4 : 8;
    if (off > size_ || (size_ - off) / each < n) return std::nullopt;
    std::vector<Point> pts;
    pts.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t at = rec_ + off + k * each;
      pts.emplace_back(small ? in_.S16(at) : in_.S32(at), small ? in_.S16(at + 2) : in_.S32(at + 4));
    }
    return pts;
  }
  // Here the file names the slot for each object it creates, so there is no search for a free one
  // as in Player. The pointer is into the table, which is not resized after the constructor.
  Object* Handle(std::uint32_t ih) { return ih < objects_.size() ? &objects_[ih] : nullptr; }
  // Selects one of the system's ready-made objects, which take no slot in the table: brushes from
  // white to black, the null brush, the white, black and null pens, and fonts, which all come out
  // as the default one. An unknown number leaves the kind Free, and Select then does nothing.
  void Stock(std::uint32_t n) {
    static constexpr std::uint32_t kGrays[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    Object o;
    if (n <= 4) {
      o.kind = Object::Kind::Brush;
      o.brush.color = kGrays[n];
    } else if (n == 5) {
      o.kind = Object::Kind::Brush;
      o.brush.none = true;
    } else if (n >= 6 && n <= 8) {
      o.kind = Object::Kind::Pen;
      o.pen.color = n == 6 ? 0xFFFFFF : 0;
      o.pen.none = n == 8;
    } else if (n >= 10 && n <= 17) {
      o.kind = Object::Kind::Font;
    }
    Select(o);
  }

  void Record(std::uint32_t type) {
    switch (type) {
      case kEmrSetWindowExt:
      case kEmrSetWindowOrg:
      case kEmrSetViewportExt:
      case kEmrSetViewportOrg: {
        if (!I32(12)) break;
        // The four records have the same shape, a pair of 32-bit values for x and y in that order,
        // so one read serves them all; the map must be rebuilt after each.
        const double a = *I32(8), b = *I32(12);
        if (type == kEmrSetWindowExt) winW_ = a, winH_ = b;
        if (type == kEmrSetWindowOrg) winX_ = a, winY_ = b;
        if (type == kEmrSetViewportExt) vpW_ = a, vpH_ = b;
        if (type == kEmrSetViewportOrg) vpX_ = a, vpY_ = b;
        Remap();
        break;
      }
      case kEmrSetMapMode:
        if (U32(8)) mapMode_ = *U32(8), Remap();
        break;
      case kEmrSetPolyFillMode:
        if (U32(8)) winding_ = *U32(8) == 2;
        break;
      case kEmrSetTextAlign:
        if (U32(8)) align_ = *U32(8);
        break;
      case kEmrSetTextColor:
        if (U32(8)) textColor_ = *U32(8);
        break;
      case kEmrMoveTo:
        if (I32(12)) x_ = *I32(8), y_ = *I32(12);
        break;
      case kEmrLineTo:
        if (I32(12)) LineTo(*I32(8), *I32(12));
        break;
      case kEmrRectangle:
      case kEmrEllipse:
      case kEmrRoundRect: {
        // The corner's size follows the box here, whereas a Windows metafile has it first, so a
        // round rectangle needs eight bytes more.
        if (!I32(20) || (type == kEmrRoundRect && !I32(28))) break;
        const Shape shape = type == kEmrEllipse     ? Shape::Ellipse
                            : type == kEmrRoundRect ? Shape::RoundRect
                                                    : Shape::Rectangle;
        Box(shape, *I32(8), *I32(12), *I32(16), *I32(20), type == kEmrRoundRect ? *I32(24) : 0,
            type == kEmrRoundRect ? *I32(28) : 0);
        break;
      }
      case kEmrPolygon:
      case kEmrPolyline:
      case kEmrPolyBezier:
      case kEmrPolylineTo:
      case kEmrPolyBezierTo:
      case kEmrPolygon16:
      case kEmrPolyline16:
      case kEmrPolyBezier16:
      case kEmrPolylineTo16:
      case kEmrPolyBezierTo16: {
        // The 16-bit records are numbered in one run above all the 32-bit ones of this case, so a
        // single comparison separates them. The count is at byte 24, after a bounding box that is
        // not used, and the points start at byte 28.
        const bool small = type >= kEmrPolyBezier16;
        const auto n = U32(24);
        if (!n || *n == 0) break;
        const auto pts = PointsAt(28, *n, small);
        if (!pts) break;
        // The five small types stand in the same order as the five large ones, so a shift matches
        // them: 88 - 85 + 2 = 5, the curve from the current position.
        const std::uint32_t kind = small ? type - kEmrPolyBezier16 + kEmrPolyBezier : type;
        if (kind == kEmrPolygon || kind == kEmrPolyline) {
          Poly(*pts, kind == kEmrPolygon);
        } else if (kind == kEmrPolyBezier) {
          // The first point is where the curve starts and the rest go in threes, so 4 points are
          // one curve and 7 are two. The count was checked to be above 0, so there is a first
          // point to take.
          Beziers(pts->front(), std::vector<Point>(pts->begin() + 1, pts->end()));
        } else if (kind == kEmrPolyBezierTo) {
          Beziers({x_, y_}, *pts);
          // The position moves to the last point even when there were too few points to draw a
          // curve.
          x_ = pts->back().first, y_ = pts->back().second;
        } else {  // a polyline from the current position, which it moves
          std::vector<Point> line{{x_, y_}};
          line.insert(line.end(), pts->begin(), pts->end());
          Poly(line, false);
          x_ = pts->back().first, y_ = pts->back().second;
        }
        break;
      }
      case kEmrPolyPolyline:
      case kEmrPolyPolygon:
      case kEmrPolyPolyline16:
      case kEmrPolyPolygon16: {
        const bool small = type >= kEmrPolyPolyline16;
        const auto polys = U32(24);
        // Each polygon has a 4-byte count in the record, so a number above a quarter of its length
        // is false. The test comes before the number is multiplied into an offset.
        if (!polys || *polys == 0 || *polys > size_ / 4) break;
        std::size_t at = 32 + 4 * static_cast<std::size_t>(*polys);
        std::vector<std::vector<Point>> all;
        for (std::uint32_t i = 0; i < *polys; ++i) {
          const auto n = U32(32 + 4 * static_cast<std::size_t>(i));
          const auto pts = n ? PointsAt(at, *n, small) : std::nullopt;
          // A group that does not fit abandons the whole record, with nothing of it drawn, as in
          // Player; the following records are still played.
          if (!pts) return;
          all.push_back(*pts);
          // PointsAt has shown that these bytes lie within the record, so the 32-bit product
          // cannot overflow.
          at += *n * (small ? 4u : 8u);
        }
        Polys(all, type == kEmrPolyPolygon || type == kEmrPolyPolygon16);
        break;
      }
      case kEmrExtTextOutA:
      case kEmrExtTextOutW: {
        const auto x = I32(36), y = I32(40);
        const auto chars = U32(44), off = U32(48);
        if (!x || !y || !chars || !off) break;
        // The count is of characters, which take two bytes each in the wide record.
        const std::size_t bytes = static_cast<std::size_t>(*chars) * (type == kEmrExtTextOutW ? 2 : 1);
        // The string's offset is counted from the start of the record and comes from the file, so
        // both its start and its end are held within the record.
        if (*off > size_ || size_ - *off < bytes) break;
        const std::string_view text = in_.b.substr(rec_ + *off, bytes);
        Text(*x, *y, type == kEmrExtTextOutW ? Utf8OfWide(text) : Utf8Of(text, codePage_));
        break;
      }
      case kEmrCreatePen:
      case kEmrExtCreatePen: {
        const bool ext = type == kEmrExtCreatePen;
        // The extended record has four fields about a bitmap before the pen, which moves the style
        // from byte 12 to 28. Its colour comes after a brush style, at byte 40, where the plain
        // record has it at 24.
        const auto ih = U32(8), style = U32(ext ? 28 : 12), color = U32(ext ? 40 : 24);
        const auto width = I32(ext ? 32 : 16);
        if (!ih || !style || !width || !color) break;
        if (Object* o = Handle(*ih)) {
          *o = Object{};
          o->kind = Object::Kind::Pen;
          o->pen.none = (*style & 0x0F) == 5;
          o->pen.width = std::fabs(static_cast<double>(*width));
          o->pen.color = *color;
        }
        break;
      }
      case kEmrCreateBrush: {
        const auto ih = U32(8), style = U32(12), color = U32(16);
        if (!ih || !style || !color) break;
        if (Object* o = Handle(*ih)) {
          *o = Object{};
          o->kind = Object::Kind::Brush;
          o->brush.none = *style == 1;
          // Style 0 is a solid brush and keeps its colour; style 1 is the null brush, whose colour
          // is not used.
          o->brush.color = *style == 0 ? *color : *style == 1 ? 0 : 0x808080;  // a hatch or pattern as gray
        }
        break;
      }
      case kEmrCreateFont: {
        const auto ih = U32(8), italic = U32(32);
        const auto height = I32(12), weight = I32(28);
        if (!ih || !height || !weight || !italic) break;
        if (Object* o = Handle(*ih)) {
          *o = Object{};
          o->kind = Object::Kind::Font;
          o->font.height = *height;
          o->font.bold = *weight >= 700;
          o->font.italic = (*italic & 0xFF) != 0;
          // The face name is a fixed field of 32 wide characters. A record too short to hold it
          // still gives a font, with an empty face that Text replaces by Arial.
          if (size_ >= 40 + 64) {
            std::string_view face = in_.b.substr(rec_ + 40, 64);
            // The search goes by whole characters, because a plain ASCII letter already has a zero
            // as its second byte; only a pair of zeros ends the name.
            for (std::size_t k = 0; k + 1 < face.size(); k += 2)
              if (face[k] == '\0' && face[k + 1] == '\0') {
                face = face.substr(0, k);
                break;
              }
            o->font.face = Utf8OfWide(face);
          }
        }
        break;
      }
      case kEmrSelectObject:
        if (const auto ih = U32(8)) {
          // The top bit marks one of the system's own objects, with its number in the other bits;
          // without it the value is a slot of the table. 0x80000005, for instance, selects the
          // null brush.
          if ((*ih & 0x80000000u) != 0)
            Stock(*ih & 0x7FFFFFFFu);
          else if (const Object* o = Handle(*ih))
            Select(*o);
        }
        break;
      case kEmrDeleteObject:
        if (const auto ih = U32(8))
          if (Object* o = Handle(*ih)) *o = Object{};
        break;
      default: break;
    }
  }

  // As in Player, `rec_` and `size_` describe the record being played and are set by Play before
  // each call of Record.
  Bytes in_;
  int codePage_;
  double w_, h_;
  double pxPerMmX_ = 1, pxPerMmY_ = 1, frameL_ = 0, frameT_ = 0, frameR_ = 1, frameB_ = 1;
  std::uint32_t mapMode_ = 1;  // MM_TEXT
  double winX_ = 0, winY_ = 0, winW_ = 1, winH_ = 1, vpX_ = 0, vpY_ = 0, vpW_ = 1, vpH_ = 1;
  std::vector<Object> objects_;
  std::size_t rec_ = 0, size_ = 0;
};

// A standard Windows metafile header at `at`: its type, its size in words, its version.
bool IsStandardHeader(const Bytes& in, std::size_t at) {
  // The full 18 bytes are demanded though only six are compared, so that a caller who gets true
  // may read the object count at byte 10 and start the records at byte 18.
  if (!in.Has(at, 18)) return false;
  const std::uint16_t type = in.U16(at), words = in.U16(at + 2), version = in.U16(at + 4);
  // With only small numbers to go by, the three fields are tested together, to keep other data
  // from passing as a metafile.
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsEnhanced(const Bytes& in) {
  // Type 1 in the first record and the signature at byte 40 must both be there. The 44 bytes
  // tested also cover the header's length and the frame, which MetafileSvg and EmfPlayer read
  // without asking again.
  return in.Has(0, 44) && in.U32(0) == 1 && in.U32(40) == kEnhancedSignature;
}

// Wraps a drawing, or, when `note` is given, a dashed white box with the note in its middle;
// `body` is then ignored. Both are inserted as markup without escaping: the drawing has been
// escaped as it was written, and the notes are fixed texts with no markup characters.
std::string Svg(double w, double h, const std::string& body, const char* note) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
                    "\" viewBox=\"0 0 " + Num(w) + " " + Num(h) + "\">";
  if (note != nullptr) {
    // The box is set in by half a pixel and is a pixel smaller, so its one-pixel line falls wholly
    // within the picture.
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
  // The key alone is enough for a placeable metafile, even a cut one, for which MetafileSvg gives
  // a placeholder. Both functions use the same three tests, so what is accepted here never gives
  // an empty string there.
  return (in.Has(0, 4) && in.U32(0) == kPlaceableKey) || IsStandardHeader(in, 0) || IsEnhanced(in);
}

// Settles the picture's size first, then plays the records at that size. A file that is no
// metafile gives an empty string; one that is cut short, or draws nothing, gives a labelled box,
// as does a request for the frame only, which plays no record.
std::string MetafileSvg(std::string_view bytes, int codePage, MetafileDetail detail) {
  const Bytes in{bytes};
  if (IsEnhanced(in)) {
    // Its frame, in hundredths of a millimetre, gives its size.
    const double l = in.S32(24), t = in.S32(28), r = in.S32(32), b = in.S32(36);
    // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide makes 192 pixels. The
    // difference is taken in double, where the extremes of two 32-bit values cannot overflow.
    const double w = Clamped(std::fabs(r - l) * kScreenDpi / 2540.0),
                 h = Clamped(std::fabs(b - t) * kScreenDpi / 2540.0);
    if (detail == MetafileDetail::Frame) return Svg(w, h, {}, "(enhanced metafile)");
    std::string body;
    EmfPlayer player(in, codePage, w, h, body);
    if (!player.Play()) return Svg(w, h, {}, "(enhanced metafile)");
    return Svg(w, h, body, nullptr);
  }
  double w = 0, h = 0;
  std::size_t header = 0;
  std::optional<std::array<double, 4>> window;  // org x, org y, ext x, ext y
  if (in.Has(0, 4) && in.U32(0) == kPlaceableKey) {
    if (!in.Has(0, 22)) return Svg(64, 64, {}, "(metafile)");
    // The placeable header: the picture's box in its own units, and how many make an inch.
    const double l = in.S16(6), t = in.S16(8), r = in.S16(10), b = in.S16(12);
    // A box 2880 wide at 1440 to the inch is two inches, or 192 pixels. A unit count of 0 would be
    // divided by, so 1440 stands in for it.
    const double inch = in.U16(14) != 0 ? in.U16(14) : 1440;
    w = Clamped(std::fabs(r - l) * kScreenDpi / inch);
    h = Clamped(std::fabs(b - t) * kScreenDpi / inch);
    // The box becomes the starting window with its smaller corner as origin and positive extents,
    // so a box given the other way round is not mirrored.
    window = std::array<double, 4>{std::min(l, r), std::min(t, b), std::fabs(r - l), std::fabs(b - t)};
    header = 22;
  } else if (!IsStandardHeader(in, 0)) {
    return {};
  }
  // The standard header must follow, at byte 22 after a placeable one or at 0. If it does not, the
  // placeable size, when known, is still kept for the placeholder.
  if (!IsStandardHeader(in, header)) return Svg(w > 0 ? w : 64, h > 0 ? h : 64, {}, "(metafile)");
  const std::size_t objects = in.U16(header + 10);
  const std::size_t first = header + 18;
  if (!window) {
    // A metafile with no place of its own is as large as the window it sets (at most a screenful).
    double ox = 0, oy = 0, ex = 0, ey = 0;
    std::size_t at = first;
    // Steps through the records by the same rules as Player::Play, but only looks for the window
    // and draws nothing.
    for (std::size_t n = 0; n < kMostRecords && in.Has(at, 10); ++n) {
      const std::uint32_t words = in.U32(at);
      const std::uint16_t fn = in.U16(at + 4);
      if (words < 3 || words > (bytes.size() - at) / 2 || fn == kEof) break;
      // The first extent with a width that is not 0 is kept, while the last origin met wins. Five
      // words are needed for both values, with y before x.
      if (words >= 5 && fn == kSetWindowExt && ex == 0) ex = in.S16(at + 8), ey = in.S16(at + 6);
      if (words >= 5 && fn == kSetWindowOrg) ox = in.S16(at + 8), oy = in.S16(at + 6);
      at += static_cast<std::size_t>(words) * 2;
    }
    if (ex == 0 || ey == 0) ex = ey = 64;
    const double most = std::max(std::fabs(ex), std::fabs(ey));
    // Both sides shrink by the same factor, so the shape is kept: a window of 1024 by 768 has a
    // scale of 0.5 and makes 512 by 384 pixels.
    const double scale = most > kUnsizedMost ? kUnsizedMost / most : 1.0;
    w = Clamped(std::fabs(ex) * scale);
    h = Clamped(std::fabs(ey) * scale);
    // The extents keep their signs here, so that a window with y upward is still drawn the right
    // way up.
    window = std::array<double, 4>{ox, oy, ex, ey};
  }
  if (detail == MetafileDetail::Frame) return Svg(w, h, {}, "(metafile)");
  std::string body;
  Player player(in, codePage, w, h, objects, body);
  // Must come before Play, which would otherwise start from a window of a single unit. A placeable
  // box without width or height gives an extent of 0, replaced by 1.
  player.Window((*window)[0], (*window)[1], (*window)[2] != 0 ? (*window)[2] : 1,
                (*window)[3] != 0 ? (*window)[3] : 1);
  if (!player.Play(first)) return Svg(w, h, {}, "(metafile)");
  return Svg(w, h, body, nullptr);
}

}  // namespace designer
