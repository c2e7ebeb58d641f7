// The form reader against expected item dumps: each data/reader/X.frm beside its
// X.items. Run with QM_UPDATE_READER_DUMPS=1 to write the dumps anew (then read
// the difference before committing it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/form_reader.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReaderData = fs::path(QM_TEST_DATA) / ".." / "designer" / "data" / "reader";

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> FormFiles() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(kReaderData))
    if (e.path().extension() == ".frm") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FormReader, EveryFormReadsToItsExpectedItems) {
  const bool update = std::getenv("QM_UPDATE_READER_DUMPS") != nullptr;
  const auto files = FormFiles();
  ASSERT_GE(files.size(), 8u) << kReaderData;
  for (const fs::path& frm : files) {
    SCOPED_TRACE(frm.filename().string());
    const std::string bytes = ReadBytes(frm);
    const std::string dump = designer::DumpFormText(designer::ReadFormText(bytes));
    fs::path expected = frm;
    expected.replace_extension(".items");
    if (update) {
      std::ofstream(expected, std::ios::binary) << dump;
      continue;
    }
    ASSERT_TRUE(fs::exists(expected))
        << "no " << expected.filename() << " (QM_UPDATE_READER_DUMPS=1 writes it)";
    EXPECT_EQ(dump, ReadBytes(expected));
  }
}

// The items lie one after the other with no gap, and a file that reads whole is
// covered to its last byte: the writer copies these ranges back, so a gap would
// lose bytes on the round trip.
TEST(FormReader, ItemsCoverTheBytesInOrder) {
  for (const fs::path& frm : FormFiles()) {
    SCOPED_TRACE(frm.filename().string());
    const std::string bytes = ReadBytes(frm);
    const designer::FormText text = designer::ReadFormText(bytes);
    std::uint32_t next = text.byteOrderMark ? 3 : 0;  // a byte order mark is kept before the items
    for (const auto& it : text.items) {
      EXPECT_EQ(it.off, next) << "line " << it.line;
      EXPECT_EQ(std::string_view(bytes).substr(it.off, it.text.size()), it.text) << "line " << it.line;
      next = it.off + it.len;
    }
    if (text.ok) {
      EXPECT_EQ(next, bytes.size());
    }
  }
}

TEST(FormReader, SideFileReferences) {
  struct Case {
    const char* value;
    bool isRef;
    const char* file;
    std::uint32_t offset;
    bool quoted;
    bool dollar;
  };
  const Case cases[] = {
      {"   MAIN.FRX:0302", true, "MAIN.FRX", 0x302, false, false},
      {"\"frmMain.frx\":08CA", true, "frmMain.frx", 0x8CA, true, false},
      {"$\"frmMain.frx\":08CA", true, "frmMain.frx", 0x8CA, true, true},
      {"\"a b.frx\":0000   ' kept", true, "a b.frx", 0, true, false},
      {"a.frx:FFFFFFFF", true, "a.frx", 0xFFFFFFFFu, false, false},
      // Wider than any offset: a reference still, to where no side file reaches.
      {"a.frx:100000000", true, "a.frx", 0xFFFFFFFFu, false, false},
      {"a.frx:00000000000000000001   ' kept", true, "a.frx", 0xFFFFFFFFu, false, false},
      {"a.frx:", false, "", 0, false, false},
      {"a.frx:00 junk", false, "", 0, false, false},
      {":0000", false, "", 0, false, false},
      {"\"a.frx\"0000", false, "", 0, false, false},
      {"\"Orders: 12\"", false, "", 0, false, false},  // a text with a colon
      {"a b.frx:0000", false, "", 0, false, false},    // unquoted names hold no space
      {"&H00C0C0C0&", false, "", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto ref = designer::ReadSideFileRef(c.value);
    ASSERT_EQ(ref.has_value(), c.isRef);
    if (!ref) continue;
    EXPECT_EQ(ref->file, c.file);
    EXPECT_EQ(ref->offset, c.offset);
    EXPECT_EQ(ref->quoted, c.quoted);
    EXPECT_EQ(ref->dollar, c.dollar);
    EXPECT_EQ(ref->offsetTooLong, std::string_view(c.value).find(":1000") != std::string_view::npos ||
                                      std::string_view(c.value).find(":0000000") != std::string_view::npos);
  }
}

// Faults the file as a whole has are found before any line is read.
TEST(FormReader, WholeFileFaultsReadNoItems) {
  struct Case {
    std::string bytes;
    std::size_t line;
    const char* error;
  };
  const Case cases[] = {
      {std::string("\xFC\xCC\x01\x02", 4), 0,
       "a binary form file (saved in binary format); only text forms can be read"},
      {"VERSION 2.00\r\nBegin Form A \r\n   Tag = \"" + std::string(65536, 'x') + "\"\r\nEnd\r\n", 3,
       "line too long (65547 characters)"},
      {"", 1, "no VERSION line: not a form file"},
      {"VERSION 7.00\r\nBegin Form A \r\nEnd\r\n", 1, "unknown form file version"},
      // Lines that end in a carriage return alone are no lines of a form file (one
      // such line at the very end is only a file without its last line feed).
      {"VERSION 5.00\rBegin VB.Form A \r   Caption = \"A\"\rEnd\r", 0,
       "its lines end in a carriage return alone; only CR LF or LF line ends can be read"},
  };
  for (const Case& c : cases) {
    const designer::FormText text = designer::ReadFormText(c.bytes);
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.errorLine, c.line);
    EXPECT_EQ(text.error, c.error);
    EXPECT_TRUE(text.items.empty());
  }
}

TEST(FormReader, BlocksNestedTooDeeplyStopAtTheirBeginLine) {
  std::string s = "VERSION 2.00\r\nBegin Form A \r\n";
  for (int i = 0; i < designer::MaxBlockDepth + 1; ++i) s += "Begin Frame F" + std::to_string(i) + " \r\n";
  const designer::FormText text = designer::ReadFormText(s);
  EXPECT_FALSE(text.ok);
  EXPECT_EQ(text.error, "controls nested too deeply");
  EXPECT_EQ(text.errorLine, static_cast<std::size_t>(designer::MaxBlockDepth) + 3);
  ASSERT_FALSE(text.items.empty());
  EXPECT_EQ(text.items.back().kind, designer::TextItemKind::Begin);
  EXPECT_EQ(text.items.back().line, text.errorLine);
}

}  // namespace
