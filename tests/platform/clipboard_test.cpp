// The clipboard's text and its open/empty/close protocol.
#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform_fixture.h"

namespace {

TEST_F(PlatformTest, ClipboardOpenEmptyAndClose) {
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(GetClipboardText().has_value());
  SetClipboardText("abc");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(2));
  EXPECT_FALSE(EmptyClipboard());  // only while open
  EXPECT_TRUE(OpenClipboard(0));
  EXPECT_FALSE(OpenClipboard(0));  // one opener at a time
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  // Texts are bytes: nothing is converted, a zero byte included.
  SetClipboardText(std::string("a\0\xE9\r\n", 5));
  EXPECT_EQ(GetClipboardText().value_or(""), std::string("a\0\xE9\r\n", 5));
  PlatformReset();
  EXPECT_FALSE(GetClipboardText().has_value());
}

}  // namespace
