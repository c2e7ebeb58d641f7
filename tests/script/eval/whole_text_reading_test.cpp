// The shortcut for texts that hold a whole number must read exactly what the
// general reading makes of the same text behind a blank (which it passes over
// and the shortcut does not take).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "script/eval/current_value.h"

namespace {

std::uint64_t BitsOf(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(WholeTextReadingTest, EveryCharacterBesideDigitsReadsAsTheGeneralWay) {
  for (int code = 1; code < 256; ++code) {
    const std::string c(1, static_cast<char>(code));
    for (const std::string& text : {"12" + c, c + "12", "-" + c + "1", "1" + c + "2", c, "-" + c,
                                    "99999999999999" + c, "-99999999999999" + c}) {
      EXPECT_EQ(BitsOf(ReadNumericText(text)), BitsOf(ReadNumericText(" " + text)))
          << code << " '" << text << "'";
    }
  }
}

TEST(WholeTextReadingTest, RandomDigitRunsAroundFifteenDigits) {
  std::mt19937 rng(13);
  const char extras[] = "0123456789/:-+. e";
  for (int n = 0; n < 20000; ++n) {
    std::string text = rng() % 3 == 0 ? "-" : "";
    const std::size_t count = 1 + rng() % 17;
    for (std::size_t i = 0; i < count; ++i) {
      text.push_back(rng() % 8 == 0 ? extras[rng() % (sizeof extras - 1)]
                                    : static_cast<char>('0' + rng() % 10));
    }
    ASSERT_EQ(BitsOf(ReadNumericText(text)), BitsOf(ReadNumericText(" " + text))) << "'" << text << "'";
  }
}

}  // namespace
