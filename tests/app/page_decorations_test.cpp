// The designer's controls on the page: decorations in the snapshot JSON, and
// the page's "select" message turned into a decoration click for the host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/page_protocol.h"
#include "platform/display.h"

namespace {

// The snapshot is built by hand, written out by SnapshotToJson and parsed back, so the checks look
// at values and not at key order or spacing. Fields left unset matter as much as those set:
// several checks are that a key is absent.
TEST(PageDecorations, SnapshotsCarryEachWindowsDecorations) {
  DisplaySnapshot snap;
  WindowSnapshot form;
  form.hwnd = 7;
  form.className = "ThunderForm";
  DecorationSnapshot d;
  // Above 2147483647, the largest signed 32-bit value, so an id squeezed through a signed int
  // would come back negative and fail the check below.
  d.id = 4000000000u;
  d.kind = "CommandButton";
  d.name = "Go(3)";
  // The lone E9 byte is not valid UTF-8 and the quotes would end a JSON string early, so this
  // caption needs both conversion and escaping. The test sets no code page itself and relies on
  // the default being in force.
  d.caption = "Caf\xE9 \"&Go\"";
  // The four edges travel as they stand, not as a width and height: the right edge stays 110,
  // where a width would read 115.
  d.rect = RECT{-5, 10, 110, 50};
  d.selected = true;
  d.depth = 2;
  d.container = 77;
  form.decorations.push_back(d);
  DecorationSnapshot box;
  box.kind = "CheckBox";
  box.check = 2;
  box.backColor = "#008000";
  box.foreColor = "#ff0000";
  form.decorations.push_back(box);
  form.backColor = "#c0c0c0";
  DecorationSnapshot timer;
  timer.kind = "Timer";
  timer.visible = false;
  form.decorations.push_back(timer);
  WindowSnapshot child;
  child.hwnd = 8;
  form.children.push_back(child);
  // The form goes in last because push_back stores a copy; a decoration or child added to it
  // afterwards would not reach the snapshot.
  snap.topLevel.push_back(form);

  // Malformed JSON makes parse throw, and at() throws on a missing key, so either one fails the
  // test.
  const nlohmann::json j = nlohmann::json::parse(SnapshotToJson(snap));
  const auto& w = j.at("windows").at(0);
  ASSERT_EQ(w.at("decorations").size(), 3u);
  const auto& g = w.at("decorations").at(0);
  EXPECT_EQ(g.at("id").get<std::uint64_t>(), 4000000000u);
  EXPECT_EQ(g.at("kind"), "CommandButton");
  EXPECT_EQ(g.at("name"), "Go(3)");
  EXPECT_EQ(g.at("caption"), "Caf\xC3\xA9 \"&Go\"");  // Windows-1252 shown as UTF-8
  EXPECT_EQ(g.at("rect"), nlohmann::json::parse("[-5,10,110,50]"));
  EXPECT_EQ(g.at("selected"), true);
  EXPECT_EQ(g.at("visible"), true);
  EXPECT_EQ(g.at("depth"), 2);
  EXPECT_EQ(g.at("container"), 77) << "what it is inside, so the page moves it with its container";
  EXPECT_EQ(w.at("decorations").at(2).at("visible"), false);
  EXPECT_FALSE(w.at("decorations").at(2).contains("container")) << "straight on the form";
  EXPECT_FALSE(g.contains("checked")) << "a command button has no check";
  // The check travels as a number, since true or false could not tell 2 from 1.
  EXPECT_EQ(w.at("decorations").at(1).at("checked"), 2);
  EXPECT_EQ(w.at("decorations").at(1).at("back"), "#008000");
  EXPECT_EQ(w.at("decorations").at(1).at("fore"), "#ff0000");
  EXPECT_FALSE(g.contains("back")) << "the usual colour is the page's";
  EXPECT_EQ(w.at("back"), "#c0c0c0");
  // The form's colour is not passed down: a child with none of its own has no key, even inside a
  // coloured form.
  EXPECT_FALSE(w.at("children").at(0).contains("back"));
  // A window without any still says so, so the page need not guess.
  EXPECT_TRUE(w.at("children").at(0).at("decorations").empty());
}

TEST(PageDecorations, SelectMessagesBecomeDecorationClicks) {
  struct Case {
    const char* json;
    bool valid;
    HWND hwnd;
    std::uint32_t control;
    bool add;
  };
  // The control must fit 32 unsigned bits: 4294967295 passes, while 4294967296 cut to 32 bits
  // would become 0 and select the form's own area. A missing "add" counts as false, but one that
  // is present must be a boolean, so 1 is refused. The window must be given and not be 0.
  const Case cases[] = {
      {R"({"type":"select","hwnd":12,"control":345,"add":true})", true, 12, 345, true},
      {R"({"type":"select","hwnd":12,"control":345,"add":false})", true, 12, 345, false},
      {R"({"type":"select","hwnd":12,"control":0})", true, 12, 0, false},  // the form's own area
      {R"({"type":"select","hwnd":12,"control":4294967295})", true, 12, 4294967295u, false},
      {R"({"type":"select","hwnd":12,"control":4294967296})", false, 0, 0, false},
      {R"({"type":"select","hwnd":12,"control":-1})", false, 0, 0, false},
      {R"({"type":"select","hwnd":12,"control":"Text1"})", false, 0, 0, false},
      {R"({"type":"select","hwnd":12,"control":5,"add":1})", false, 0, 0, false},
      {R"({"type":"select","hwnd":0,"control":5})", false, 0, 0, false},
      {R"({"type":"select","control":5})", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const PageMessage m = ParsePageMessage(c.json);
    if (!c.valid) {
      EXPECT_EQ(m.kind, PageMessage::Kind::Invalid);
      EXPECT_TRUE(m.events.empty());
      // The remaining columns of a refused row are only fillers, and there is no event to compare
      // them with.
      continue;
    }
    ASSERT_EQ(m.kind, PageMessage::Kind::Input);
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, InputKind::DecorationClick);
    EXPECT_EQ(m.events[0].hwnd, c.hwnd);
    EXPECT_EQ(m.events[0].decoration, c.control);
    EXPECT_EQ(m.events[0].add, c.add);
  }
}

// What the page needs to draw a control as it will look travels only where it
// differs from the usual, so the trees of a large form stay small.
TEST(PageDecorations, ALooksFieldsTravelWhereTheyDifferFromTheUsual) {
  DisplaySnapshot snap;
  WindowSnapshot form;
  form.hwnd = 7;
  DecorationSnapshot styled;
  styled.kind = "Label";
  styled.fontName = "Arial";
  // 8.25 has an exact binary form, so the number can be compared for equality after its trip
  // through text.
  styled.fontSize = 8.25;
  styled.fontBold = true;
  styled.fontStrikethru = true;
  styled.alignment = 2;
  styled.wordWrap = true;
  // This flag and enabled travel when false, whereas the other flags set here travel when true.
  styled.mnemonic = false;
  styled.borderStyle = 1;
  styled.threeD = true;
  styled.transparent = true;
  styled.enabled = false;
  form.decorations.push_back(styled);
  DecorationSnapshot plain;
  plain.kind = "Widget";  // a class with no font, no border of its own
  form.decorations.push_back(plain);
  snap.topLevel.push_back(form);
  const nlohmann::json j = nlohmann::json::parse(SnapshotToJson(snap));
  const auto& a = j.at("windows").at(0).at("decorations").at(0);
  // The font goes as one whole object: italic and underline, never set here, are still written as
  // false beside the parts that differ.
  EXPECT_EQ(
      a.at("font"),
      nlohmann::json::parse(
          R"({"name":"Arial","size":8.25,"bold":true,"italic":false,"underline":false,"strikethru":true})"));
  EXPECT_EQ(a.at("align"), 2);
  EXPECT_EQ(a.at("wrap"), true);
  EXPECT_EQ(a.at("mnemonic"), false);
  EXPECT_EQ(a.at("border"), 1);
  EXPECT_EQ(a.at("threeD"), true);
  EXPECT_EQ(a.at("transparent"), true);
  EXPECT_EQ(a.at("enabled"), false);
  const auto& b = j.at("windows").at(0).at("decorations").at(1);
  for (const char* key : {"font", "align", "wrap", "mnemonic", "border", "threeD", "transparent", "enabled"})
    EXPECT_FALSE(b.contains(key)) << key;
}

TEST(PageDecorations, DesktopMessagesGiveTheRoomForTheScreen) {
  struct Case {
    const char* json;
    bool valid;
    int width, height;
  };
  // Both sizes must be present as numbers. The upper bound is inclusive: 32767 is taken and 32768
  // refused, not clipped. A height of 0 passes the parser, but a width of -1 does not.
  const Case cases[] = {
      {R"({"type":"desktop","width":800,"height":576})", true, 800, 576},
      {R"({"type":"desktop","width":32767,"height":0})", true, 32767,
       0},  // the platform keeps it within bounds
      {R"({"type":"desktop","width":32768,"height":576})", false, 0, 0},
      {R"({"type":"desktop","width":-1,"height":576})", false, 0, 0},
      {R"({"type":"desktop","width":"800","height":576})", false, 0, 0},
      {R"({"type":"desktop","width":800})", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const PageMessage m = ParsePageMessage(c.json);
    if (!c.valid) {
      EXPECT_EQ(m.kind, PageMessage::Kind::Invalid);
      continue;
    }
    ASSERT_EQ(m.kind, PageMessage::Kind::Input);
    // Stops the test here if the count is wrong, since the checks below index the first event.
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, InputKind::DesktopSize);
    EXPECT_EQ(m.events[0].width, c.width);
    EXPECT_EQ(m.events[0].height, c.height);
  }
}

}  // namespace
