/*
 * Pins the text that JsonQuote, EventToJson and UnifiedDiff produce, byte for byte in nearly all
 * cases, so a change in escaping, field order or line endings fails here. Inputs to JsonQuote are
 * single-byte code page strings and the expected output is UTF-8 inside quotes. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/diff.h"
#include "app/trace.h"

namespace {

TEST(JsonQuote, EscapesAndMapsTheCodePage) {
  // The NUL case is built with a count because a plain literal would end at the NUL and repeat the
  // empty case.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"Form1!Text1", R"("Form1!Text1")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\r\nb\tc", R"("a\r\nb\tc")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"\x80", "\"\xE2\x82\xAC\""},  // euro sign
      {"\x81", "\"\xC2\x81\""},      // undefined in the code page: kept as the C1 control
      {"\xE9t\xE9", "\"\xC3\xA9t\xC3\xA9\""},
      {"\xFF", "\"\xC3\xBF\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;
}

TEST(JsonQuote, EveryByteBetweenPlainTextIsWrittenAsAlone) {
  // Plain characters go over in runs: a byte that is written otherwise must
  // end the run before it and start the one after it, wherever it stands.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    // Drops the surrounding quotes: byte 0x80 gives five bytes, of which the middle three remain.
    const std::string alone = JsonQuote(one).substr(1, JsonQuote(one).size() - 2);
    EXPECT_EQ(JsonQuote("ab" + one + "cd"), "\"ab" + alone + "cd\"") << b;
    // Two equal bytes side by side leave an empty run between them, and the first has no run
    // before it.
    EXPECT_EQ(JsonQuote(one + one + "x"), "\"" + alone + alone + "x\"") << b;
  }
}

TEST(EventToJson, KeepsFieldOrderAndTypes) {
  Event e{"msgbox", {}};
  // The chained calls must all act on e itself, since e is what gets serialized below.
  e.Add("caption", "Quilmark").Add("text", "Syntax error in line 3").Add("style", 8240).Add("answer", 1);
  EXPECT_EQ(
      EventToJson(e),
      R"({"event":"msgbox","caption":"Quilmark","text":"Syntax error in line 3","style":8240,"answer":1})");
  Event m{"menu", {}};
  m.Add("id", 103).Add("text", "&Undo Script").Add("enabled", true);
  EXPECT_EQ(EventToJson(m), R"({"event":"menu","id":103,"text":"&Undo Script","enabled":true})");
  EXPECT_EQ(EventToJson(Event{"beep", {}}), R"({"event":"beep"})");
}

TEST(UnifiedDiff, EqualTextsGiveNothing) { EXPECT_EQ(UnifiedDiff("a\nb\n", "a\nb\n", "x", "x"), ""); }

TEST(UnifiedDiff, OneChangedLineWithContext) {
  std::string a, b;
  for (int i = 1; i <= 10; ++i) {
    // The carriage return counts as line content, so it reappears in the diff body while the
    // header lines end in a bare newline.
    a += "line" + std::to_string(i) + "\r\n";
    b += (i == 5 ? std::string("LINE5") : "line" + std::to_string(i)) + "\r\n";
  }
  EXPECT_EQ(
      UnifiedDiff(a, b, "f.frm", "f.frm"),
      "--- f.frm\n+++ f.frm\n@@ -2,7 +2,7 @@\n line2\r\n line3\r\n line4\r\n-line5\r\n+LINE5\r\n line6\r\n"
      " line7\r\n line8\r\n");
}

TEST(UnifiedDiff, InsertionAtTheStartAndMissingFinalNewline) {
  EXPECT_EQ(UnifiedDiff("b\nc", "a\nb\nc", "o", "n"),
            "--- o\n+++ n\n@@ -1,2 +1,3 @@\n+a\n b\n c\n\\ No newline at end of file\n");
  // An empty side is written as 0,0, and a count of one is left out, giving +1.
  EXPECT_EQ(UnifiedDiff("", "x\n", "o", "n"), "--- o\n+++ n\n@@ -0,0 +1 @@\n+x\n");
}

TEST(UnifiedDiff, DistantChangesMakeSeparateHunks) {
  std::string a, b;
  for (int i = 1; i <= 20; ++i) {
    a += std::to_string(i) + "\n";
    b += (i == 2 || i == 19 ? "x" : std::to_string(i)) + std::string("\n");
  }
  std::string d = UnifiedDiff(a, b, "o", "n");
  EXPECT_NE(d.find("@@ -1,5 +1,5 @@"), std::string::npos) << d;
  EXPECT_NE(d.find("@@ -16,5 +16,5 @@"), std::string::npos) << d;
}

}  // namespace
