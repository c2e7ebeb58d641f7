// Metafile pictures drawn for the page: their size from their header, their
// simple records as SVG shapes and text, and anything else (a metafile that
// draws nothing we read, malformed bytes) as a frame of the picture's size
// with a note.
#include "designer/metafile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A Windows metafile made record by record.
class Wmf {
 public:
  Wmf& Record(std::uint16_t fn, const std::vector<std::int16_t>& params, const std::string& tail = {}) {
    std::string r;
    const std::size_t words = 3 + params.size() + (tail.size() + 1) / 2;
    Dword(r, static_cast<std::uint32_t>(words));
    Word(r, fn);
    for (std::int16_t p : params) Word(r, static_cast<std::uint16_t>(p));
    r += tail;
    if (tail.size() % 2) r += '\0';
    records_ += r;
    return *this;
  }
  Wmf& Raw(const std::string& bytes) {
    records_ += bytes;
    return *this;
  }
  // The standard header and the records, behind a placeable header when `inch` is given.
  std::string Bytes(int inch = 0, std::int16_t right = 0, std::int16_t bottom = 0,
                    std::uint16_t objects = 4) const {
    std::string out;
    if (inch > 0) {
      Dword(out, 0x9AC6CDD7);
      Word(out, 0);
      for (std::int16_t v : {std::int16_t{0}, std::int16_t{0}, right, bottom})
        Word(out, static_cast<std::uint16_t>(v));
      Word(out, static_cast<std::uint16_t>(inch));
      Dword(out, 0);
      Word(out, 0);
    }
    Word(out, 1);
    Word(out, 9);
    Word(out, 0x0300);
    Dword(out, static_cast<std::uint32_t>(9 + records_.size() / 2 + 3));
    Word(out, objects);
    Dword(out, 0);
    Word(out, 0);
    out += records_;
    Dword(out, 3);
    Word(out, 0);  // the end record
    return out;
  }

  static void Word(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  }
  static void Dword(std::string& s, std::uint32_t v) {
    Word(s, static_cast<std::uint16_t>(v & 0xFFFF));
    Word(s, static_cast<std::uint16_t>(v >> 16));
  }

 private:
  std::string records_;
};

bool Has(const std::string& svg, const std::string& part) { return svg.find(part) != std::string::npos; }

// An enhanced metafile made record by record: a header for a frame of 96 by
// 48 pixels on a device of 96 pixels to the inch, the records, the end.
class Emf {
 public:
  Emf& Record(std::uint32_t type, const std::vector<std::int32_t>& values, const std::string& tail = {}) {
    std::string r;
    Wmf::Dword(r, type);
    Wmf::Dword(r, static_cast<std::uint32_t>(8 + 4 * values.size() + (tail.size() + 3) / 4 * 4));
    for (std::int32_t v : values) Wmf::Dword(r, static_cast<std::uint32_t>(v));
    r += tail;
    r.append((4 - tail.size() % 4) % 4, '\0');
    records_ += r;
    return *this;
  }
  std::string Bytes() const {
    std::string h;
    for (std::uint32_t v : {1u,
                            88u,
                            0u,
                            0u,
                            95u,
                            47u,
                            0u,
                            0u,
                            2540u,
                            1270u,
                            0x464D4520u,
                            0x10000u,
                            static_cast<std::uint32_t>(88 + records_.size() + 20),
                            0u,
                            4u,
                            0u,
                            0u,
                            0u,
                            960u,
                            960u,
                            254u,
                            254u})
      Wmf::Dword(h, v);
    std::string end;
    for (std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) Wmf::Dword(end, v);
    return h + records_ + end;
  }

 private:
  std::string records_;
};

TEST(MetafileSvg, APlaceableMetafileDrawsItsShapesAndTextAtItsSizeInPixels) {
  // An inch of 1440 units is 96 pixels: the picture is 96 by 48.
  Wmf w;
  w.Record(0x02FA, {0, 15, 0, 0x00FF, 0})  // a red pen, 15 units (one pixel) wide
      .Record(0x012D, {0})
      .Record(0x02FC, {0, 0x0000, 0x00FF, 0})  // a blue brush (colour 0x00FF0000)
      .Record(0x012D, {1})
      .Record(0x041B, {720, 720, 0, 0})     // Rectangle(0, 0, 720, 720)
      .Record(0x0418, {720, 1440, 0, 720})  // Ellipse(720, 0, 1440, 720)
      .Record(0x0325, {3, 0, 0, 720, 360, 1440, 0})
      .Record(0x0324, {3, 0, 0, 720, 720, 0, 720})
      .Record(0x0214, {0, 0})
      .Record(0x0213, {720, 1440})
      .Record(0x0209, {0x0080, 0})  // text colour
      .Record(0x0521, {5}, std::string("A<&\xE9>") + std::string("\0\0\0\0", 4));
  const std::string svg = designer::MetafileSvg(w.Bytes(1440, 1440, 720), 1252);
  EXPECT_TRUE(Has(svg, "width=\"96\" height=\"48\"")) << svg;
  EXPECT_TRUE(
      Has(svg, "<rect x=\"0\" y=\"0\" width=\"48\" height=\"48\" fill=\"#0000ff\" stroke=\"#ff0000\""))
      << svg;
  EXPECT_TRUE(Has(svg, "<ellipse cx=\"72\" cy=\"24\" rx=\"24\" ry=\"24\"")) << svg;
  EXPECT_TRUE(Has(svg, "<polyline points=\"0,0 48,24 96,0\" fill=\"none\"")) << svg;
  EXPECT_TRUE(Has(svg, "<polygon points=\"0,0 48,48 0,48\"")) << svg;
  EXPECT_TRUE(Has(svg, "<line x1=\"0\" y1=\"0\" x2=\"96\" y2=\"48\"")) << svg;
  // The text in its code page, escaped; the "\xE9" of Windows-1252 is an e with an acute accent.
  EXPECT_TRUE(Has(svg, ">A&lt;&amp;\xC3\xA9&gt;</text>")) << svg;
  EXPECT_TRUE(Has(svg, "fill=\"#800000\"")) << svg;
  EXPECT_FALSE(Has(svg, "(metafile)"));
}

TEST(MetafileSvg, AnEnhancedMetafileDrawsItsShapesAndTextInItsFrame) {
  Emf plain;
  plain
      .Record(39, {1, 0, 0x0000FF, 0})  // brush 1: solid red
      .Record(37, {1})
      .Record(37, {static_cast<std::int32_t>(0x80000008u)})                         // the stock null pen
      .Record(43, {0, 0, 48, 48})                                                   // Rectangle
      .Record(37, {static_cast<std::int32_t>(0x80000007u)})                         // the stock black pen
      .Record(42, {48, 0, 96, 48})                                                  // Ellipse
      .Record(87, {0, 0, 0, 0, 3, 0 | (0 << 16), 48 | (24 << 16), 96 | (0 << 16)})  // Polyline16
      .Record(27, {0, 0})
      .Record(54, {96, 48})  // LineTo
      .Record(84, {0, 0, 0, 0, 1, 0, 0, 10, 20, 2, 76, 0, 0, 0, 0, 0, 0}, std::string("H\0\xE9\0", 4));
  // Mapped: a window of 1000 by 500 units on a viewport of the frame's 96 by 48 pixels.
  Emf mapped;
  mapped
      .Record(17, {8})  // anisotropic
      .Record(9, {1000, 500})
      .Record(11, {96, 48})
      .Record(43, {0, 0, 500, 500});
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"its own device units",
       plain.Bytes(),
       {"width=\"96\" height=\"48\"",
        "<rect x=\"0\" y=\"0\" width=\"48\" height=\"48\" fill=\"#ff0000\" stroke=\"none\"",
        "<ellipse cx=\"72\" cy=\"24\" rx=\"24\" ry=\"24\" fill=\"#ff0000\" stroke=\"#000000\"",
        "<polyline points=\"0,0 48,24 96,0\"", "<line x1=\"0\" y1=\"0\" x2=\"96\" y2=\"48\"",
        "<text x=\"10\" y=\"20\"", ">H\xC3\xA9</text>"}},
      {"a window on a viewport", mapped.Bytes(), {"<rect x=\"0\" y=\"0\" width=\"48\" height=\"48\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = designer::MetafileSvg(c.bytes, 1252);
    for (const std::string& part : c.parts) EXPECT_TRUE(Has(svg, part)) << part << "\n" << svg;
    EXPECT_FALSE(Has(svg, "(enhanced metafile)"));
    for (std::size_t n = 0; n < c.bytes.size(); ++n) (void)designer::MetafileSvg(c.bytes.substr(0, n), 1252);
  }
}

TEST(MetafileSvg, WindowOriginAndExtentMapToThePicture) {
  // No placeable header: the window it sets is its size.
  Wmf w;
  w.Record(0x020B, {100, 200})    // origin (200, 100)
      .Record(0x020C, {50, 100})  // 100 by 50
      .Record(0x041B, {150, 300, 100, 200});
  const std::string svg = designer::MetafileSvg(w.Bytes(), 1252);
  EXPECT_TRUE(Has(svg, "width=\"100\" height=\"50\"")) << svg;
  EXPECT_TRUE(Has(svg, "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\"")) << svg;
}

TEST(MetafileSvg, WhatCannotBeDrawnIsAFrameOfItsSizeWithANote) {
  std::string emf(88, '\0');
  emf[0] = 1;  // the header record
  auto put = [&](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
      emf[at + static_cast<std::size_t>(i)] =
          static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  };
  put(32, 2540);  // a frame one inch wide
  put(36, 1270);  // and half an inch high, in hundredths of a millimetre
  emf.replace(40, 4, " EMF");
  Wmf bitmapsOnly;
  bitmapsOnly.Record(0x0B41, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    std::string bytes;
    const char* size;
    const char* note;
  };
  const Case cases[] = {
      {"an enhanced metafile of no records", emf, "width=\"96\" height=\"48\"", "(enhanced metafile)"},
      {"records of no shape", bitmapsOnly.Bytes(1440, 2880, 1440), "width=\"192\" height=\"96\"",
       "(metafile)"},
      {"a placeable header alone", Wmf().Bytes(1440, 720, 720).substr(0, 22), "width=\"48\" height=\"48\"",
       "(metafile)"},
  };
  Wmf large;
  large.Record(0x041B, {720, 720, 0, 0});
  const std::string frameOnly =
      designer::MetafileSvg(large.Bytes(1440, 2880, 720), 1252, designer::MetafileDetail::Frame);
  EXPECT_TRUE(Has(frameOnly, "width=\"192\" height=\"48\"")) << frameOnly;
  EXPECT_TRUE(Has(frameOnly, "(metafile)")) << "one too large to draw is its frame";
  EXPECT_FALSE(Has(frameOnly, "<rect x=\"0\" y=\"0\" width=\"48\""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = designer::MetafileSvg(c.bytes, 1252);
    EXPECT_TRUE(designer::IsMetafile(c.bytes));
    EXPECT_TRUE(Has(svg, c.size)) << svg;
    EXPECT_TRUE(Has(svg, c.note)) << svg;
    EXPECT_TRUE(Has(svg, "stroke-dasharray")) << svg;
  }
  for (const std::string& other : {std::string("BM..."), std::string(), std::string("\1\0\11\0", 4)}) {
    EXPECT_FALSE(designer::IsMetafile(other));
    EXPECT_EQ(designer::MetafileSvg(other, 1252), "");
  }
}

TEST(MetafileSvg, MalformedRecordsEndTheDrawingAndNothingReadsPastTheBytes) {
  Wmf good;
  good.Record(0x041B, {720, 720, 0, 0});
  std::string zeroSized = Wmf().Bytes(1440, 720, 720);
  zeroSized.insert(zeroSized.size() - 6, std::string("\0\0\0\0\x1B\x04", 6));  // a record of no length
  Wmf lying;
  lying
      .Record(0x0325, {30000, 0, 0})   // more points than the record holds
      .Record(0x0538, {2, 3})          // a polygon count with no polygons
      .Record(0x0521, {200})           // a text longer than its record
      .Record(0x0A32, {0, 0, 500, 6})  // an extended text likewise, with a rectangle it lacks
      .Record(0x02FB, {})              // a font with none of its fields
      .Record(0x012D, {-1})            // an object that is not there
      .Record(0x01F0, {9999})
      .Raw(std::string("\xFF\xFF\xFF\x7F\x1B\x04", 6));  // a record longer than the file
  struct Case {
    const char* what;
    std::string bytes;
    bool drawn;
  };
  const Case cases[] = {
      {"a record of no length", zeroSized, false},
      {"records that claim more than they hold", lying.Bytes(1440, 720, 720), false},
      {"a good rectangle", good.Bytes(1440, 720, 720), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = designer::MetafileSvg(c.bytes, 1252);
    EXPECT_EQ(Has(svg, "(metafile)"), !c.drawn) << svg;
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    // Every shorter piece of it is read without reading past its end.
    for (std::size_t n = 0; n < c.bytes.size(); ++n) (void)designer::MetafileSvg(c.bytes.substr(0, n), 1252);
  }
}

}  // namespace
