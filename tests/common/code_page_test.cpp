// Mapping texts of a code page for a person to read and type, and which bytes
// of a name are letters of it.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace {

TEST(CodePageText, BytesShowAsUtf8AndTypedUtf8ComesBackAsTheSameBytes) {
  struct Case {
    int codePage;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {1252, "Producci\xF3n \x80", "Producci\xC3\xB3n \xE2\x82\xAC"},  // ó, €
      {1250,
       "\xB3\xF3"
       "d\xBF",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBC"},                                                              // łódż
      {1251, "\xCA\xED", "\xD0\x9A\xD0\xBD"},                                     // Кн
      {932, "\x83\x65\x83\x58\x83\x67", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},  // テスト
      {932, "\x95\x5C", "\xE8\xA1\xA8"},                      // 表: its trail byte is '\'
      {936, "\xB0\xB4\xC5\xA5", "\xE6\x8C\x89\xE9\x92\xAE"},  // 按钮
      {949, "\xC7\xD1", "\xED\x95\x9C"},                      // 한
      {950, "\xA4\xA4", "\xE4\xB8\xAD"},                      // 中
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(common::CodePageToUtf8(c.bytes, c.codePage), c.utf8);
    EXPECT_EQ(common::Utf8ToCodePage(c.utf8, c.codePage), c.bytes);
  }
}

TEST(CodePageText, WhatTheCodePageCannotHoldIsMarkedNeverSplit) {
  // A lead byte at the end stands alone; a byte 1252 leaves undefined too.
  EXPECT_EQ(common::CodePageToUtf8("ab\x83", 932), "ab\xEF\xBF\xBD");
  EXPECT_EQ(common::CodePageToUtf8("\x81", 1252), "\xEF\xBF\xBD");
  // A lead byte with a trail the code page does not pair: the trail is read again on its own.
  EXPECT_EQ(common::CodePageToUtf8("\x81\x20"
                                   "a",
                                   932),
            "\xEF\xBF\xBD a");
  // Typed characters the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(common::Utf8ToCodePage("\xE3\x83\x86", 1252), "?");
  EXPECT_EQ(common::Utf8ToCodePage("a\xC3", 1252), "a?");
  EXPECT_EQ(common::Utf8ToCodePage("\xF8\x88\x80\x80\x80", 1252), "?????");
  EXPECT_EQ(common::Utf8ToCodePage("\xC0\xAF", 1252), "??");  // an overlong slash
}

TEST(CodePageText, LettersOfTheCodePageAboveAscii) {
  struct Case {
    int codePage;
    std::string text;
    bool letter;
  };
  const Case cases[] = {
      {1252, "\xF3", true},  {1252, "\xD7", false}, {1252, "\xBF", false},   {1252, "\x8A", true},
      {1252, "\x80", false}, {1250, "\xB3", true},  {1250, "\xA7", false},   {1251, "\xE0", true},
      {1253, "\xE1", true},  {1255, "\xE0", true},  {1256, "\xC7", true},    {932, "\x83\x65", true},
      {932, "\xB1", true},   {932, "\x83", false},  {936, "\xB0\xB4", true}, {1252, "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(static_cast<unsigned char>(c.text[0])));
    EXPECT_EQ(common::IsCodePageLetterAt(c.text, 0, c.codePage), c.letter);
  }
  EXPECT_EQ(common::CharLengthAt("\x83\x65", 0, 932), 2u);
  EXPECT_EQ(common::CharLengthAt("\x83\x65", 0, 1252), 1u);
  EXPECT_TRUE(common::IsKnownCodePage(1258));
  EXPECT_FALSE(common::IsKnownCodePage(1259));
  EXPECT_FALSE(common::IsKnownCodePage(437));
}

}  // namespace
