// Values a form file does not list read as the version that saved the file
// shows them: VB3's bold font and window-coloured controls, VB4-6's regular
// font taken from the form and button-face forms, labels, buttons and frames.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// One form of each version with the same controls; `formFont` goes behind the
// form's Caption line (a Font block, VB3's font lines, or nothing).
std::string FormOf(int version, const std::string& formFont) {
  const bool vb3 = version == 2;
  const std::string lib = vb3 ? "" : "VB.";
  return "VERSION " + std::to_string(version) +
         ".00\r\n"
         "Begin " +
         lib +
         "Form Main \r\n"
         "   Caption         =   \"Main\"\r\n" +
         formFont + "   Begin " + lib +
         "Label lblName \r\n"
         "      Caption         =   \"Name\"\r\n"
         "   End\r\n"
         "   Begin " +
         lib +
         "Frame fraBox \r\n"
         "      Caption         =   \"Box\"\r\n"
         "      Begin " +
         lib +
         "TextBox txtName \r\n"
         "         Text            =   \"\"\r\n"
         "      End\r\n"
         "   End\r\n"
         "   Begin " +
         lib +
         "CommandButton cmdOk \r\n"
         "      Caption         =   \"OK\"\r\n"
         "   End\r\n"
         "End\r\n";
}

const std::string kTahomaBold =
    "   BeginProperty Font \r\n"
    "      Name            =   \"Tahoma\"\r\n"
    "      Size            =   9.75\r\n"
    "      Charset         =   0\r\n"
    "      Weight          =   700\r\n"
    "      Underline       =   0   'False\r\n"
    "      Italic          =   -1  'True\r\n"
    "      Strikethrough   =   0   'False\r\n"
    "   EndProperty\r\n";

class VersionDefaults : public QuilmarkTest {};

TEST_F(VersionDefaults, UnlistedValuesReadAsTheSavingVersionShowsThem) {
  struct Case {
    int version;
    std::string formFont;
    std::string path, property, expect;
  };
  const std::string vb3Font =
      "   FontBold        =   0   'False\r\n   FontItalic      =   0   'False\r\n   FontName        =   "
      "\"Arial\"\r\n"
      "   FontSize        =   12\r\n   FontStrikethru  =   0   'False\r\n   FontUnderline   =   0   "
      "'False\r\n";
  const std::vector<Case> cases = {
      // VB3: one fixed default font, bold; a control does not take its form's.
      {2, "", "Main", "FontBold", "-1"},
      {2, "", "Main!lblName", "FontBold", "-1"},
      {2, vb3Font, "Main", "FontName", "Arial"},
      {2, vb3Font, "Main!lblName", "FontName", "MS Sans Serif"},
      {2, vb3Font, "Main!txtName", "FontBold", "-1"},
      // VB4-6: the form's font is regular; a control without a Font block shows its form's.
      {4, "", "Main", "FontBold", "0"},
      {4, "", "Main!cmdOk", "FontBold", "0"},
      {5, "", "Main", "FontBold", "0"},
      {5, "", "Main!lblName", "FontBold", "0"},
      {5, "", "Main!lblName", "FontName", "MS Sans Serif"},
      {5, "", "Main!lblName", "FontSize", "8.25"},
      {5, kTahomaBold, "Main!lblName", "FontName", "Tahoma"},
      {5, kTahomaBold, "Main!lblName", "FontBold", "-1"},
      {5, kTahomaBold, "Main!lblName", "FontItalic", "-1"},
      {5, kTahomaBold, "Main!txtName", "FontSize", "9.75"},  // inside a frame: still the form's
      {4, kTahomaBold, "Main!cmdOk", "FontName", "Tahoma"},
      // Colours: VB3 draws on the window colour, VB4-6 forms, labels, frames and
      // buttons on the button face; text boxes stay window-coloured.
      {2, "", "Main", "BackColor", "-2147483643"},
      {2, "", "Main!lblName", "BackColor", "-2147483643"},
      {5, "", "Main", "BackColor", "-2147483633"},
      {5, "", "Main!lblName", "BackColor", "-2147483633"},
      {5, "", "Main!fraBox", "BackColor", "-2147483633"},
      {5, "", "Main!cmdOk", "BackColor", "-2147483633"},
      {4, "", "Main!lblName", "BackColor", "-2147483633"},
      {5, "", "Main!txtName", "BackColor", "-2147483643"},
      // Text on that face is button text; text boxes keep the window text.
      {2, "", "Main!lblName", "ForeColor", "-2147483640"},
      {2, "", "Main", "ForeColor", "-2147483640"},
      {5, "", "Main", "ForeColor", "-2147483630"},
      {5, "", "Main!lblName", "ForeColor", "-2147483630"},
      {5, "", "Main!fraBox", "ForeColor", "-2147483630"},
      {4, "", "Main!lblName", "ForeColor", "-2147483630"},
      {5, "", "Main!txtName", "ForeColor", "-2147483640"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.path + "." + c.property);
    designer::ResetDesigner();
    const std::string form = FormOf(c.version, c.formFont);
    ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath(c.path), c.property), c.expect);
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
  }
  designer::ResetDesigner();
  ASSERT_TRUE(
      designer::OpenFormText("VERSION 5.00\r\nBegin VB.MDIForm Frame \r\nEnd\r\n", "/x/Frame.frm").ok);
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Frame"), "BackColor"),
            "-2147483636");  // the workspace colour
}

TEST_F(VersionDefaults, SettingBoldOnAVb6ControlWritesItsWholeFontAsItsFormHasIt) {
  const std::string form = FormOf(5, kTahomaBold);
  ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
  // Bold already (from the form): setting it changes nothing and writes nothing.
  ControlRef lbl = designer::FindByPath("Main!lblName");
  HostSetProperty(lbl, static_cast<std::uint16_t>(FindProperty(lbl, "FontBold")), 0xFFFF);
  EXPECT_TRUE(designer::ChangedForms().empty());
  EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
  // Regular: a Font block with the form's other values.
  HostSetProperty(lbl, static_cast<std::uint16_t>(FindProperty(lbl, "FontBold")), 0);
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  const std::string out = designer::SerializeForm(designer::Forms()[0]);
  EXPECT_NE(out.find("   Begin VB.Label lblName \r\n"
                     "      Caption         =   \"Name\"\r\n"
                     "      BeginProperty Font \r\n"
                     "         Name            =   \"Tahoma\"\r\n"
                     "         Size            =   9.75\r\n"
                     "         Charset         =   0\r\n"
                     "         Weight          =   400\r\n"
                     "         Underline       =   0   'False\r\n"
                     "         Italic          =   -1  'True\r\n"
                     "         Strikethrough   =   0   'False\r\n"
                     "      EndProperty\r\n"
                     "   End\r\n"),
            std::string::npos)
      << out;
  // On a VB6 form with the default font, bold is a change too.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFormText(FormOf(5, ""), "/x/Main.frm").ok);
  ControlRef ok = designer::FindByPath("Main!cmdOk");
  HostSetProperty(ok, static_cast<std::uint16_t>(FindProperty(ok, "FontBold")), 0xFFFF);
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  EXPECT_NE(designer::SerializeForm(designer::Forms()[0]).find("         Weight          =   700\r\n"),
            std::string::npos);
}

}  // namespace
