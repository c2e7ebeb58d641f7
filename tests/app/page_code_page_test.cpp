// The page's texts in the chosen code page: shown as UTF-8 in its JSON, typed
// UTF-8 arriving as the code page's bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/page_protocol.h"
#include "app/trace.h"
#include "common/text.h"

namespace {

class PageCodePage : public ::testing::Test {
 protected:
  void TearDown() override { common::SetDisplayCodePage(common::kDefaultCodePage); }
};

TEST_F(PageCodePage, TextsGoBothWaysThroughTheChosenCodePage) {
  struct Case {
    int codePage;
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {1252, "Producci\xF3n \x80", "Producci\xC3\xB3n \xE2\x82\xAC"},
      {932, "\x83\x65\x83\x58\x83\x67", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
      {932, "\x95\x5C\"", "\xE8\xA1\xA8\\\""},  // 表's trail byte is no backslash to escape; the quote is
      {1250,
       "\xB3\xF3"
       "d\xBF",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    common::SetDisplayCodePage(c.codePage);
    EXPECT_EQ(JsonQuote(c.bytes), "\"" + c.utf8 + "\"");
  }
  common::SetDisplayCodePage(932);
  EXPECT_EQ(Utf8ToWindows1252("\xE6\x97\xA5\xE6\x9C\xAC"), "\x93\xFA\x96\x7B");  // 日本
  EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9"), "?");                                 // é: not in Shift-JIS
  common::SetDisplayCodePage(1252);
  EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9"), "\xE9");
}

}  // namespace
