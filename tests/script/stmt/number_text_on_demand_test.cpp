// A number stored into a Variant variable is kept as the number and its text
// form is written out only when somebody reads the text. The text read back
// must be exactly the number's text form, whatever was read first, and a
// later store of a text must leave nothing of the number behind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "script/eval/current_value.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class NumberTextOnDemandTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    VariableTable.variants.clear();
    VariableTable.variants.emplace_back("a");
  }
  void TearDown() override {
    VariableTable.variants.clear();
    QuilmarkTest::TearDown();
  }
  static VariantVariable& A() { return VariableTable.variants[0]; }
};

const double Numbers[] = {0.0,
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
                          1e16,
                          1e300,
                          -1e-300,
                          5e-324,
                          std::numeric_limits<double>::max(),
                          0.5e-5,
                          123456.789,
                          1e-5,
                          -4503599627370496.5,
                          0.5,
                          -2.75,
                          1234.0625,
                          0.0001220703125,
                          0.00006103515625,
                          999999999999999.5,
                          99999999999999.5,
                          0.1 + 0.4};

// What is read first before the text, in each order a run may read it.
enum class First { Text, Reading, Kind, Copy, ReadIntoValue };

TEST_F(NumberTextOnDemandTest, TheTextIsTheNumbersTextFormWhateverIsReadFirst) {
  for (const First first : {First::Text, First::Reading, First::Kind, First::Copy, First::ReadIntoValue}) {
    for (const double x : Numbers) {
      const std::string what = std::to_string(static_cast<int>(first)) + " " + std::to_string(x);
      SetCurrentNumber(x);
      StoreVariantText(0);
      const std::string expected = NumberToText(x);
      std::string text;
      switch (first) {
        case First::Text: text = std::string(A().Text()); break;
        case First::Reading: {
          const double reading = A().Reading();
          text = std::string(A().Text());
          EXPECT_EQ(std::bit_cast<std::uint64_t>(reading),
                    std::bit_cast<std::uint64_t>(ReadNumericText(expected)))
              << what;
          break;
        }
        case First::Kind:
          EXPECT_EQ(A().ReadingKind(), PassesNumberTest(expected) ? KindNumber : KindText) << what;
          text = std::string(A().Text());
          break;
        case First::Copy: {
          // The variable moves (its list grows) before its text is written.
          const VariantVariable copy = A();
          text = std::string(copy.Text());
          EXPECT_EQ(A().Text(), expected) << what;
          break;
        }
        case First::ReadIntoValue:
          (void)ReadVariantVariable(0);
          text = CurrentValue.Text();
          break;
      }
      EXPECT_EQ(text, expected) << what;
      EXPECT_TRUE(A().TextIsNumberForm()) << what;
    }
  }
}

// A number whose text form is said to be exact reads back as itself, so its
// reading is known without writing the text: the claim is checked against
// the text form and its reading, for chosen numbers and for many binary
// fractions around the limits (15 digits, the exponent form below 1e-4).
TEST(TextFormIsExact, OnlyForNumbersWhoseTextReadsBackAsThemselves) {
  struct Case {
    double x;
    bool exact;
  };
  const Case chosen[] = {{0.5, true},
                         {2.75, true},
                         {1234.0625, true},
                         {0.0001220703125, true},
                         {0.00006103515625, false},  // written 6.103515625e-005
                         {0.1, false},
                         {1.0 / 3, false},
                         {99999999999999.5, true},
                         {999999999999999.5, false},  // 16 digits
                         {1e15, false},
                         {std::numeric_limits<double>::infinity(), false},
                         {std::numeric_limits<double>::quiet_NaN(), false}};
  for (const Case& c : chosen) EXPECT_EQ(TextFormIsExact(c.x), c.exact) << c.x;
  std::mt19937_64 random(29);
  for (int i = 0; i < 200000; ++i) {
    const int k = static_cast<int>(random() % 24);
    const double whole = static_cast<double>(random() % (std::uint64_t{1} << (random() % 54)));
    const double x = std::ldexp(whole, -k);
    if (x == 0 || x != std::floor(x)) {
      if (!TextFormIsExact(x)) continue;
      const std::string text = NumberToText(x);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(ReadNumericText(text)), std::bit_cast<std::uint64_t>(x)) << text;
      ASSERT_EQ(text.find('e'), std::string::npos) << text;
    }
  }
}

TEST_F(NumberTextOnDemandTest, ATextStoredAfterANumberReplacesIt) {
  const std::string texts[] = {"", "abc", "12 apples", "007", std::string(100, 'z')};
  for (const std::string& expected : texts) {
    SetCurrentNumber(42.5);
    StoreVariantText(0);
    (void)SetCurrentText(expected);
    StoreVariantText(0);
    EXPECT_EQ(A().Text(), expected);
    EXPECT_FALSE(A().TextIsNumberForm());
    // And a number after the text is its own text form again.
    SetCurrentNumber(-7);
    StoreVariantText(0);
    EXPECT_EQ(A().Text(), "-7");
  }
}

// Whole runs: the functions that look at a variable's text see the text form.
TEST_F(NumberTextOnDemandTest, FunctionsOfTheTextSeeTheTextForm) {
  struct Case {
    const char* script;
    const char* shown;
  };
  const Case cases[] = {
      {"Dim x As Variant\nx = 1 / 3\nMsgBox Len(x)\n", "16"},
      {"Dim x As Variant\nx = 10 ^ 20\nMsgBox x\n", "1e+020"},
      {"Dim x As Variant\nx = 5 - 5\nMsgBox IsNumeric(x) & x\n", "-10"},
      {"Dim x As Variant\nx = 0.5\nMsgBox Left(x, 2) & \"|\" & Mid(x, 1, 1)\n", ".5|."},
      {"Dim x, y As Variant\nx = 123\ny = x & x\nMsgBox y + 1\n", "123124"},
      {"Dim x As Variant\nFor x = 1 To 3\nNext\nMsgBox x & Len(x)\n", "41"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> shown = RunScript(c.script).messages;
    ASSERT_EQ(shown.size(), 1u) << c.script;
    EXPECT_EQ(shown[0], c.shown) << c.script;
  }
}

}  // namespace

namespace {

// The current value may read its text from the variable it was read from,
// and a long text stored is handed over to the variable: in any order of
// reads, stores and new values, every text read is the one copied eagerly.
TEST_F(NumberTextOnDemandTest, TextsReadFromVariablesAreTheTextsTheyHeld) {
  VariableTable.variants.emplace_back("b");
  VariableTable.variants.emplace_back("c");
  std::mt19937_64 random(5);
  std::vector<std::string> model(3);
  std::string current;
  const auto someText = [&] {
    const std::size_t length = random() % 3 == 0 ? 33 + random() % 80 : random() % 12;
    std::string t;
    for (std::size_t i = 0; i < length; ++i) t.push_back(static_cast<char>('a' + random() % 26));
    if (random() % 4 == 0 && !t.empty()) t[0] = '7';
    return t;
  };
  for (int step = 0; step < 30000; ++step) {
    const auto k = static_cast<int>(random() % 3);
    const std::string what = "step " + std::to_string(step);
    switch (random() % 7) {
      case 0:
      case 1:
        (void)ReadVariantVariable(k);
        current = model[static_cast<std::size_t>(k)];
        break;
      case 2:
      case 3:
        StoreVariantText(k);
        model[static_cast<std::size_t>(k)] = current;
        break;
      case 4:
        current = someText();
        (void)SetCurrentText(current);
        break;
      case 5:
        SetCurrentNumber(static_cast<double>(random() % 1000) / 8);
        current = NumberToText(CurrentValue.number);
        break;
      default:
        // Looking at the text, or only at its length, as Len does.
        if (random() & 1) {
          EXPECT_EQ(CurrentValue.Text(), current) << what;
        } else {
          EXPECT_EQ(CurrentValue.TextLength(), current.size()) << what;
        }
        break;
    }
    if (random() % 5 == 0) {
      const auto j = static_cast<std::size_t>(random() % 3);
      EXPECT_EQ(VariableTable.variants[j].Text(), model[j]) << what;
    }
  }
  // The end of a run frees the variables; the current value keeps its text.
  (void)ReadVariantVariable(1);
  current = model[1];
  ReleaseVariables();
  EXPECT_EQ(CurrentValue.Text(), current);
}

}  // namespace
