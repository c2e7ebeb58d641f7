// What the text alone tells of a name, which a run may remember: keyword
// first, then the first Variant variable of that name, else nothing (such a
// name is resolved afresh on every reading).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/eval/names.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"

namespace {

class NamesTest : public QuilmarkTest {
 protected:
  void TearDown() override {
    VariableTable.variants.clear();
    VariableTable.controls.clear();
    QuilmarkTest::TearDown();
  }
};

TEST_F(NamesTest, KeywordsBeforeVariablesBeforeAnythingElse) {
  VariableTable.variants = {{"Text", ""}, {"total", ""}, {"TOTAL", ""}, {"abcdefghij", ""}};
  VariableTable.controls = {{"c", 0}};
  struct Case {
    const char* name;
    Token meaning;
    std::int16_t variable;  // for TokVariable
  };
  const Case cases[] = {
      {"text", KwText, 0},
      {"TeXt", KwText, 0},
      {"Total", TokVariable, 1},
      {"abcdefghij", TokVariable, 3},
      {"ABCDEFGHIJ", TokVariable, 3},
      {"abcdefghik", 0, 0},
      {"abcdefgh", 0, 0},
      {"c", 0, 0},
      {"Form1", 0, 0},
      {"isselected", KwIsSelected, 0},
      {"isselecte", 0, 0},
      {"To", KwTo, 0},
  };
  for (const Case& c : cases) {
    const std::size_t length = std::strlen(c.name);
    std::int16_t variable = -1;
    EXPECT_EQ(FixedNameMeaning(c.name, length, FoldedNameKey(c.name, length), variable), c.meaning) << c.name;
    EXPECT_EQ(variable, c.meaning == TokVariable ? c.variable : -1) << c.name;
    EXPECT_EQ(FindKeyword(c.name, length, FoldedNameKey(c.name, length)),
              c.meaning == TokVariable ? 0 : c.meaning)
        << c.name;
  }
}

TEST_F(NamesTest, AVariantVariableTakesTheNameAsWritten) {
  // The name is not terminated where it stands: only its characters count.
  const char text[] = "ToTaL=1";
  EXPECT_EQ(TakeVariantVariable(text, 5, 7), TokVariable);
  EXPECT_STREQ(EngineState.TokenName, "ToTaL");
  EXPECT_EQ(EngineState.VariableIndex, 7);
  EXPECT_EQ(EngineState.VariableKind, 1);
}

TEST_F(NamesTest, OtherNamesArePassedOverInSkippedCode) {
  EngineState.SkipMode = 1;
  std::strcpy(EngineState.TokenName, "before");
  EXPECT_EQ(ClassifyOtherName("Form1", 5, false), TokNewName);
  // Skipped code never uses the name: it is not copied.
  EXPECT_STREQ(EngineState.TokenName, "before");
}

}  // namespace
