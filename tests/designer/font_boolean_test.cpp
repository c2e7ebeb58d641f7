// A font's bold, italic, underline and strikethrough read the same before and
// after a save: a VB4-6 form keeps them in a Font block, which holds only true
// or false (bold as a weight of 400 or 700), so such a value set to any other
// number holds true. A VB3 form writes the number itself and keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own for the forms it saves.
using FontBooleans = FolderTest;

constexpr const char* kVb5Form =
    "VERSION 5.00\r\n"
    "Begin VB.Form Main \r\n"
    "   Caption         =   \"Main\"\r\n"
    "   Begin VB.Label Label1 \r\n"
    "      Caption         =   \"x\"\r\n"
    "      BeginProperty Font \r\n"
    "         Name            =   \"MS Sans Serif\"\r\n"
    "         Size            =   8.25\r\n"
    "         Charset         =   0\r\n"
    "         Weight          =   400\r\n"
    "         Underline       =   0   'False\r\n"
    "         Italic          =   0   'False\r\n"
    "         Strikethrough   =   0   'False\r\n"
    "      EndProperty\r\n"
    "   End\r\n"
    "   Begin VB.CommandButton Command1 \r\n"
    "      Caption         =   \"y\"\r\n"
    "   End\r\n"
    "End\r\n";

constexpr const char* kVb3Form =
    "VERSION 2.00\r\n"
    "Begin Form Main \r\n"
    "   Caption         =   \"Main\"\r\n"
    "   Begin Label Label1 \r\n"
    "      Caption         =   \"x\"\r\n"
    "   End\r\n"
    "   Begin CommandButton Command1 \r\n"
    "      Caption         =   \"y\"\r\n"
    "   End\r\n"
    "End\r\n";

// Sets a control's property to a number, as an assignment of a Boolean does.
void SetNumber(const char* path, const char* prop, std::int16_t n) {
  const ControlRef r = designer::FindByPath(path);
  ASSERT_NE(r, 0u) << path;
  const std::int16_t p = FindProperty(r, prop);
  ASSERT_GE(p, 0) << prop;
  HostSetProperty(r, static_cast<std::uint16_t>(p), static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
}

TEST_F(FontBooleans, ReadTheSameBeforeAndAfterASave) {
  struct Case {
    const char* what;
    const char* form;
    const char* control;  // Label1 lists a Font block, Command1 none (the save adds one)
    const char* prop;
    std::int16_t set;
    const char* reads;  // before the save and after it
  };
  const Case cases[] = {
      {"bold in a listed block", kVb5Form, "Main!Label1", "FontBold", 2, "-1"},
      {"italic in a listed block", kVb5Form, "Main!Label1", "FontItalic", 2, "-1"},
      {"underline in a listed block", kVb5Form, "Main!Label1", "FontUnderline", -7, "-1"},
      {"strikethrough in a listed block", kVb5Form, "Main!Label1", "FontStrikethru", 300, "-1"},
      {"bold in a block the save adds", kVb5Form, "Main!Command1", "FontBold", 2, "-1"},
      {"italic in a block the save adds", kVb5Form, "Main!Command1", "FontItalic", 5, "-1"},
      {"false stays false", kVb5Form, "Main!Label1", "FontBold", 0, "0"},
      {"a form's own font", kVb5Form, "Main", "FontItalic", 2, "-1"},
      {"a VB3 form keeps the number", kVb3Form, "Main!Label1", "FontBold", 2, "2"},
      {"a property not of the font keeps the number", kVb5Form, "Main!Label1", "Visible", 2, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    const std::string path = Write("Main.frm", c.form);
    ASSERT_TRUE(designer::OpenFiles({path}).ok);
    SetNumber(c.control, c.prop, c.set);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath(c.control), c.prop).value_or("(none)"), c.reads);
    ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles({path}).ok) << Read(path);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath(c.control), c.prop).value_or("(none)"), c.reads)
        << Read(path);
  }
}

// A Font block that holds another number than true or false (a file written
// by hand) keeps it through a script's change and Undo Script's restore.
TEST_F(FontBooleans, AValueTheFileGaveIsPutBack) {
  std::string form = kVb5Form;
  const std::string from = "Italic          =   0   'False";
  form.replace(form.find(from), from.size(), "Italic          =   2");
  const std::string path = Write("Main.frm", form);
  ASSERT_TRUE(designer::OpenFiles({path}).ok);
  SetNumber("Main!Label1", "FontItalic", 0);
  SetNumber("Main!Label1", "FontItalic", 2);
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Main!Label1"), "FontItalic").value_or(""), "2");
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("Main")), form);
}

}  // namespace
