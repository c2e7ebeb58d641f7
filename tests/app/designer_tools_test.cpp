// The designer's tool windows: what the properties and project windows carry
// to the page, and the page's tool commands done through the designer (a
// refusal shown in the designer's box and nothing changed).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/designer_tools.h"
#include "app/page_protocol.h"
#include "common/text.h"
#include "designer/designer.h"
#include "platform/display.h"
#include "platform/events.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Drives the designer's tool windows on a private copy of Layout.frm, so a test may save the form
// without touching the test data. Commands go in as JSON through RunToolCommand; the effect is
// read back from the designer's properties, from the recorded message boxes or from a published
// window snapshot. An edit, move or size names no control, so a control has to be picked first. A
// separate plain test checks the step before that, where a page message is parsed into a tool
// command.
class DesignerToolsTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-designer-tools-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", dir_ / "Layout.frm");
    // The form is opened before the tool windows are created. A fatal failure here makes gtest
    // skip the test body, though TearDown still runs.
    ASSERT_TRUE(designer::OpenFiles({(dir_ / "Layout.frm").string()}).ok);
    CreateDesignerTools();
    ASSERT_NE(PropertiesWindow(), 0u);
    ASSERT_NE(ProjectWindow(), 0u);
  }
  void TearDown() override {
    DestroyDesignerTools();
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  // A property that yields no value reads as "?", so a failed comparison shows that mark and the
  // test goes on.
  static std::string Prop(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("?");
  }
  // The command carries the control's numeric id, which is looked up at run time and so can't be
  // written into the JSON literal.
  static std::string Pick(const char* path) {
    return R"({"op":"pick","control":)" + std::to_string(designer::FindByPath(path)) + "}";
  }
  // Counts over the whole event record, so a caller takes the difference of two counts to see what
  // one command caused.
  static std::size_t Boxes() {
    std::size_t n = 0;
    for (const Event& e : RecordedEvents()) n += e.name == "msgbox" ? 1 : 0;
    return n;
  }
  // The snapshot of one of the tool windows.
  static WindowSnapshot Snapshot(HWND hwnd) {
    // Published afresh on each call, so the snapshot includes what the last command changed.
    PublishSnapshot();
    for (const WindowSnapshot& w : LatestSnapshot()->topLevel)
      if (w.hwnd == hwnd) return w;
    // ADD_FAILURE instead of a fatal assertion, because those can't be used in a function that
    // returns a value.
    ADD_FAILURE() << "no snapshot of window " << hwnd;
    return {};
  }
  fs::path dir_;
};

TEST_F(DesignerToolsTest, CommandsEditThroughTheDesignerAndRefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::string command;
    const char* path;
    const char* property;
    const char* want;
    bool refused;
  };
  // The cases build on one another, so their order matters. The refused width "wide" must leave
  // the 1440 set two cases earlier. The gridded move leaves Left at 960, and the free move of 10
  // makes it 970. The size case then asks for 1440 - 120 = 1320, which would put the right edge at
  // 2290; it lands on 2280, and 2280 - 970 gives 1310.
  const Case cases[] = {
      {"a caption, its UTF-8 in the code page", R"({"op":"edit","property":"Caption","text":"Caf\u00e9"})",
       "Layout!Command1", "Caption", "Caf\xE9", false},
      {"a number", R"({"op":"edit","property":"Width","text":"1440"})", "Layout!Command1", "Width", "1440",
       false},
      {"a name already taken", R"({"op":"edit","property":"Name","text":"Command2"})", "Layout!Command1",
       "Name", "Command1", true},
      {"no number", R"({"op":"edit","property":"Width","text":"wide"})", "Layout!Command1", "Width", "1440",
       true},
      {"a move lands on the grid", R"({"op":"move","dx":600,"dy":250})", "Layout!Command1", "Top", "2640",
       false},
      {"a free move does not", R"({"op":"move","dx":10,"dy":0,"free":true})", "Layout!Command1", "Left",
       "970", false},
      {"a size from the handles", R"({"op":"size","dw":-120,"dh":0})", "Layout!Command1", "Width", "1310",
       false},  // its right edge on the grid, at 2280
      {"a control drawn from the toolbox",
       R"({"op":"add","class":"CommandButton","left":3000,"top":240,"width":1200,"height":360})",
       "Layout!Command3", "Width", "1200", false},
      {"not JSON", "{op:", "Layout!Command1", "Left", "970", false},
      {"an op unknown", R"({"op":"explode"})", "Layout!Command1", "Left", "970", false},
  };
  ASSERT_TRUE(designer::FindByPath("Layout!Command1") != 0);
  // One pick serves the whole table: the edits, moves and sizes act on this selection.
  RunToolCommand(Pick("Layout!Command1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = Boxes();
    RunToolCommand(c.command);
    EXPECT_EQ(Prop(c.path, c.property), c.want);
    // A refusal shows exactly one box. Malformed JSON and an unknown op are dropped without one,
    // so they count as not refused.
    EXPECT_EQ(Boxes() - before, c.refused ? 1u : 0u);
  }
  EXPECT_FALSE(designer::ChangedForms().empty());
}

TEST_F(DesignerToolsTest, ThePropertiesWindowCarriesTheTargetThePickListAndRowsByName) {
  WindowSnapshot w = Snapshot(PropertiesWindow());
  ASSERT_FALSE(w.decorations.empty());
  EXPECT_EQ(w.decorations[0].kind, "target");
  EXPECT_EQ(w.decorations[0].name, "Layout");  // nothing selected: the form
  RunToolCommand(Pick("Layout!Command1"));
  w = Snapshot(PropertiesWindow());
  EXPECT_EQ(w.decorations[0].name, "Command1");
  EXPECT_EQ(w.decorations[0].caption, "CommandButton");
  std::string last;
  bool pickedShown = false, caption = false;
  for (const DecorationSnapshot& d : w.decorations) {
    // The pick list holds several entries; the one marked as selected must be the control just
    // picked.
    if (d.kind == "pick" && d.selected) pickedShown = d.caption.find("Command1") != std::string::npos;
    // rfind with position 0 is a prefix test: only kinds that begin with "row:" are property rows.
    if (d.kind.rfind("row:", 0) != 0) continue;
    // Strictly less, so a property listed twice fails as well as one out of order. The comparison
    // ignores letter case.
    EXPECT_LT(common::CompareCodePageNoCase(last, d.name), 0) << last << " before " << d.name;
    last = d.name;
    // Shown, then as written: a caption's bare text, then quoted.
    if (d.name == "Caption") caption = d.caption.rfind("One\n\"One\"", 0) == 0 && d.kind == "row:text";
    if (d.name == "Enabled") {
      EXPECT_EQ(d.kind, "row:boolean");
    }
  }
  // Both flags start as false, so a missing pick entry or Caption row fails here too.
  EXPECT_TRUE(pickedShown);
  EXPECT_TRUE(caption);
  // Picking the form leaves no control selected.
  RunToolCommand(R"({"op":"pick","control":)" + std::to_string(designer::Forms().front()) + "}");
  EXPECT_EQ(Snapshot(PropertiesWindow()).decorations[0].name, "Layout");
}

TEST_F(DesignerToolsTest, TheProjectWindowMarksAChangedFormAndSavesIt) {
  WindowSnapshot w = Snapshot(ProjectWindow());
  // Fatal, because the lines below index the second entry.
  ASSERT_EQ(w.decorations.size(), 2u);
  EXPECT_EQ(w.decorations[1].name, "Layout");
  EXPECT_EQ(w.decorations[1].caption, "Layout.frm");
  EXPECT_TRUE(w.decorations[1].visible);  // unchanged
  RunToolCommand(Pick("Layout!Command1"));
  RunToolCommand(R"({"op":"edit","property":"Caption","text":"Go"})");
  EXPECT_FALSE(Snapshot(ProjectWindow()).decorations[1].visible);
  // The id comes from the snapshot taken before the edit, so it has to stay valid while the form
  // changes.
  RunToolCommand(R"({"op":"saveForm","form":)" + std::to_string(w.decorations[1].id) + "}");
  EXPECT_TRUE(designer::ChangedForms().empty());
  EXPECT_TRUE(Snapshot(ProjectWindow()).decorations[1].visible);
}

// Needs no fixture: only the parser runs, with no form or window behind it.
TEST(DesignerToolMessages, TheirTextGoesWholeToTheTool) {
  struct Case {
    const char* json;
    bool valid;
  };
  const Case cases[] = {
      {R"({"type":"tool","hwnd":4,"op":"edit","property":"Caption","text":"x"})", true},
      {R"({"type":"tool","hwnd":4,"op":"move","dx":1})", true},
      {R"({"type":"tool","op":"move","dx":1})", false},  // from no window
      {R"({"type":"tool","hwnd":4})", false},
      {R"({"type":"tool","hwnd":4,"op":3})", false},
  };
  for (const Case& c : cases) {
    const PageMessage m = ParsePageMessage(c.json);
    // A message that lacks a window, or an op that is a string, must not come out as input at all.
    ASSERT_EQ(m.kind == PageMessage::Kind::Input, c.valid) << c.json;
    if (!c.valid) continue;
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, InputKind::ToolCommand);
    EXPECT_EQ(m.events[0].hwnd, 4u);
    // The event still holds the JSON with its "op" key, the form in which RunToolCommand takes a
    // command.
    EXPECT_NE(m.events[0].text.find("\"op\""), std::string::npos);
  }
}

}  // namespace
