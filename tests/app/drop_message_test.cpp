// The page's "drop" message: a file dragged onto the page, its bytes in base64.
#include <gtest/gtest.h>

#include <string>

#include "app/page_protocol.h"

namespace {

// Raw page JSON goes through ParsePageMessage, and the result must be either one DropFile input
// event carrying the name, the decoded bytes and the completeness flag, or an Invalid message. The
// rows with valid set to false leave the other expectations at placeholder values that the loop
// does not read.
TEST(DropMessage, TheFileComesWithItsExactBytesOrIsRefused) {
  struct Case {
    std::string json;
    bool valid;
    std::string name, bytes;
    bool complete;
  };
  // The accepted rows cover no padding, one and two padding signs, a zero byte and an empty file.
  // An incomplete file is still accepted, with no bytes and its flag false. The refused rows each
  // break one rule: the flag must be a boolean, the base64 well formed, the name non-empty and
  // without path separators, and hwnd present.
  const Case cases[] = {
      {R"({"type":"drop","hwnd":3,"name":"a.qmk","data":"TXNnQm94IDENCg==","complete":true})", true, "a.qmk",
       "MsgBox 1\r\n", true},
      {R"({"type":"drop","hwnd":3,"name":"b.qmk","data":"/wAB","complete":true})", true, "b.qmk",
       std::string("\xff\x00\x01", 3), true},
      {R"({"type":"drop","hwnd":3,"name":"c.qmk","data":"YQ==","complete":true})", true, "c.qmk", "a", true},
      {R"({"type":"drop","hwnd":3,"name":"d.qmk","data":"YWI=","complete":true})", true, "d.qmk", "ab", true},
      {R"({"type":"drop","hwnd":3,"name":"big.qmk","data":"","complete":false})", true, "big.qmk", "", false},
      {R"({"type":"drop","hwnd":3,"name":"caf\u00e9.qmk","data":"","complete":true})", true, "caf\xe9.qmk",
       "", true},
      {R"({"type":"drop","hwnd":3,"name":"a.qmk","data":"TXNnQm94","complete":"yes"})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"a.qmk","data":"TXNn!m94","complete":true})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"a.qmk","data":"TXN","complete":true})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"a.qmk","data":"YQ=a","complete":true})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"../a.qmk","data":"","complete":true})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"x\\a.qmk","data":"","complete":true})", false, "", "", true},
      {R"({"type":"drop","hwnd":3,"name":"","data":"","complete":true})", false, "", "", true},
      {R"({"type":"drop","name":"a.qmk","data":"","complete":true})", false, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const PageMessage m = ParsePageMessage(c.json);
    if (!c.valid) {
      EXPECT_EQ(m.kind, PageMessage::Kind::Invalid);
      continue;
    }
    ASSERT_EQ(m.kind, PageMessage::Kind::Input);
    // This stops the test on a wrong count, since the lines below index events[0].
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, InputKind::DropFile);
    EXPECT_EQ(m.events[0].hwnd, 3u);
    EXPECT_EQ(m.events[0].fileName, c.name);
    EXPECT_EQ(m.events[0].text, c.bytes);
    EXPECT_EQ(m.events[0].fileComplete, c.complete);
  }
}

}  // namespace
