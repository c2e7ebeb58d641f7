/*
 * Checks both directions between doubles and the script language's number text, and the shared
 * CurrentValue that holds a number with its text. Formatting is tested first on fixed examples,
 * then against a reference over a large generated table. Reading is tested for which prefix of a
 * text counts, for exact rounding and for clamping at the ends of the range. The CurrentValue
 * tests then set a number or a text and look at the kind, number and text it leaves, so each check
 * belongs to the latest setter call.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "script/eval/current_value.h"
#include "support/number_reference.h"

namespace {

TEST(NumberTextTest, Examples) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {3, "3"},
      {-1, "-1"},
      {1.0 / 3, ".333333333333333"},
      {2.0 / 3, ".666666666666667"},
      {0.0001, ".0001"},
      {0.00001, "1e-005"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {-0.25, "-.25"},
      {1.5, "1.5"},
      {10.5, "10.5"},
      {1e15, "1e+015"},
      {1e15 - 1, "999999999999999"},
      {1234567890123456.0, "1.23456789012346e+015"},
      {2.5e-7, "2.5e-007"},
      {1.5e100, "1.5e+100"},
      {-0.0, "0"},
      {0.0, "0"},
      {1e-300, "1e-300"},
      {DBL_MAX, "1.79769313486232e+308"},
      {-DBL_MAX, "-1.79769313486232e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.x), c.text) << c.text;
}

// The fast text form equals the C library's "%.15g" (with the language's two
// adjustments) over a large table of values.
TEST(NumberTextTest, EqualsPrintfOverALargeTable) {
  std::vector<double> values;
  // Thirds and sevenths have endless expansions, so nearly all of them need rounding at the
  // fifteenth digit; the halves and whole numbers must come out without trailing zeros.
  for (int i = -2000; i <= 2000; ++i) {
    values.push_back(i);
    values.push_back(i + 0.5);
    values.push_back(i / 3.0);
    values.push_back(i / 7.0);
    values.push_back(i * 0.1);
  }
  // The powers run past both ends of the double range: ten becomes 0 at the bottom and infinity at
  // the top, so the two forms must agree on those too.
  for (int p = -330; p <= 310; ++p) {
    const double ten = std::pow(10.0, p);
    // The factors close to 10 sit around a carry: 9.99999999999999 keeps its fifteen digits, while
    // a value just above 9.999999999999995 rounds to 10 and raises the exponent by one.
    for (double m :
         {1.0, 9.99999999999999, 9.999999999999995, 9.9999999999999995, 1.00000000000001, 5.0, 2.5}) {
      values.push_back(m * ten);
      values.push_back(-m * ten);
      // The neighbours one step down and one step up put values on both sides of each rounding
      // boundary.
      values.push_back(std::nextafter(m * ten, 0.0));
      values.push_back(std::nextafter(m * ten, INFINITY));
    }
  }
  // Fifteen nines is the last whole number written plainly; the next one becomes 1e+015.
  // 9007199254740993 has no double of its own and is stored as 9007199254740992.
  for (long long v : {999999999999999LL, 1000000000000000LL, 999999999999999999LL, 4503599627370496LL,
                      9007199254740993LL}) {
    values.push_back(static_cast<double>(v));
  }
  values.push_back(DBL_MIN);
  values.push_back(std::numeric_limits<double>::denorm_min());
  values.push_back(-std::numeric_limits<double>::denorm_min());
  values.push_back(DBL_MIN / 3);
  values.push_back(DBL_MAX);
  values.push_back(std::nextafter(DBL_MAX, 0.0));
  values.push_back(0.0001);
  // These lie just under 0.0001 but round up to it at fifteen digits, so plain or exponent form
  // must be chosen after rounding.
  values.push_back(0.00009999999999999999);
  values.push_back(0.000099999999999999995);
  // A pseudo-random walk over the whole range of bit patterns.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    // The start value is fixed, so a failure can be repeated, and these shifts never turn a
    // nonzero state into zero.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double d;
    std::memcpy(&d, &state, sizeof d);
    // Bit patterns with all exponent bits set are infinities or NaNs and are left out.
    if (std::isfinite(d)) values.push_back(d);
  }
  std::string text;
  for (double v : values) {
    // The same string is passed every time, so FormatNumber must replace the former text and not
    // add to it.
    FormatNumber(v, text);
    ASSERT_EQ(text, ReferenceText(v)) << "value with bits " << std::hexfloat << v;
  }
}

TEST(NumericReadingTest, TheFormsOfANumber) {
  struct Case {
    const char* text;
    double number;
    bool isNumber;  // the number test
  };
  // A nonzero reading passes the number test in every case here. A reading of 0 does not settle
  // it: "", "0abc" and "-0" pass, but ".0", "+0" and " 0" fail just as "abc" does.
  const Case cases[] = {
      {"42", 42, true},
      {"  7", 7, true},
      {"5abc", 5, true},
      {"1d3", 1000, true},
      {"1D3", 1000, true},
      {"1e3x", 1000, true},
      {"1E+2", 100, true},
      {"1e-2", 0.01, true},
      {"2.5d-1", 0.25, true},
      {"0", 0, true},
      {"0abc", 0, true},
      {"0x1F", 0, true},
      {"-0", 0, true},
      {"-.5", -0.5, true},
      {"+3", 3, true},
      {"", 0, true},
      {"abc", 0, false},
      {".0", 0, false},
      {"+0", 0, false},
      {" 0", 0, false},
      {"-x", 0, false},
      {"1e", 1, true},
      {"1e+", 1, true},
      {"5.", 5, true},
      {".", 0, false},
      {"-.", 0, false},
      {"1.2.3", 1.2, true},
      {"\t\r\n\v\f9", 9, true},
      {"inf", 0, false},
      {"nan", 0, false},
      {"Infinity", 0, false},
      {"1,5", 1, true},
      {"\xa0"
       "5",
       0, false},  // a non-breaking space is no white space here
      {"--5", 0, false},
      {"0.1", 0.1, true},
      {"123456789012345678901234567890", 123456789012345678901234567890.0, true},
      {"1e308", 1e308, true},
      {"1e-320", 1e-320, true},
      {"1e00000000000000000002", 100, true},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so a result one step off the nearest double fails; it does not tell
    // -0 from 0.
    EXPECT_EQ(ReadNumericText(c.text), c.number) << c.text;
    EXPECT_EQ(PassesNumberTest(c.text), c.isNumber) << c.text;
  }
}

TEST(NumericReadingTest, CorrectlyRoundedAndBeyondTheRange) {
  // Halfway and near-halfway decimal texts land on the nearest double.
  EXPECT_EQ(ReadNumericText("9007199254740993"), 9007199254740992.0);
  // 9007199254740993 is a tie between two doubles and goes to the even one, ...992. The tiny
  // fraction breaks the tie upwards, so late digits may not be dropped.
  EXPECT_EQ(ReadNumericText("9007199254740993.0000001"), 9007199254740994.0);
  EXPECT_EQ(ReadNumericText("2.2250738585072011e-308"), 2.2250738585072011e-308);
  EXPECT_EQ(ReadNumericText(".333333333333333"), 0.333333333333333);
  // Beyond the range: the largest double (never infinity), or 0.
  EXPECT_EQ(ReadNumericText("1e999"), DBL_MAX);
  EXPECT_EQ(ReadNumericText("-1e999"), -DBL_MAX);
  // The exponent alone decides here: four leading zeros cannot bring 99999999 back into range.
  EXPECT_EQ(ReadNumericText("0.0001e99999999"), DBL_MAX);
  EXPECT_EQ(ReadNumericText("1e-999"), 0);
  EXPECT_EQ(ReadNumericText("100000e-99999"), 0);
  EXPECT_TRUE(PassesNumberTest("1e999"));
}

TEST(CurrentValueTest, SetCurrentNumberAndText) {
  SetCurrentNumber(0.5);
  EXPECT_EQ(CurrentValue.Text(), ".5");
  // The product is -0.0, and its sign must not reach the text.
  SetCurrentNumber(0.0 * -1);
  EXPECT_EQ(CurrentValue.Text(), "0");

  struct Case {
    const char* text;
    ValueKind kind;
    double number;
  };
  const Case cases[] = {
      {"", KindNumber, 0},   {"0abc", KindNumber, 0},  {"abc", KindText, 0},    {" 0", KindText, 0},
      {" 5", KindNumber, 5}, {"1d2", KindNumber, 100}, {"5abc", KindNumber, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetCurrentText(c.text), c.kind) << c.text;
    EXPECT_EQ(CurrentValue.number, c.number) << c.text;
    EXPECT_EQ(CurrentValue.Text(), c.text);  // the text stays as given
  }

  // The current text itself may be passed, whole or in part.
  (void)SetCurrentText("12 apples");
  // The argument refers to the very string being set, so the setter must not destroy its source
  // before it has used it.
  EXPECT_EQ(SetCurrentText(CurrentValue.Text()), KindNumber);
  EXPECT_EQ(CurrentValue.Text(), "12 apples");
  // Skipping three characters leaves "apples", a view into the middle of the string that is being
  // replaced.
  EXPECT_EQ(SetCurrentText(std::string_view(CurrentValue.Text()).substr(3)), KindText);
  EXPECT_EQ(CurrentValue.Text(), "apples");

  // A long text is kept whole.
  const std::string longText(5000, 'q');
  EXPECT_EQ(SetCurrentText(longText), KindText);
  EXPECT_EQ(CurrentValue.Text(), longText);
}

TEST(RoundHalfAwayTest, HalvesGoAwayFromZero) {
  struct Case {
    double x, rounded;
  };
  // Adding 0.5 and cutting off would fail two of these: 0.49999999999999994 + 0.5 rounds to 1 in a
  // double, and 4503599627370497 + 0.5 rounds to 4503599627370498.
  const Case cases[] = {
      {2.5, 3},
      {2.4999, 2},
      {3.5, 4},
      {-2.5, -3},
      {-2.4999, -2},
      {-0.5, -1},
      {0.49, 0},
      {0, 0},
      {0.5, 1},
      {1.5, 2},
      {-1.5, -2},
      {-0.4, 0},
      {0.49999999999999994, 0},
      {4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300},
      {-7, -7},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
}

}  // namespace
