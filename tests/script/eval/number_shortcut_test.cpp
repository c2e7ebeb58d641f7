// The shortcuts of the number conversions must give exactly what the general
// conversions give: the numeric reading against from_chars on the normalised
// text, the text form against the C library's "%.15g".
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "script/eval/current_value.h"
#include "support/number_reference.h"

namespace {

// The reading the slow way: digits.digits e exponent, correctly rounded by from_chars.
double ReferenceDecimal(const std::string& intDigits, const std::string& fracDigits, long exponent) {
  // An empty integer part becomes 0, and the exponent is written even when it is 0, because
  // chars_format::scientific refuses a text without one. The pieces "", "5" and 0 give 0.5e0.
  std::string normal = intDigits.empty() ? "0" : intDigits;
  if (!fracDigits.empty()) normal += "." + fracDigits;
  normal += "e" + std::to_string(exponent);
  double v = 0;
  const auto res =
      std::from_chars(normal.data(), normal.data() + normal.size(), v, std::chars_format::scientific);
  // On failure from_chars leaves v as it was, so without this check a text out of range would
  // quietly turn into a reference of 0.
  EXPECT_EQ(res.ec, std::errc{}) << normal;
  return v;
}

// Comparing bit patterns separates -0.0 from 0.0, which == calls equal, and catches a difference
// in the last bit. memcpy reads the representation without breaking the aliasing rules.
std::uint64_t Bits(double x) {
  std::uint64_t b = 0;
  static_assert(sizeof b == sizeof x);
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(ShortDecimalTest, EdgesOfTheShortcutAgreeWithTheGeneralReading) {
  struct Case {
    const char* intDigits;
    const char* fracDigits;
    long exponent;
  };
  // Several rows stand on either side of a limit: 10^22 is the largest power of ten a double holds
  // exactly, and 2^53 + 1 is the first whole number it cannot hold. The row with exponent 292
  // comes to 1.7976931348623157e308, the largest finite double.
  const Case cases[] = {
      {"0", "", 0},
      {"", "5", 0},
      {"000000000000000000000000000007", "", 0},  // leading zeros do not count as digits
      {"999999999999999", "", 0},                 // 1e15 - 1
      {"1000000000000000", "", 0},                // 1e15
      {"9007199254740991", "", 0},                // 2^53 - 1
      {"9007199254740992", "", 0},                // 2^53
      {"9007199254740993", "", 0},                // 2^53 + 1: not a double
      {"18446744073709551615", "", 0},            // would wrap a 64-bit counter
      {"123456789012345678901234567890", "", 0},
      {"1", "", 22},
      {"1", "", 23},
      {"1", "", -22},
      {"1", "", -23},
      {"3", "", -22},
      {"0", "1", 0},
      {"0", "3", 0},
      {"1", "1", 0},
      {"2", "675", 0},
      {"", "3333333333333333", 0},
      {"", "1234567890123456789012", 0},  // 22 fraction digits
      {"", "12345678901234567890123", 0},
      {"9", "9999999999999999999", 5},
      {"4503599627370497", "5", 0},  // a tie just above 2^52
      {"1", "00000000000000000000000000000000", 0},
      {"17976931348623157", "", 292},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    double quick = 0;
    const bool taken = ReadShortDecimal(c.intDigits, c.fracDigits, c.exponent, quick);
    if (taken) {
      EXPECT_EQ(Bits(quick), Bits(ReferenceDecimal(c.intDigits, c.fracDigits, c.exponent)))
          << c.intDigits << "." << c.fracDigits << "e" << c.exponent;
    }
    // Whatever the shortcut does, the reading of the whole text is the reference.
    std::string text = c.intDigits;
    if (*c.fracDigits != 0) text += std::string(".") + c.fracDigits;
    text += "e" + std::to_string(c.exponent);
    if (text[0] == 'e') continue;  // no digits at all: not a number text
    EXPECT_EQ(Bits(ReadNumericText(text)), Bits(ReferenceDecimal(c.intDigits, c.fracDigits, c.exponent)))
        << text;
  }
  // The shortcut declines what it cannot do exactly.
  double v = 0;
  // 2^53 + 1 would round to 9007199254740992, and 10^23 has no exact double, so the shortcut has
  // to refuse both. v is not read after a refusal.
  EXPECT_FALSE(ReadShortDecimal("9007199254740993", "", 0, v));
  EXPECT_FALSE(ReadShortDecimal("1", "", 23, v));
  EXPECT_FALSE(ReadShortDecimal("1", "", -23, v));
  EXPECT_FALSE(ReadShortDecimal("1", "", 100000, v));
  // Requires the shortcut to be taken at fifteen nines; one that declined everything would pass
  // all the checks before this.
  EXPECT_TRUE(ReadShortDecimal("999999999999999", "", 0, v));
  EXPECT_EQ(v, 999999999999999.0);
}

TEST(ShortDecimalTest, RandomTextsReadAsTheGeneralReadingDoes) {
  std::mt19937_64 rng(20240611);
  auto digitsOf = [&](std::size_t count, bool leadingZeros) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
      const bool zero = leadingZeros && rng() % 2 == 0;
      s.push_back(static_cast<char>('0' + (zero ? 0 : rng() % 10)));
    }
    return s;
  };
  const char letters[] = {'e', 'E', 'd', 'D'};
  for (int n = 0; n < 20000; ++n) {
    const std::string intDigits = digitsOf(rng() % 20, rng() % 4 == 0);
    const std::string fracDigits = digitsOf(rng() % 24, false);
    const bool point = !fracDigits.empty() || rng() % 2 == 0;
    const bool hasExponent = rng() % 3 == 0;
    // The remainder is cast to long before 30 is taken off, since an unsigned subtraction would
    // wrap. The range is -30 to 30, past 22 on both sides.
    const long exponent = hasExponent ? static_cast<long>(rng() % 61) - 30 : 0;
    if (intDigits.empty() && fracDigits.empty()) continue;
    const int sign = static_cast<int>(rng() % 3);  // none, +, -
    std::string text = std::string(rng() % 3, ' ') + (sign == 1 ? "+" : sign == 2 ? "-" : "") + intDigits;
    if (point) text += "." + fracDigits;
    if (hasExponent) text += letters[rng() % 4] + std::to_string(exponent);
    if (rng() % 4 == 0) text += "x1";  // trailing characters are not read
    double expected = ReferenceDecimal(intDigits, fracDigits, exponent);
    // Negating the finished reference also turns 0 into -0.0, so a text such as -0.0 must read
    // back with its sign bit set.
    if (sign == 2) expected = -expected;
    ASSERT_EQ(Bits(ReadNumericText(text)), Bits(expected)) << "'" << text << "'";
  }
}

TEST(ShortDecimalTest, NegativeZeroAndSignsSurviveTheShortcut) {
  EXPECT_TRUE(std::signbit(ReadNumericText("-0")));
  EXPECT_TRUE(std::signbit(ReadNumericText("-0.000")));
  EXPECT_FALSE(std::signbit(ReadNumericText("+0")));
  EXPECT_EQ(ReadNumericText("-999999999999999"), -999999999999999.0);
  EXPECT_EQ(ReadNumericText("  -12.5d1"), -125.0);
}

TEST(WholeNumberTextTest, IntegersAgreeWithPrintfAroundTheShortcut) {
  // Some entries are not whole but look whole at fifteen significant digits: 0.9999999999999999
  // rounds to 1, and 999999999999998.9 to 999999999999999.
  std::vector<double> values = {1,
                                -1,
                                -0.0,
                                7,
                                10,
                                999999999999999.0,
                                -999999999999999.0,
                                1e15,
                                -1e15,
                                1e15 + 1,
                                999999999999999.5,
                                -999999999999999.5,
                                999999999999998.9,
                                0.9999999999999999,
                                1.0000000000000002,
                                9007199254740992.0,
                                4294967296.0,
                                -2147483648.0,
                                1e14,
                                123456789012345.0};
  std::mt19937_64 rng(7);
  for (int n = 0; n < 20000; ++n) {
    // Whole numbers of every length up to 16 digits, and their neighbours.
    const int digits = 1 + static_cast<int>(rng() % 16);
    // Dividing a draw below 10^16 by 10^(16 - digits) leaves at most that many digits before the
    // point: 1234567890123456 with digits 3 becomes 123.4567890123456, and floor gives 123.
    double v = std::floor(static_cast<double>(rng() % 10000000000000000ull) / std::pow(10.0, 16 - digits));
    if (rng() % 2 == 0) v = -v;
    values.push_back(v);
    // The neighbour of a small whole number is barely off it, as 5.000000000000001 is for 5, while
    // beyond 2^52 in size it is another whole number.
    values.push_back(std::nextafter(v, std::numeric_limits<double>::infinity()));
  }
  std::string text;
  for (double v : values) {
    // One string serves every value, so FormatNumber has to replace what the last call left;
    // appended text would fail the comparison.
    FormatNumber(v, text);
    ASSERT_EQ(text, ReferenceText(v)) << std::hexfloat << v;
  }
}

}  // namespace
