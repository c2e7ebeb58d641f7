// The later designers' forms (VERSION 4.00 and 5.00) read and written as
// those designers read and write them: measures rounded as a script reads
// them, names as long as those designers give, blocks and comments as they
// write them, the form's outer measures from its Client lines, and the texts
// they keep in side files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

class LaterVersions : public QuilmarkTest {};

std::string Read(const std::string& path, const std::string& property) {
  return designer::PropertyAsText(designer::FindByPath(path), property).value_or("(none)");
}

std::string Saved() { return designer::SerializeForm(designer::Forms()[0]); }

// A fractional scale reads as the file writes it, to the thousandth, on a form
// and on a picture box.
TEST_F(LaterVersions, FractionalScalesReadRoundedToThousandths) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   ClientHeight    =   3195\r\n"
      "   ClientLeft      =   60\r\n"
      "   ClientTop       =   345\r\n"
      "   ClientWidth     =   4680\r\n"
      "   ScaleHeight     =   213.25\r\n"
      "   ScaleMode       =   0  'User\r\n"
      "   ScaleWidth      =   6572.729\r\n"
      "   Begin VB.PictureBox picBox \r\n"
      "      ScaleHeight     =   1.3333\r\n"
      "      ScaleLeft       =   -0.0004\r\n"
      "      ScaleMode       =   0  'User\r\n"
      "      ScaleWidth      =   100.0005\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
  const struct {
    const char *path, *property, *expect;
  } cases[] = {
      {"Main", "ScaleWidth", "6572.729"},      {"Main", "ScaleHeight", "213.25"},
      {"Main!picBox", "ScaleHeight", "1.333"}, {"Main!picBox", "ScaleWidth", "100.001"},
      {"Main!picBox", "ScaleLeft", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.path, c.property), c.expect) << c.path << "." << c.property;
  // A script reads the same, and writing back what it read changes no line.
  const ScriptRun run = RunScript("Main.ScaleWidth = Main.ScaleWidth\r\nMsgBox Main.ScaleWidth");
  ASSERT_EQ(run.errorFlag, 0);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "6572.729");
  EXPECT_EQ(Saved(), form);
}

// Names as long as the later designers give them load and save byte for byte;
// a script reaches such a control through Controls(i) and sets it; renaming it
// and Undo Script give its name back. Longer than those designers take is refused.
TEST_F(LaterVersions, LongNamesOfTheLaterDesignersLoadAndStay) {
  const std::string menu(65, 'm');
  const std::string text = "txtTheNumberOfTheCustomersAccountAtTheBankOfTheTown";  // 51
  const std::string form = "VERSION 5.00\r\n"
                           "Begin VB.Form Main \r\n"
                           "   Begin VB.TextBox " +
                           text +
                           " \r\n"
                           "      Left            =   120\r\n"
                           "   End\r\n"
                           "   Begin VB.Menu " +
                           menu +
                           " \r\n"
                           "      Caption         =   \"&File\"\r\n"
                           "   End\r\n"
                           "End\r\n";
  const designer::Status s = designer::OpenFormText(form, "/x/Main.frm");
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(Saved(), form);
  EXPECT_EQ(Read("Main!" + text, "Name"), text);
  ScriptRun run = RunScript(
      "Dim c As Control\r\n"
      "c = Main.Controls(0)\r\n"
      "c.Left = 240\r\n"
      "MsgBox Len(c.Name)\r\n"
      "c.Name = \"txtShort\"\r\n"
      "MsgBox Main.Controls(1).Caption");
  ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
  EXPECT_EQ(run.messages, (std::vector<std::string>{"51", "&File"}));
  EXPECT_EQ(Read("Main!txtShort", "Left"), "240");
  // Undo Script gives the long name back, and the form is as it was loaded.
  ReplayJournal();
  EXPECT_EQ(Read("Main!" + text, "Left"), "120");
  EXPECT_EQ(Saved(), form);
  // VB3 keeps its own limit.
  designer::ResetDesigner();
  const designer::Status vb3 = designer::OpenFormText(
      "VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox " + text + " \r\n   End\r\nEnd\r\n", "/x/f.frm");
  EXPECT_FALSE(vb3.ok);
  EXPECT_NE(vb3.message.find("is longer than 41 characters"), std::string::npos) << vb3.message;
}

}  // namespace
