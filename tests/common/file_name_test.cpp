// File names in a project's code page: split and folded by characters, so that
// a double-byte character whose trail byte is '\' or an ASCII letter stays one.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace {

TEST(FileNameText, SeparatorsAndLettersAreCharactersOfTheCodePage) {
  struct Case {
    int codePage;
    std::string name;
    std::string slashes;    // PathWithSlashes
    std::size_t nameStart;  // FileNameStart
    std::string folded;     // FoldFileName
  };
  const Case cases[] = {
      {1252, "Res\\Pics.FRX", "Res/Pics.FRX", 4, "res/pics.frx"},
      {1252, "a/B\\c", "a/B/c", 4, "a/b/c"},
      {1252, "\x95\x5C.frx", "\x95/.frx", 2, "\x95/.frx"},       // no lead bytes in 1252
      {932, "\x95\x5C.FRX", "\x95\x5C.FRX", 0, "\x95\x5C.frx"},  // 表.FRX
      {932, "\x95\x5C\\\x95\x5C.frx", "\x95\x5C/\x95\x5C.frx", 3, "\x95\x5C/\x95\x5C.frx"},
      {932, "\x83\x41.FRX", "\x83\x41.FRX", 0, "\x83\x41.frx"},         // ア: its trail 'A' is no letter
      {936, "\x81\x5C\\A.frx", "\x81\x5C/A.frx", 3, "\x81\x5C/a.frx"},  // 乗
      {950, "\xA5\x5C.frx", "\xA5\x5C.frx", 0, "\xA5\x5C.frx"},         // 功
      {950, "x\\\xA5", "x/\xA5", 2, "x/\xA5"},                          // a lead byte at the end stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + c.name);
    EXPECT_EQ(common::PathWithSlashes(c.name, c.codePage), c.slashes);
    EXPECT_EQ(common::FileNameStart(c.name, c.codePage), c.nameStart);
    EXPECT_EQ(common::FoldFileName(common::PathWithSlashes(c.name, c.codePage), c.codePage), c.folded);
  }
  // ア and ヂ (83 41, 83 61) are two names; 表 and 表 in another case of its extension are one.
  EXPECT_FALSE(common::EqualsFileNameNoCase("\x83\x41.frx", "\x83\x61.frx", 932));
  EXPECT_TRUE(common::EqualsFileNameNoCase("\x95\x5C\\X.FRX", "\x95\x5C/x.frx", 932));
  EXPECT_FALSE(common::EqualsFileNameNoCase("\x95\x5C.frx", "\x95/.frx", 932));
}

}  // namespace
