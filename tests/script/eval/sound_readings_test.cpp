// Mod with a negative operand, and texts compared under Option Compare Text
// with the letters of their code page: whole runs and the compare itself.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "script/eval/compare.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

using Case = ScriptCase;

class SoundReadingTest : public QuilmarkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SoundReadingTest, ShowsWhatTheRunShows) {
  EXPECT_EQ(ShownMessages(GetParam().script), GetParam().shown) << GetParam().script;
}

// A remainder that rounds to the divisor's size on either side of zero is 0.
const Case kMod[] = {
    {"negative_half_rounds_to_divisor", "MsgBox (-5.5) Mod 2", "0"},
    {"negative_half_of_one", "MsgBox (-0.5) Mod 1", "0"},
    {"positive_half_rounds_to_divisor", "MsgBox 5.5 Mod 2", "0"},
    {"negative_divisor_positive_left", "MsgBox 5.5 Mod -2", "0"},
    {"both_negative", "MsgBox (-5.5) Mod -2", "0"},
    {"whole_negative_left_keeps_its_sign", "MsgBox (-7) Mod 3", "-1"},
    {"whole_positive", "MsgBox 7 Mod 3", "1"},
    {"whole_negative_divisor", "MsgBox 7 Mod -3", "1"},
    {"negative_below_half_rounds_away_from_divisor", "MsgBox (-5.4) Mod 2", "-1"},
    {"negative_fraction_rounding_to_one", "MsgBox (-4.5) Mod 2", "-1"},
    {"negative_remainder_smaller_than_divisor", "MsgBox (-0.4) Mod 1", "0"},
    {"unary_minus_reaches_over_mod", "MsgBox -5.5 Mod 2", "0"},
    {"zero_divisor_still_refused", "MsgBox (-5.5) Mod 0", "Modulo by zero in line 1"},
};
INSTANTIATE_TEST_SUITE_P(Mod, SoundReadingTest, ::testing::ValuesIn(kMod));

// Windows-1252 by default: the accented letters, Š/š, Œ/œ, Ž/ž and Ÿ/ÿ fold.
const Case kCompareText[] = {
    {"e_acute", "Option Compare Text\nMsgBox \"\xc9\" = \"\xe9\"", "-1"},
    {"a_grave_to_thorn_row",
     "Option Compare Text\nMsgBox "
     "\"\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xca\xcb\xcc\xcd\xce\xcf\xd0\xd1\xd2\xd3\xd4\xd5"
     "\xd6\xd8\xd9\xda\xdb\xdc\xdd\xde\" = "
     "\"\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xea\xeb\xec\xed\xee\xef\xf0\xf1\xf2"
     "\xf3\xf4\xf5\xf6\xf8\xf9\xfa\xfb\xfc\xfd\xfe\"",
     "-1"},
    {"s_caron", "Option Compare Text\nMsgBox \"\x8a\" = \"\x9a\"", "-1"},
    {"oe_ligature", "Option Compare Text\nMsgBox \"\x8c\" = \"\x9c\"", "-1"},
    {"z_caron", "Option Compare Text\nMsgBox \"\x8e\" = \"\x9e\"", "-1"},
    {"y_diaeresis", "Option Compare Text\nMsgBox \"\x9f\" = \"\xff\"", "-1"},
    {"times_and_divide_are_no_letters", "Option Compare Text\nMsgBox \"\xd7\" = \"\xf7\"", "0"},
    {"sharp_s_has_no_partner", "Option Compare Text\nMsgBox \"\xdf\" = \"\xff\"", "0"},
    {"not_equal", "Option Compare Text\nMsgBox \"\xc9t\xc9\" <> \"\xe9T\xe9\"", "0"},
    {"less_folds_before_comparing",
     "Option Compare Text\nMsgBox \"\xe9\" < \"\xc9"
     "a\"",
     "-1"},
    {"greater_equal", "Option Compare Text\nMsgBox \"\xc9\" >= \"\xe9\"", "-1"},
    {"less_equal", "Option Compare Text\nMsgBox \"\xe9\" <= \"\xc9\"", "-1"},
    {"greater", "Option Compare Text\nMsgBox \"\xc9\" > \"\xe9\"", "0"},
    {"binary_unchanged", "MsgBox \"\xc9\" = \"\xe9\"", "0"},
    {"binary_after_text", "Option Compare Text\nOption Compare Binary\nMsgBox \"\xc9\" = \"\xe9\"", "0"},
    {"binary_order_is_bytes", "MsgBox \"\xc9\" < \"\xe9\"", "-1"},
    // The ASCII signs between the two cases sort before every letter, as they did.
    {"underscore_before_lower", "Option Compare Text\nMsgBox \"_\" < \"a\"", "-1"},
    {"underscore_before_upper", "Option Compare Text\nMsgBox \"_\" < \"A\"", "-1"},
    {"bracket_before_z", "Option Compare Text\nMsgBox \"[\" < \"Z\"", "-1"},
    {"select_case",
     "Option Compare Text\nSelect Case \"\xc9t\xc9\"\nCase \"\xe9t\xe9\"\nMsgBox \"m\"\nCase Else\nMsgBox "
     "\"n\"\nEnd Select",
     "m"},
    {"select_case_binary",
     "Select Case \"\xc9t\xc9\"\nCase \"\xe9t\xe9\"\nMsgBox \"m\"\nCase Else\nMsgBox \"n\"\nEnd Select", "n"},
    {"select_case_is",
     "Option Compare Text\nSelect Case \"\xe9\"\nCase Is = \"\xc9\"\nMsgBox \"m\"\nEnd Select", "m"},
    {"select_case_to",
     "Option Compare Text\nSelect Case \"\xe9\"\nCase \"\xc9\" To \"\xc9\"\nMsgBox \"m\"\nEnd Select", "m"},
};
INSTANTIATE_TEST_SUITE_P(CompareText, SoundReadingTest, ::testing::ValuesIn(kCompareText));

// The code page set for the whole program decides which letters fold.
class TextCodePageTest : public QuilmarkTest {
 protected:
  void TearDown() override {
    SetTextCodePage(common::kDefaultCodePage);
    QuilmarkTest::TearDown();
  }
};

TEST_F(TextCodePageTest, TheDefaultIsWindows1252) { EXPECT_EQ(TextCodePage(), 1252); }

TEST_F(TextCodePageTest, TheChosenCodePageFoldsItsOwnLetters) {
  struct Row {
    int codePage;
    const char* script;
    const char* shown;
  };
  const Row rows[] = {
      // Cyrillic: Я (0xDF) with я (0xFF); under 1252 the same bytes are ß and ÿ.
      {1251, "Option Compare Text\nMsgBox \"\xdf\" = \"\xff\"", "-1"},
      {1252, "Option Compare Text\nMsgBox \"\xdf\" = \"\xff\"", "0"},
      // Central Europe: Ł (0xA3) with ł (0xB3).
      {1250, "Option Compare Text\nMsgBox \"\xa3\" = \"\xb3\"", "-1"},
      // Greek: Σ (0xD3) with σ (0xF3) and the final ς (0xF2).
      {1253, "Option Compare Text\nMsgBox \"\xd3\" = \"\xf2\"", "-1"},
      // Shift-JIS: a trail byte that is an ASCII letter is part of a character, never folded.
      {932,
       "Option Compare Text\nMsgBox \"\x82"
       "a\" = \"\x82"
       "A\"",
       "0"},
      {932, "Option Compare Text\nMsgBox \"ab\" = \"AB\"", "-1"},
      {1252,
       "Option Compare Text\nMsgBox \"\x82"
       "a\" = \"\x82"
       "A\"",
       "-1"},
      // Binary compares bytes whatever the code page.
      {1251, "MsgBox \"\xdf\" = \"\xff\"", "0"},
  };
  for (const Row& r : rows) {
    SetTextCodePage(r.codePage);
    EXPECT_EQ(ShownMessages(r.script), r.shown) << r.script << " in " << r.codePage;
  }
}

// Under Text two texts are equal exactly when the code page's own folding says
// so, and the order is one: what sorts before sorts after the other way round.
TEST_F(TextCodePageTest, EqualityIsTheCodePageFoldingAndTheOrderIsConsistent) {
  for (int codePage : {1250, 1251, 1252, 1253, 1254, 1257, 932, 936}) {
    SetTextCodePage(codePage);
    int mismatches = 0;
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        const std::string x(1, static_cast<char>(a));
        const std::string y(1, static_cast<char>(b));
        const int sign = CompareTextNoCase(x, y);
        if ((sign == 0) != common::EqualsCodePageNoCase(x, y, codePage)) ++mismatches;
        if (sign != -CompareTextNoCase(y, x)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << "code page " << codePage;
  }
  SetTextCodePage(1252);
  EXPECT_LT(CompareTextNoCase("ab", "ABC"), 0);
  EXPECT_GT(CompareTextNoCase("\xe9z",
                              "\xc9"
                              "A"),
            0);
  EXPECT_EQ(CompareTextNoCase("", ""), 0);
}

}  // namespace
