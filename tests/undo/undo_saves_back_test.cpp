// Undo Script after a run leaves a form that saves as the bytes it was loaded
// from: what the run set is put back, even where the designer would refuse
// that value from a script.
#include <gtest/gtest.h>

#include <string>

#include "designer/designer.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

// Two panels of a custom class: the first lists a font size, the second lists
// none and so reads the class's unset value, 0, which no script may set.
constexpr const char* kPanels =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   Caption         =   \"F\"\r\n"
    "   Begin SSPanel Panel3D1 \r\n"
    "      FontSize        =   9.75\r\n"
    "      Height          =   645\r\n"
    "   End\r\n"
    "   Begin SSPanel Panel3D2 \r\n"
    "      Height          =   645\r\n"
    "   End\r\n"
    "End\r\n";

class UndoSavesBackTest : public QuilmarkTest {};

TEST_F(UndoSavesBackTest, AFontSizeTheFileDidNotListIsPutBack) {
  ASSERT_TRUE(designer::OpenFormText(kPanels, "/nonexistent/PANELS.FRM").ok);
  const ControlRef form = designer::Forms().at(0);
  const std::string before =
      designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize").value_or("?");

  const ScriptRun run = RunScript("Panel3D2.FontSize = 12\r\n");
  ASSERT_EQ(run.errorFlag, 0);
  ASSERT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize"), "12");

  ReplayJournal();
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize"), before);
  EXPECT_EQ(designer::SerializeForm(form), kPanels);
  EXPECT_TRUE(designer::ChangedForms().empty());

  // A script still may not set that size itself.
  RunScript("Panel3D1.FontSize = 0\r\n");
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D1"), "FontSize"), "9.75");
}

}  // namespace
