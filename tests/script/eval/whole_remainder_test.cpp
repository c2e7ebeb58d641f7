// Mod of whole numbers takes the integer remainder; it must be exactly what
// the general rule gives them, bit for bit: the quotient truncated, the
// fraction multiplied back by the divisor and rounded half away from zero, a
// remainder as large as the divisor counting as nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/state.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// The general rule, written out apart from the evaluator: the truncated
// quotient is a signed 32-bit whole number (false when it is not), and the
// fraction is what remains of the quotient when that integer is taken off.
bool GeneralRemainder(double left, double right, double& out) {
  const double q = left / right;
  const double t = std::trunc(q);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  const auto i = static_cast<std::int32_t>(t);
  const double m = RoundHalfAway((q - i) * right);
  out = std::fabs(m) == std::fabs(right) ? 0 : m;
  return true;
}

class WholeRemainderTest : public QuilmarkTest {
 protected:
  void TearDown() override {
    VariableTable.variants.clear();
    QuilmarkTest::TearDown();
  }
  // a Mod b with both operands in variables, so that negative ones need no
  // unary minus (which would take the whole expression).
  void ExpectGeneralRule(double a, double b) {
    const std::string what = NumberToText(a) + " Mod " + NumberToText(b);
    VariableTable.variants = {{"a", NumberToText(a)}, {"b", NumberToText(b)}};
    const double left = VariableTable.variants[0].Reading();
    const double right = VariableTable.variants[1].Reading();
    text_ = "a Mod b";
    PointReaderAt(text_, true);
    double expected = 0;
    if (!GeneralRemainder(left, right, expected)) {
      EXPECT_EQ(EvaluateExpression(), KindFailed) << what;
      return;
    }
    ASSERT_EQ(EvaluateExpression(), KindNumber) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(CurrentValue.number), std::bit_cast<std::uint64_t>(expected))
        << what << " gave " << CurrentValue.number;
  }
  std::string text_;
};

TEST_F(WholeRemainderTest, EdgesOfSignAndSize) {
  const double big = 2147483647;
  const double values[] = {1, 2, 3, 7, 10, 99, 65536, 1e9, big - 1, big, big + 1, 4294967296.0, 1e15};
  for (const double a : values) {
    for (const double b : values) {
      for (const double sa : {1.0, -1.0}) {
        for (const double sb : {1.0, -1.0}) ExpectGeneralRule(sa * a, sb * b);
      }
    }
    // Zero as the left operand, and remainders of zero, keep the general
    // rule's sign of zero.
    ExpectGeneralRule(0, a);
    ExpectGeneralRule(0, -a);
    ExpectGeneralRule(a * 3, -3);
    ExpectGeneralRule(-a * 3, 3);
  }
  // Not whole: the general rule alone.
  ExpectGeneralRule(5.5, 2);
  ExpectGeneralRule(-7.25, 0.5);
}

TEST_F(WholeRemainderTest, RandomWholeOperands) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    const int bits = static_cast<int>(random() % 33);
    const auto range = static_cast<std::int64_t>(1) << bits;
    const auto pick = [&] {
      return static_cast<double>(static_cast<std::int64_t>(random() % (2 * range + 1)) - range);
    };
    double b = pick();
    if (b == 0) b = 1;
    ExpectGeneralRule(pick(), b);
  }
}

}  // namespace
