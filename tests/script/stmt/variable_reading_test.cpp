// A Variant variable remembers the reading of its text beside it, and a number
// result writes its text only when somebody reads it. Neither may ever show: a
// variable must read back exactly as its text read through SetCurrentText
// does, whatever was stored into it and in whatever order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "script/eval/current_value.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

struct Reading {
  ValueKind kind;
  std::uint64_t bits;
  std::string text;
};

Reading FromCurrentValue(ValueKind kind) {
  Reading r{kind, 0, CurrentValue.Text()};
  std::memcpy(&r.bits, &CurrentValue.number, sizeof r.bits);
  return r;
}

// What reading the variable's text as a value gives.
Reading ThroughItsText(int index) {
  const std::string text(VariableTable.variants[static_cast<std::size_t>(index)].Text());
  return FromCurrentValue(SetCurrentText(text));
}

Reading ThroughTheVariable(int index) { return FromCurrentValue(ReadVariantVariable(index)); }

void ExpectSame(const Reading& a, const Reading& b, const std::string& what) {
  EXPECT_EQ(a.kind, b.kind) << what;
  EXPECT_EQ(a.bits, b.bits) << what;
  EXPECT_EQ(a.text, b.text) << what;
}

class VariableReadingTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    VariableTable.variants.clear();
    VariableTable.variants.emplace_back("a");
    VariableTable.variants.emplace_back("b");
  }
  void TearDown() override {
    VariableTable.variants.clear();
    QuilmarkTest::TearDown();
  }
};

TEST_F(VariableReadingTest, NumbersStoredReadBackThroughTheirText) {
  const double numbers[] = {0.0,
                            -0.0,
                            1,
                            -1,
                            2.5,
                            1.0 / 3,
                            -2.0 / 3,
                            0.1 + 0.2,
                            999999999999999,
                            1e15,
                            -1e15,
                            123456789012345678.0,
                            1e300,
                            -1e-300,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            4503599627370496.5,
                            0.5e-5};
  for (const double x : numbers) {
    // Straight from a number result, its text not written out yet.
    SetCurrentNumber(x);
    StoreVariantText(0);
    ExpectSame(ThroughTheVariable(0), ThroughItsText(0), "pending " + std::to_string(x));
    // A second read, and a copy into another variable, give the same again.
    ExpectSame(ThroughTheVariable(0), ThroughItsText(0), "again " + std::to_string(x));
    (void)ReadVariantVariable(0);
    StoreVariantText(1);
    ExpectSame(ThroughTheVariable(1), ThroughItsText(1), "copied " + std::to_string(x));
    // With the text written out before the store.
    SetCurrentNumber(x);
    (void)CurrentValue.Text();
    StoreVariantText(0);
    ExpectSame(ThroughTheVariable(0), ThroughItsText(0), "written " + std::to_string(x));
  }
}

TEST_F(VariableReadingTest, TextsStoredReadBackAsTheirText) {
  for (const char* text : {"", "0", "-0", "007", "abc", " 12", "12 apples", "1e3", "1d-2", "-.5", ".", "-",
                           "+3", "1.7976931348623157e309", "0.000", "\t7"}) {
    (void)SetCurrentText(text);
    StoreVariantText(0);
    ExpectSame(ThroughTheVariable(0), ThroughItsText(0), text);
    EXPECT_EQ(VariableTable.variants[0].Text(), text);
  }
  // A long text lives elsewhere but reads the same.
  const std::string longText(150, '7');
  (void)SetCurrentText(longText);
  StoreVariantText(0);
  ExpectSame(ThroughTheVariable(0), ThroughItsText(0), "long");
}

TEST_F(VariableReadingTest, ANumberAfterATextDoesNotKeepTheTextsKind) {
  // The current value held a text; a number replaced it and was written out
  // as text before the store: the variable holds a number.
  (void)SetCurrentText("abc");
  SetCurrentNumber(5);
  EXPECT_EQ(CurrentValue.Text(), "5");
  StoreVariantText(0);
  EXPECT_EQ(ReadVariantVariable(0), KindNumber);
  EXPECT_EQ(CurrentValue.number, 5);
  ExpectSame(ThroughTheVariable(0), ThroughItsText(0), "5 after abc");
}

TEST_F(VariableReadingTest, RandomStoresAndReadsAgree) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> what(0, 5);
  for (int i = 0; i < 20000; ++i) {
    const int target = static_cast<int>(random() & 1);
    switch (what(random)) {
      case 0:
        SetCurrentNumber(
            static_cast<double>(static_cast<std::int64_t>(random() % 2000000000001ULL) - 1000000000000LL));
        break;
      case 1: SetCurrentNumber(static_cast<double>(random() % 1000000) / 1000.0); break;
      case 2: {
        double x = 0;
        const std::uint64_t bits = random();
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) x = 1.5;
        SetCurrentNumber(x);
        break;
      }
      case 3: (void)SetCurrentText(std::to_string(random() % 1000) + (random() & 1 ? "" : "x")); break;
      case 4: (void)ReadVariantVariable(1 - target); break;
      default:
        SetCurrentNumber(static_cast<double>(random() % 100));
        (void)CurrentValue.Text();
        break;
    }
    StoreVariantText(target);
    ExpectSame(ThroughTheVariable(target), ThroughItsText(target), "store " + std::to_string(i));
  }
}

// Whole runs with values that pass through variables many times over are in
// tests/scripts/variable_reading/.

}  // namespace
