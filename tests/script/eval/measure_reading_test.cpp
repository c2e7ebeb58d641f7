// A measure (Left, Top, Width, Height ...) is kept in single precision and read
// back rounded to the nearest thousandth, so that its text shows no noise of
// single precision, whatever its sign.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class MeasureReadingTest : public QuilmarkTest {};

TEST_F(MeasureReadingTest, ValuesReadBackAsSetOnBothSides) {
  struct Case {
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"100", "100"},       {"-100", "-100"},         {"100.7", "100.7"},   {"-100.7", "-100.7"},
      {"0.5", ".5"},        {"-0.5", "-.5"},          {"-0.001", "-.001"},  {"1234.5678", "1234.568"},
      {"-1234.5678", "-1234.568"}, {"-123456", "-123456"}, {"0", "0"},     {"-0", "0"},
  };
  for (const Case& c : cases) {
    const std::string script = std::string("Text1.Left = ") + c.value + "\nMsgBox Text1.Left";
    EXPECT_EQ(ShownMessages(script), c.shown) << c.value;
  }
}

TEST_F(MeasureReadingTest, SettingAMeasureToItselfNeverMovesIt) {
  // Fifty times over, on a negative and a fractional position.
  EXPECT_EQ(ShownMessages("Dim i As Variant\nText1.Left = -100\nText1.Top = -100.7\nText1.Width = 12.3456\n"
                          "For i = 1 To 50\nText1.Left = Text1.Left\nText1.Top = Text1.Top\n"
                          "Text1.Width = Text1.Width\nNext\n"
                          "MsgBox Text1.Left & \" \" & Text1.Top & \" \" & Text1.Width"),
            "-100 -100.7 12.346");
}

}  // namespace
