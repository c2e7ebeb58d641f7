// The page as the server holds it: built from src/app/web/ into one document,
// since the page's security policy lets in no style sheet or script from elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/server.h"

namespace {

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PageServed, StyleAndScriptAreWrittenIntoThePage) {
  const std::string_view page = WebPage();
  EXPECT_TRUE(page.starts_with("<!doctype html>"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_EQ(page.find("<link"), std::string_view::npos);
  EXPECT_EQ(page.find("<script src"), std::string_view::npos);
  EXPECT_EQ(Count(page, "<style>"), 1u);
  EXPECT_NE(page.find("\"use strict\";"), std::string_view::npos);
  EXPECT_NE(page.find("id=\"screen\""), std::string_view::npos);
  // One place for the server to put the icons, in the data block the script reads.
  EXPECT_EQ(Count(page, "/*ICONS*/"), 1u);
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"icons\">/*ICONS*/</script>"),
            std::string_view::npos);
}

}  // namespace
