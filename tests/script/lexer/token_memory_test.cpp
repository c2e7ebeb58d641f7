// A run remembers what reading its text gives at each position. What it hands
// over from memory must be what reading the text gives, the plain reading kept
// as the reference: the same tokens, positions and fields, names of forms and
// controls resolved afresh every time, errors at the same moment and place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/events.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/conditionals.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class TokenMemoryRunTest : public BothReadingsTest {};

TEST_P(TokenMemoryRunTest, RunsAsThePlainReadingRunsIt) { ExpectReadingsAlike(GetParam(), false); }

// Loops read the same positions again and again: the second and later passes
// are handed over from memory.
const ScriptCase MemoryCases[] = {
    {"numbers_strings_and_variables_again",
     "Dim i, s As Variant\nFor i = 1 To 3\ns = s & \"ab\" & i & 2.5 & .5\nNext\nMsgBox s",
     "ab12.5.5ab22.5.5ab32.5.5"},
    {"a_rename_is_seen_on_the_next_pass",
     "Dim i As Variant\nFor i = 1 To 2\nMsgBox Text1.Name\nText1.Name = \"Other\"\nNext",
     "Text1|Syntax error in line 3"},
    {"an_error_of_a_later_pass_at_its_place", "Dim i As Variant\nFor i = 1 To 3\nMsgBox 10 / (2 - i)\nNext",
     "10|Division by zero in line 3"},
    {"a_box_inside_an_expression_that_fails_later",
     "Dim i, x As Variant\nFor i = 1 To 2\nx = MsgBox(\"a\" & i) + 10 / (2 - i)\nMsgBox x\nNext",
     "a1|11|a2|Division by zero in line 3"},
    {"names_skipped_first_then_resolved",
     "Dim i As Variant\nFor i = 1 To 2\nIf i = 2 Then\nText1.Text = \"a\" & i\nEnd If\nNext\nMsgBox "
     "Text1.Text & Forms.Count",
     "a23"},
    {"comments_blank_lines_and_colons_in_a_loop",
     "Dim i As Variant\nDo While i < 3 ' top\n\n  ' note\ni = i + 1: MsgBox i ' x\n\nLoop", "1|2|3"},
    {"select_case_and_nested_blocks_again",
     "Dim i As Variant\nFor i = 1 To 4\nSelect Case i\nCase 1, 3\nMsgBox \"odd\"\nCase Is > 3\nIf i Mod 2 = "
     "0 Then MsgBox "
     "\"four\" Else MsgBox \"?\"\nCase Else\nWhile 0\nWend\nMsgBox \"two\"\nEnd Select\nNext",
     "odd|two|odd|four"},
    // Code that is passed over is read all the same: its errors show on the first pass.
    {"a_stray_character_in_code_passed_over",
     "Dim i As Variant\nFor i = 1 To 3\nIf i = 3 Then\nMsgBox i %\nEnd If\nMsgBox i\nNext",
     "Syntax error in line 4"},
    {"an_open_string_in_code_passed_over",
     "Dim i As Variant\nFor i = 1 To 2\nIf i = 2 Then MsgBox \"x\nMsgBox i\nNext",
     "Illegal string in line 5"},
    {"nested_blocks_passed_over_again",
     "Dim i, n As Variant\nFor i = 1 To 6\nIf i Mod 2 = 0 Then\nIf i Mod 3 = 0 Then n = n & \"six\" Else n = "
     "n & "
     "\"even\"\nElseIf i = 3 Then\nn = n & \"three\"\nElse\nIf i > 4 Then\nn = n & \"five\"\nEnd If\nn = n & "
     "\"odd\"\nEnd If\nNext\nMsgBox n",
     "oddeventhreeevenfiveoddsix"},
    {"a_colon_before_end_if",
     "Dim i As Variant\nFor i = 1 To 3\nIf i = 2 Then\nMsgBox i: End If\nMsgBox \"x\" & i\nNext",
     "x1|2|x2|x3"},
    {"empty_blocks_and_single_line_branches_with_colons",
     "Dim i As Variant\nFor i = 1 To 3\nIf i = 1 Then\nEnd If\nIf i = 2 Then MsgBox \"two\": MsgBox \"2\" "
     "Else MsgBox "
     "\"not\" & i: MsgBox \"-\"\nNext",
     "not1|-|two|2|not3|-"},
    // An inner loop ends on every outer pass by passing over its rest.
    {"inner_loops_end_again_and_again",
     "Dim i, j, n As Variant\nFor i = 1 To 3\nj = 0\nWhile j < i\nj = j + 1\nn = n & j\nWend\nFor j = 5 To "
     "1\nn = n & "
     "\"never\"\nNext\nDo\nn = n & \"d\"\nExit Do\nn = n & \"never\": Loop Until 1\nNext\nMsgBox n",
     "1d12d123d"},
    {"case_blocks_passed_over_again",
     "Dim i, n As Variant\nFor i = 1 To 5\nSelect Case i\nCase 1\nn = n & \"a\"\nSelect Case i + 1\nCase 2: "
     "n = n & "
     "\"b\"\nEnd Select\nCase 2, 4\nn = n & \"c\"\nCase 3\nEnd Select\nNext\nMsgBox n",
     "abcc"},
    // End If is two words: found again behind the same End, however it is
    // written, whether the block ran or was passed over the time before.
    {"end_if_written_apart_run_and_passed_over",
     "Dim i, n As Variant\nFor i = 1 To 3\nIf i <> 2 Then\nn = n & i\nEnd \t If ' done\nIf i = 2 Then\nn = n "
     "& "
     "\"x\"\nEnd if: n = n & \"-\"\nNext\nMsgBox n",
     "1-x-3-"},
    {"an_end_with_no_if_behind_it_on_a_later_pass",
     "Dim i As Variant\nFor i = 1 To 3\nIf i = 3 Then\nMsgBox i\nEnd Iffy\nEnd If\nMsgBox \"n\" & i\nNext",
     "n1|n2|3|Syntax error in line 5"},
    {"control_array_index_read_afresh",
     "Dim i, n As Variant\nn = Controls.Count\nFor i = 0 To 2\nMsgBox Controls(i).Name\nNext",
     "Text1|Command1|Command2"},
};
// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not occur twice in MemoryCases.
INSTANTIATE_TEST_SUITE_P(Runs, TokenMemoryRunTest, ::testing::ValuesIn(MemoryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Everything one reading leaves behind.
struct Step {
  // The defaults are what a reading shows when it writes nothing. ReadAt puts the same -1 and 0
  // into EngineState before it reads, so a variable of -1 in a step means that the reading found
  // no variable.
  Token token = 0;
  std::uint16_t pos = 0;
  std::int16_t endKind = 0;
  std::int16_t error = 0;
  std::string name;
  // The number is kept as its bit pattern, so two readings agree only if the doubles are identical
  // to the last bit. Comparing doubles would let 0.0 pass for -0.0.
  std::uint64_t numberBits = 0;
  std::string text;
  std::int16_t variable = -1;
  std::int16_t kind = 0;

  // The defaulted comparison takes in each member, so a field added to Step is compared at once.
  // Describe has to be extended by hand, or a failure in the new field prints two lines that look
  // the same.
  bool operator==(const Step&) const = default;
};

std::string Describe(const Step& s) {
  std::ostringstream out;
  out << "token " << s.token << " pos " << s.pos << " end " << s.endKind << " error " << s.error << " name '"
      << s.name << "' number " << s.numberBits << " text '" << s.text << "' variable " << s.variable
      << " kind " << s.kind;
  return out.str();
}

// Reads single tokens at chosen positions, with or without the memory, and notes what each reading
// leaves in EngineState. Load comes first, then any number of ReadAt calls, then ForgetTokens
// before the text is replaced.
class TokenMemoryReadingTest : public QuilmarkTest {
 protected:
  // The memory, its switch and the variable table are shared by the whole program. The switch is
  // turned back on because the last Load may have turned it off, and the base class cleans up
  // last, after the state set here is gone.
  void TearDown() override {
    ForgetTokens();
    SetTokenMemory(true);
    VariableTable.variants.clear();
    QuilmarkTest::TearDown();
  }

  // EngineState points straight into buffer_, so buffer_ must keep its size until the next Load,
  // though single bytes may be overwritten. The length is cut to 16 bits, which limits a text to
  // 65535 characters. VariableTable is left alone, so a test fills it before or after this call.
  // The switch is set before RememberTokens starts the memory for the new text.
  void Load(const std::string& text, bool remember) {
    buffer_.assign(text.begin(), text.end());
    EngineState.ScriptText = buffer_.empty() ? nullptr : buffer_.data();
    EngineState.ScriptLength = static_cast<std::uint16_t>(buffer_.size());
    EngineState.ReadPos = 0;
    EngineState.PushedToken = 0;
    EngineState.ErrorFlag = 0;
    EngineState.SkipMode = 1;
    EngineState.EndKind = 0;
    SetTokenMemory(remember);
    RememberTokens();
  }

  // Clears the fields a token can fill before reading, so that a value left by an earlier token
  // can't hide one that the memory failed to hand over. EndKind and ErrorFlag are not cleared:
  // EndKind carries on from the reading before, as in a run, and the callers reset ErrorFlag
  // themselves.
  static Step ReadAt(std::uint16_t pos, std::int16_t skip) {
    EngineState.ReadPos = pos;
    EngineState.SkipMode = skip;
    std::memset(EngineState.TokenName, 0, sizeof EngineState.TokenName);
    std::memset(EngineState.TokenText, 0, sizeof EngineState.TokenText);
    EngineState.TokenNumber = 0;
    EngineState.VariableIndex = -1;
    EngineState.VariableKind = 0;
    Step s;
    s.token = NextToken();
    s.pos = EngineState.ReadPos;
    s.endKind = EngineState.EndKind;
    s.error = EngineState.ErrorFlag;
    s.name = EngineState.TokenName;
    std::memcpy(&s.numberBits, &EngineState.TokenNumber, sizeof s.numberBits);
    s.text = EngineState.TokenText;
    s.variable = EngineState.VariableIndex;
    s.kind = EngineState.VariableKind;
    return s;
  }

  // Reads the text along one walk of positions: on from where the last token
  // ended, or back to a position read before, as loops do.
  std::vector<Step> Walk(const std::string& text, bool remember, std::uint32_t seed) {
    Load(text, remember);
    std::mt19937 random(seed);
    std::vector<std::uint16_t> seen = {0};
    std::vector<Step> steps;
    std::uint16_t pos = 0;
    for (int i = 0; i < 300; ++i) {
      // About one reading in four is done with SkipMode 0, where names are resolved, and the rest
      // as in code that is passed over. A position can so be read first in one mode and later in
      // the other, and what was remembered must serve both.
      const auto skip = static_cast<std::int16_t>(random() % 4 == 0 ? 0 : 1);
      // About one step in three goes back to a position noted earlier. The others go on from the
      // end of the last token, so the walk mixes first readings with repeated ones.
      if (random() % 3 == 0) pos = seen[random() % seen.size()];
      const Step s = ReadAt(pos, skip);
      steps.push_back(s);
      // The first error ends a run; later readings start afresh as a new run would not.
      EngineState.ErrorFlag = 0;
      // The step is already stored and will be compared. The walk starts again at 0, since going
      // on from the end would give nothing but more ends of text.
      if (s.token == TokEndOfText) {
        pos = 0;
        continue;
      }
      pos = s.pos;
      seen.push_back(pos);
    }
    ForgetTokens();
    return steps;
  }

  std::vector<char> buffer_;
};

TEST_F(TokenMemoryReadingTest, WalksBackAndForthReadAsThePlainReading) {
  // The ten-letter name is there for the piece ABCDEFGHIJK below, which matches it letter case
  // aside but for one letter more and so must not be taken for the variable.
  VariableTable.variants = {{"x", ""}, {"Total", ""}, {"abcdefghij", ""}};
  // The pieces are joined without separators, so neighbours merge into new tokens: x and 42 become
  // the name x42, < and = become <=, and a lone quote makes a string of everything up to the next
  // quote. Faulty pieces such as % are there so that errors are compared too.
  const char* pieces[] = {"x",
                          "Total",
                          "If",
                          "Then",
                          "abcdefghij",
                          "ABCDEFGHIJK",
                          "q",
                          "Qz_9",
                          "1",
                          "42",
                          "3.25",
                          ".5",
                          "\"a b\"",
                          "\"\"",
                          "\"'\"",
                          "<",
                          "<=",
                          "<>",
                          ">=",
                          "=",
                          "+",
                          "&",
                          "(",
                          ")",
                          ",",
                          ":",
                          " ",
                          "\t",
                          "\n",
                          "\r\n",
                          "' note\n",
                          "'",
                          "%",
                          "\"",
                          ".",
                          "!",
                          "12345678901234567890",
                          "Form1",
                          "Text1"};
  // The fixed seed gives the same texts on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int i = 0; i < 1500; ++i) {
    std::string text;
    const int n = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < n; ++k) text += pieces[pick(random)];
    const std::vector<Step> plain = Walk(text, false, static_cast<std::uint32_t>(i));
    const std::vector<Step> remembered = Walk(text, true, static_cast<std::uint32_t>(i));
    ASSERT_EQ(plain.size(), remembered.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
      // The first differing step ends the test, because the steps after it may have been read at
      // different positions.
      ASSERT_EQ(remembered[k], plain[k])
          << text << "\nstep " << k << "\nremembered: " << Describe(remembered[k])
          << "\nplain:      " << Describe(plain[k]);
    }
  }
}

TEST_F(TokenMemoryReadingTest, TheSwitchDecidesWhetherAnythingIsRemembered) {
  // The text is locked during a run; changing it here shows which reading
  // answers: memory hands over what it read before, the plain reading reads anew.
  for (const bool remember : {true, false}) {
    Load("abc + 12", remember);
    ASSERT_EQ(ReadAt(6, 1).token, TokNumber);
    // Position 6 is the 1 of 12, so the text now has z2 there. Overwriting one byte leaves the
    // buffer where it is, and neither Load nor RememberTokens is told of the change.
    buffer_[6] = 'z';
    const Step again = ReadAt(6, 1);
    EXPECT_EQ(again.token, remember ? TokNumber : TokNewName) << remember;
    ForgetTokens();
  }
  // A new memory starts empty.
  Load("abc + 12", true);
  ASSERT_EQ(ReadAt(6, 1).token, TokNumber);
  buffer_[6] = 'z';
  // Called again without ForgetTokens and on the same buffer, it must still drop the number
  // remembered for position 6, so that z2 is read as a name.
  RememberTokens();
  EXPECT_EQ(ReadAt(6, 1).token, TokNewName);
}

// RunBlock(false) passes over the text up to the word that closes the block, leaves that word in
// PushedToken and the reader just behind it. In the last case the Else and End If belong to the
// inner If, so the pass goes on to the ElseIf at 24 and ends at 30.
TEST_F(TokenMemoryReadingTest, APassedOverBlockEndsAsItEndedTheFirstTime) {
  struct Case {
    const char* text;
    Token closer;
    std::uint16_t end;
    std::int16_t endKind;  // 9: the pass writes none, what was there stays
  };
  const Case cases[] = {
      {"End If\nx", KwEndIf, 6, 9},
      {"x = 1\nEnd If\nx", KwEndIf, 12, 1},
      {"x = 1: Else\n", KwElse, 11, 2},
      {"If 1 Then\nx\nElse\nEnd If\nElseIf 2 Then", KwElseIf, 30, 1},
  };
  for (const Case& c : cases) {
    Load(c.text, true);
    // The first pass has to read the text, the second can be answered from memory. PushedToken is
    // emptied in between, or the second pass would be given the closing word of the first before
    // it read anything.
    for (int pass = 0; pass < 2; ++pass) {
      EngineState.ReadPos = 0;
      EngineState.PushedToken = 0;
      EngineState.EndKind = 9;
      RunBlock(false);
      EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
      EXPECT_EQ(EngineState.PushedToken, c.closer) << c.text << " pass " << pass;
      EXPECT_EQ(EngineState.ReadPos, c.end) << c.text << " pass " << pass;
      EXPECT_EQ(EngineState.EndKind, c.endKind) << c.text << " pass " << pass;
      // Load sets the mode to 1, while the second pass starts with the 0 left by the first. Both
      // must end with skipping switched off.
      EXPECT_EQ(EngineState.SkipMode, 0) << c.text;
    }
    ForgetTokens();
  }
}

TEST_F(TokenMemoryReadingTest, AReadingThatReportsIsNeverRemembered) {
  // The four texts are a stray character, an open string, a number of 46 digits and a name of 45
  // letters, the last two beyond the limit of 41. The list needs one element type, which is why
  // the short texts are spelled out as std::string.
  for (const std::string& text :
       {std::string("%"), std::string("\"open"), "1" + std::string(45, '2'), std::string(45, 'n')}) {
    Load(text, true);
    for (int pass = 0; pass < 2; ++pass) {
      // The boxes are counted for each pass alone. Had the first pass been remembered, the second
      // would hand over a token without showing its box, and the count would be 0.
      ClearRecordedEvents();
      const Step s = ReadAt(0, 1);
      EXPECT_EQ(s.error, 1) << text << " pass " << pass;
      EXPECT_EQ(RecordedEventsNamed("msgbox").size(), 1u) << text << " pass " << pass;
      // A report made while the flag is still set shows no box, so the second pass needs it
      // cleared.
      EngineState.ErrorFlag = 0;
    }
    ForgetTokens();
  }
}

}  // namespace
