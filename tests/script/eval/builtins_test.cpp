// The built-in functions, MsgBox and InputBox, driven through the evaluator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "resources/resources.h"
#include "script/eval/builtin_args.h"
#include "script/eval/builtins.h"
#include "script/eval/compare.h"
#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// The outcome of one evaluation, copied out of the shared engine state so that it stays valid when
// another script is read. Eval fills it. After a failure, number and text hold whatever the
// evaluator left in CurrentValue, so the failure tests look at kind and error and leave those two
// alone.
struct Evaluated {
  ValueKind kind = KindFailed;
  double number = 0;
  std::string text;
  Token next = 0;     // the token after the expression (when it did not fail)
  std::string error;  // the first error reported, without its line
};

// The script text must outlive the evaluation: the reader works on it in place.
std::string ScriptBuffer;

// Copies the text into ScriptBuffer, so a caller may pass a temporary such as "Len(" + joined +
// ")". The previous script is overwritten, so nothing may go on reading from it.
void StartReading(std::string_view text) {
  ScriptBuffer.assign(text);
  // Must follow the assign, which can move the buffer's storage and leave the reader on the old
  // address.
  PointReaderAt(ScriptBuffer, false);
}

// An error box reads "<message> in line <n>"; gives the message, or false for any other box.
bool ErrorMessageOf(const std::string& text, std::string& message) {
  const std::string frame = " in line ";
  // Searches from the end, so a message that contains " in line " itself is still split at its
  // last occurrence.
  const std::size_t at = text.rfind(frame);
  if (at == std::string::npos) return false;
  const std::string line = text.substr(at + frame.size());
  // What follows the frame must be digits and nothing else. A script text like "Stop in line two"
  // therefore counts as an ordinary box, and message is left untouched.
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) return false;
  message = text.substr(0, at);
  return true;
}

// The first error shown, without its line.
std::string FirstError() {
  std::string message;
  // Walks the events in recorded order, so with several errors the earliest one wins.
  for (const Event& e : RecordedEventsNamed("msgbox"))
    if (ErrorMessageOf(e.Text("text"), message)) return message;
  // Empty means that no error box was recorded; the success tables compare against exactly that.
  return {};
}

// Boxes shown by the script itself (errors left out).
std::vector<Event> ScriptBoxes() {
  // The reverse selection of FirstError. A test script must not show a text ending in " in line "
  // and a number, because that box would be taken for an error and dropped here.
  std::vector<Event> boxes;
  std::string message;
  for (const Event& e : RecordedEventsNamed("msgbox"))
    if (!ErrorMessageOf(e.Text("text"), message)) boxes.push_back(e);
  return boxes;
}

// A clean slate for each case of a table. The editor handles are cleared too:
// after the platform reset a stale handle could name some new window.
void ResetCase() {
  ResetEverything();
  EditorWindow = 0;
  EditControl = 0;
  // Comes last, so that after a reset the InputBox cases and the layout test find the template
  // registered.
  RegisterInputBoxDialogResource();
}

// Runs one expression through the reader and the evaluator and gathers what the tests compare. It
// resets nothing: answers must be queued and variables declared before the call, and a box
// recorded earlier in the same case still counts for FirstError.
Evaluated Eval(std::string_view expression) {
  StartReading(expression);
  Evaluated r;
  r.kind = EvaluateExpression();
  // CurrentValue is shared, so it is copied before another token is read.
  r.number = CurrentValue.number;
  r.text = CurrentValue.Text();
  // The token is fetched after success alone; after a failure next stays 0.
  if (r.kind != KindFailed) r.next = NextToken();
  // Looked up last, so an error raised while reading the following token shows up here too.
  r.error = FirstError();
  return r;
}

// Starts and ends each test with ResetCase, because the variables, the events and the reader are
// global. Tests that loop over a table call ResetCase again for their rows, except the selection
// test, which has to keep its form open.
class BuiltinsTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    ResetCase();
  }
  // Undoes SetUp in reverse order: the own reset runs first, then the base class.
  void TearDown() override {
    ResetCase();
    QuilmarkTest::TearDown();
  }
  // Appends without looking for a duplicate name. The table tests call it after ResetCase, so the
  // entry belongs to the current row.
  void DeclareVariant(std::string name, std::string text) {
    VariableTable.variants.push_back({std::move(name), std::move(text)});
  }
  // A ref of 0 declares a control variable that holds no control.
  void DeclareControl(std::string name, ControlRef ref) {
    VariableTable.controls.push_back({std::move(name), ref});
  }
};

// ---------------------------------------------------------------------------
// Numeric results.

struct NumberCase {
  const char* expression;
  // Compared exactly, without tolerance, so a row needs a result that a double holds exactly, such
  // as 0.5.
  double number;
  const char* text;  // the text form the result must carry
};

// Int goes down (-2.5 gives -3), Fix goes towards zero (-2), and Round takes halves away from zero
// (0.5 gives 1, -2.5 gives -3). RGB truncates each part, keeps its low 8 bits and packs red
// lowest: 300 becomes 44, -1 becomes 255, and blue 255 gives 255 * 65536 = 16711680. Len measures
// the text form of a number, which has no zero before the point: 0.5 is ".5" with 2 characters,
// -0.5 is "-.5" with 3.
const NumberCase NumberCases[] = {
    {"Int(2.7)", 2, "2"},
    {"Int(-2.7)", -3, "-3"},
    {"Int(-2.5)", -3, "-3"},
    {"Int(\"2.7\")", 2, "2"},
    {"Fix(-2.5)", -2, "-2"},
    {"Fix(-2.7)", -2, "-2"},
    {"Fix(2.7)", 2, "2"},
    {"Round(-2.5)", -3, "-3"},
    {"Round(2.5)", 3, "3"},
    {"Round(2.4)", 2, "2"},
    {"Round(0.5)", 1, "1"},
    {"Round(-0.5)", -1, "-1"},
    {"Round(1.5)", 2, "2"},
    {"Abs(-3)", 3, "3"},
    {"Abs(-0.5)", 0.5, ".5"},
    {"Sgn(-0.1)", -1, "-1"},
    {"Sgn(0)", 0, "0"},
    {"Sgn(7)", 1, "1"},
    {"RGB(255, 0, 0)", 255, "255"},
    {"RGB(0, 0, 255)", 65536.0 * 255, "16711680"},
    {"RGB(0, 1, 0)", 256, "256"},
    {"RGB(256, 0, 0)", 0, "0"},
    {"RGB(-1, 0, 0)", 255, "255"},
    {"RGB(300, 0, 0)", 44, "44"},
    {"RGB(1.9, 0, 0)", 1, "1"},
    {"RGB(-1, -1, -1)", 16777215, "16777215"},
    {"RGB(\"1e300\", 0, 0)", 0, "0"},
    {"RGB(0, -\"1e300\", 0)", 0, "0"},
    {"RGB(\"2\", 0, 0)", 2, "2"},
    {"Len(\"\")", 0, "0"},
    {"Len(\"Hello\")", 5, "5"},
    {"Len(1/3)", 16, "16"},
    {"Len(-0.5)", 3, "3"},
    {"Len(0.5)", 2, "2"},
    {"Len(\"abc\") + 1", 4, "4"},
    {"Len(Mid(\"Hello\", 2, 3))", 3, "3"},
};

// Checks number and text separately, since CurrentValue carries both and a function could set one
// and leave the other stale.
TEST_F(BuiltinsTest, NumericResults) {
  for (const NumberCase& c : NumberCases) {
    SCOPED_TRACE(c.expression);
    // Without this, FirstError would report the error box of an earlier row for the rows after it.
    ResetCase();
    const Evaluated r = Eval(c.expression);
    EXPECT_EQ(r.kind, KindNumber) << r.error;
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.error, "");
  }
}

// ---------------------------------------------------------------------------
// Text results: kind KindText with the number 0, even when they look like numbers.

struct TextCase {
  const char* expression;
  const char* text;
};

// Positions count from 1 and fractions are dropped: 1.9 starts at character 1, and -0.5 becomes a
// count of 0. A count beyond the end gives what is there, so Mid("Hello", 4, 10) is "lo"; 32767 is
// the highest count accepted. Numbers are cut in their text form, which is why Left(0.5, 1) is the
// point. The trimming functions remove tabs as well as blanks and leave inner blanks alone.
const TextCase TextCases[] = {
    {"Mid(\"Hello\", 2, 3)", "ell"},
    {"Mid(\"Hello\", 4, 10)", "lo"},
    {"Mid(\"Hello\", 2, 0)", ""},
    {"Mid(\"Hello\", 1.9, 2)", "He"},
    {"Mid(\"Hello\", 5, 1)", "o"},
    {"Mid(\"Hello\", 1, 32767)", "Hello"},
    {"Left(\"Hello\", 2)", "He"},
    {"Right(\"Hello\", 2)", "lo"},
    {"Left(\"Hello\", 9)", "Hello"},
    {"Right(\"Hello\", 9)", "Hello"},
    {"Left(\"Hello\", 0)", ""},
    {"Right(\"Hello\", 0)", ""},
    {"Left(\"Hello\", 2.9)", "He"},
    {"Left(\"Hello\", -0.5)", ""},
    {"Left(12345, 2)", "12"},
    {"Left(0.5, 1)", "."},
    {"Right(\"123\", 2)", "23"},
    {"Left(\"\", 3)", ""},
    {"Trim(\"  a b  \")", "a b"},
    {"LTrim(\"  a b  \")", "a b  "},
    {"RTrim(\"  a b  \")", "  a b"},
    {"RTrim(\"   \")", ""},
    {"Trim(\"   \")", ""},
    {"LTrim(\"   \")", ""},
    {"Trim(\"\t x\t\")", "x"},
    {"Trim(\"\")", ""},
    {"Trim(42)", "42"},
};

TEST_F(BuiltinsTest, TextResults) {
  for (const TextCase& c : TextCases) {
    SCOPED_TRACE(c.expression);
    ResetCase();
    const Evaluated r = Eval(c.expression);
    EXPECT_EQ(r.kind, KindText) << r.error;
    EXPECT_EQ(r.text, c.text);
    // Holds for digits too: Right("123", 2) is the text "23" with number 0, not the number 23.
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(r.error, "");
  }
}

TEST_F(BuiltinsTest, TextResultStopsAtPlus) {
  // The result of Left is a text, so "+" is left for the caller.
  const Evaluated r = Eval("Left(\"123\", 2) + 1");
  EXPECT_EQ(r.kind, KindText);
  EXPECT_EQ(r.text, "12");
  EXPECT_EQ(r.number, 0);
  // The evaluation succeeds and the operator is still unread. With a numeric result it goes on
  // instead: Len("abc") + 1 gives 4.
  EXPECT_EQ(r.next, TokPlus);
}

// The token after the call is the comma, so ")" has been taken by the function itself. Nested
// calls such as Len(Mid("Hello", 2, 3)) depend on this, as the outer function then looks for its
// own ")".
TEST_F(BuiltinsTest, FunctionConsumesItsClosingParenthesis) {
  const Evaluated r = Eval("Int(2.5), 7");
  EXPECT_EQ(r.kind, KindNumber);
  EXPECT_EQ(r.next, TokComma);
}

// ---------------------------------------------------------------------------
// Messages.

struct ErrorCase {
  const char* expression;
  // The whole message without its line, since FirstError strips the " in line <n>" part.
  const char* message;
};

// These three messages name the first punctuation mark that was expected and not found, whichever
// function was called.
constexpr const char* OpenMissing = "\"(\" missing in function call";
constexpr const char* CommaMissing = "\",\" missing in function call";
constexpr const char* CloseMissing = "\")\" missing in function call";
// Reported for arguments that are well formed but unusable: a text that is no number, or a value
// out of range.
constexpr const char* Illegal = "Illegal function argument";

// One argument too many is reported as a missing ")", because after the last permitted argument
// only that can follow; one too few is a missing ",". Mid needs a start from 1 to the length, so 6
// fails on "Hello" and 1 fails on an empty text. Counts must lie between 0 and 32767 after
// truncation. An argument of MsgBox may be left out between two commas, but a comma directly
// before ")" is an illegal expression.
const ErrorCase ErrorCases[] = {
    {"Int 1", OpenMissing},
    {"Len \"a\"", OpenMissing},
    {"RGB 1, 2, 3", OpenMissing},
    {"IsNumeric x", OpenMissing},
    {"IsSelected 1", OpenMissing},
    {"MsgBox \"x\"", OpenMissing},
    {"InputBox \"a\"", OpenMissing},
    {"Int(1, 2)", CloseMissing},
    {"Abs(1", CloseMissing},
    {"Len(\"a\", 1)", CloseMissing},
    {"Mid(\"Hello\", 2, 3, 4)", CloseMissing},
    {"Left(\"Hello\", 2", CloseMissing},
    {"RGB(1, 2, 3, 4)", CloseMissing},
    {"MsgBox(\"x\"", CloseMissing},
    {"MsgBox(\"x\", 1, \"t\", 4)", CloseMissing},
    {"InputBox(\"a\"", CloseMissing},
    {"InputBox(\"a\", \"t\", \"d\", 3)", CloseMissing},
    {"IsNumeric(x + 1)", CloseMissing},
    {"IsNumeric(x", CloseMissing},
    {"Mid(\"Hello\", 2)", CommaMissing},
    {"Mid(\"Hello\" 2, 3)", CommaMissing},
    {"Left(\"Hello\")", CommaMissing},
    {"Right(\"Hello\" 1)", CommaMissing},
    {"RGB(1, 2)", CommaMissing},
    {"RGB(1)", CommaMissing},
    {"Int(\"abc\")", Illegal},
    {"Sgn(\"x\")", Illegal},
    {"RGB(0, \"g\", 0)", Illegal},
    {"Mid(\"Hello\", 6, 1)", Illegal},
    {"Mid(\"\", 1, 1)", Illegal},
    {"Mid(\"Hello\", 0, 1)", Illegal},
    {"Mid(\"Hello\", -1, 1)", Illegal},
    {"Mid(\"Hello\", 70000, 1)", Illegal},
    {"Mid(\"Hello\", 1, -1)", Illegal},
    {"Mid(\"Hello\", 1, 40000)", Illegal},
    {"Mid(\"Hello\", \"a\", 1)", Illegal},
    {"Left(\"Hello\", -1)", Illegal},
    {"Right(\"Hello\", -1)", Illegal},
    {"Left(\"Hello\", 32768)", Illegal},
    {"Right(\"Hello\", -32769)", Illegal},
    {"Left(\"Hello\", \"1e300\")", Illegal},
    {"Mid(\"Hello\", -\"1e300\", 1)", Illegal},
    {"Right(\"Hello\", \"b\")", Illegal},
    {"MsgBox(\"x\", \"abc\")", Illegal},
    {"IsNumeric(\"5\")", "Expected: Variant variable"},
    {"IsNumeric(c)", "Expected: Variant variable"},
    {"IsNumeric(5)", "Expected: Variant variable"},
    {"IsSelected(5)", "Expected: control name or control variable"},
    {"IsSelected(x)", "Expected: control name or control variable"},
    {"IsSelected(\"Text1\")", "Expected: control name or control variable"},
    {"MsgBox(\"x\",)", "Illegal expression"},
    {"Abs()", "Illegal expression"},
    // A failed argument shows its own message, not "Illegal function argument".
    {"Int(1 / 0)", "Division by zero"},
    {"Len((1, 2)", "Unmatched \"(\""},
    {"Len((1)", CloseMissing},
};

TEST_F(BuiltinsTest, Messages) {
  for (const ErrorCase& c : ErrorCases) {
    SCOPED_TRACE(c.expression);
    ResetCase();
    // The names x and c in the table refer to these two. The text of x is numeric, so IsNumeric(x
    // + 1) fails because of its form and not because of the content.
    DeclareVariant("x", "5");
    // An empty control variable is enough, because IsNumeric(c) is refused for the kind of the
    // variable.
    DeclareControl("c", 0);
    const Evaluated r = Eval(c.expression);
    EXPECT_EQ(r.kind, KindFailed);
    EXPECT_EQ(r.error, c.message);
    // The flag is raised along with the box; both belong to a reported failure.
    EXPECT_EQ(EngineState.ErrorFlag, 1);
    // Nothing the script asked for is shown once an argument list is broken.
    EXPECT_THAT(ScriptBoxes(), ::testing::IsEmpty());
    EXPECT_THAT(RecordedEventsNamed("inputbox"), ::testing::IsEmpty());
  }
}

// ---------------------------------------------------------------------------
// Whole numbers of any magnitude convert without undefined behaviour.

TEST(BuiltinArgumentConversion, TruncateToInt16) {
  struct Case {
    double x;
    // The expected return value.
    bool fits;
    // Compared when fits is true; in the other rows the 0 is a filler.
    std::int16_t value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The fraction goes before the range is judged: 32767.9 fits as 32767 and -32768.9 as -32768,
  // while 32768 does not fit. 9.3e18 lies above the largest 64-bit integer, so even a detour
  // through that type would overflow; the range has to be tested on the double. NaN fails every
  // ordered comparison, so a check that only looks for "too large" or "too small" would let it
  // pass.
  const Case cases[] = {
      {0, true, 0},           {1.9, true, 1},           {-1.9, true, -1},
      {32767.9, true, 32767}, {-32768.9, true, -32768}, {32768, false, 0},
      {-32769, false, 0},     {1e300, false, 0},        {-1e300, false, 0},
      {inf, false, 0},        {-inf, false, 0},         {std::nan(""), false, 0},
      {9.3e18, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // No row expects 99, so a call that reports success without storing a value is noticed.
    std::int16_t v = 99;
    EXPECT_EQ(TruncateToInt16(c.x, v), c.fits);
    // After a refusal the output is not examined; callers must go by the return value.
    if (c.fits) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(BuiltinArgumentConversion, LowBits) {
  struct Case {
    double x;
    // How many low bits to keep. The RGB results above fit a width of 8, the MsgBox styles below a
    // width of 16.
    int bits;
    // The expected return value: unlike TruncateToInt16, a huge value is accepted, and just the
    // infinities and NaN are refused.
    bool finite;
    std::uint32_t value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The value is truncated towards zero and then reduced modulo 2^bits: -1.9 becomes -1 and gives
  // 255, 300 - 256 gives 44, and 65540 gives 4 in 16 bits. Doubles just above 2^63 are 2048 apart,
  // so adding 512 + 3 there changes nothing and the low 8 bits stay 0. 1e300 is likewise a
  // multiple of 65536.
  const Case cases[] = {
      {256, 8, true, 0},
      {300, 8, true, 44},
      {-1, 8, true, 255},
      {1.9, 8, true, 1},
      {-1.9, 8, true, 255},
      {-256, 8, true, 0},
      {-0.0, 8, true, 0},
      {9223372036854775807.0, 8, true, 0},            // 2^63 is a multiple of 256
      {9223372036854777856.0 + 512 + 3, 8, true, 0},  // still a multiple of 256 as a double
      {65536 + 4, 16, true, 4},
      {-1, 16, true, 65535},
      {4 + 32, 16, true, 36},
      {1e300, 16, true, 0},
      {inf, 8, false, 0},
      {-inf, 16, false, 0},
      {std::nan(""), 8, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // A value that no row expects, so an output left unwritten is noticed.
    std::uint32_t v = 12345;
    EXPECT_EQ(LowBitsOf(c.x, c.bits, v), c.finite);
    if (c.finite) {
      EXPECT_EQ(v, c.value);
    }
  }
}

// ---------------------------------------------------------------------------
// IsNumeric.

TEST_F(BuiltinsTest, IsNumericReadsTheVariablesText) {
  struct Case {
    const char* text;
    // Truth is -1 and falsehood 0.
    double result;
  };
  // In these rows a text passes when it ends in a digit and either starts with a number other than
  // zero or begins with "0" or "-0". So "12abc3" and "4 2" pass, "5abc" and "5." fail on the last
  // character, and ".0" and " 0" fail because they read as zero without beginning with it.
  const Case cases[] = {
      {"42", -1},     {"5", -1},   {"0", -1},   {"-0", -1},  {"1e5", -1}, {"0x15", -1}, {" 5", -1},
      {"12abc3", -1}, {"4 2", -1}, {"-.5", -1}, {"5abc", 0}, {"5.", 0},   {"5 ", 0},    {"abc5", 0},
      {"0x1F", 0},    {"-x", 0},   {"abc", 0},  {"", 0},     {".0", 0},   {" 0", 0},
  };
  for (const Case& c : cases) {
    // The quotes keep leading and trailing blanks visible in a failure report.
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    ResetCase();
    // Declared first, so that x is not the first entry and has to be found by its name.
    DeclareVariant("other", "1");
    DeclareVariant("x", c.text);
    const Evaluated r = Eval("IsNumeric(x)");
    EXPECT_EQ(r.kind, KindNumber) << r.error;
    EXPECT_EQ(r.number, c.result);
  }
}

// ---------------------------------------------------------------------------
// MsgBox.

TEST_F(BuiltinsTest, MsgBoxShowsTaskModalBoxWithoutOwner) {
  struct Case {
    const char* expression;
    int answer;  // scripted answer (0: none)
    const char* caption;
    const char* text;
    std::int64_t style;
    // The number of the button pressed: 1 for OK, 2 for Cancel, 3 for Abort, 6 for Yes, 7 for No.
    double result;
  };
  // The box style is the low 16 bits of the truncated argument plus 0x2000 for task modal. 4 + 32
  // is 0x24 and gives 0x2024; 65536 + 1.9 truncates to 65537, keeps 1 and gives 0x2001; 1e300 has
  // no low bits and gives plain 0x2000. An omitted style counts as 0 and an omitted title as
  // "Quilmark". Numbers are accepted as text and title: 12 * 2 shows "24".
  const Case cases[] = {
      {"MsgBox(\"Done\")", 0, "Quilmark", "Done", 0x2000, 1},
      {"MsgBox(\"Go on?\", 4 + 32, \"Step 3\")", IDNO, "Step 3", "Go on?", 0x2024, 7},
      {"MsgBox(\"Go on?\", 4 + 32, \"Step 3\")", IDYES, "Step 3", "Go on?", 0x2024, 6},
      {"MsgBox(\"x\", , \"Title\")", 0, "Title", "x", 0x2000, 1},
      {"MsgBox(\"x\", 1)", IDCANCEL, "Quilmark", "x", 0x2001, 2},
      {"MsgBox(12 * 2, 65536 + 1.9, 7)", IDCANCEL, "7", "24", 0x2001, 2},
      {"MsgBox(\"y\", \"2\")", IDABORT, "Quilmark", "y", 0x2002, 3},
      {"MsgBox(\"z\", 3 + 256)", IDCANCEL, "Quilmark", "z", 0x2103, 2},
      {"MsgBox(\"big\", \"1e300\")", 0, "Quilmark", "big", 0x2000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ResetCase();
    // Queued before Eval, because the box is answered while the expression is being evaluated.
    // With nothing queued the rows expect 1, the OK button.
    if (c.answer) ResponderPushAnswer(c.answer);
    const Evaluated r = Eval(c.expression);
    EXPECT_EQ(r.kind, KindNumber) << r.error;
    EXPECT_EQ(r.number, c.result);
    const std::vector<Event> boxes = ScriptBoxes();
    // Fatal on purpose: the lines below index boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text("caption"), c.caption);
    EXPECT_EQ(boxes[0].Text("text"), c.text);
    EXPECT_EQ(boxes[0].Number("style"), c.style);
  }
}

TEST_F(BuiltinsTest, BoxesAppearInReadingOrder) {
  const Evaluated r = Eval("MsgBox(\"a\") + MsgBox(\"b\")");
  EXPECT_EQ(r.kind, KindNumber);
  // Both boxes are unanswered and give 1 each, so the sum is 2.
  EXPECT_EQ(r.number, 2);
  const std::vector<Event> boxes = ScriptBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text("text"), "a");
  EXPECT_EQ(boxes[1].Text("text"), "b");
}

TEST_F(BuiltinsTest, BoxShownBeforeALaterArgumentFails) {
  // What was already shown stays done when the expression fails later on.
  const Evaluated r = Eval("MsgBox(\"first\") + Int(\"abc\")");
  EXPECT_EQ(r.kind, KindFailed);
  EXPECT_EQ(r.error, Illegal);
  const std::vector<Event> boxes = ScriptBoxes();
  // The error box for Int("abc") is recorded as well, but ScriptBoxes leaves it out, so one box
  // remains.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "first");
}

TEST_F(BuiltinsTest, MsgBoxStatementFormNeedsNoParenthesesAndStoresNothing) {
  // The dispatcher has read the keyword; the statement form reads the rest.
  StartReading("\"Hello\", 4, \"T\" : x");
  CurrentValue.number = 123;
  // If the button were stored, CurrentValue would end up as 6 and not as the title.
  ResponderPushAnswer(IDYES);
  // The kind reports success even though the last argument was a text.
  EXPECT_EQ(CallMsgBox(false), KindNumber);
  // CurrentValue stays as the last argument left it, not the button pressed.
  EXPECT_EQ(CurrentValue.Text(), "T");
  // The ":" is still unread after the call, so the dispatcher can find the end of the statement
  // itself.
  EXPECT_EQ(NextToken(), TokEndOfStatement);
  const std::vector<Event> boxes = ScriptBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "Hello");
  EXPECT_EQ(boxes[0].Text("caption"), "T");
  EXPECT_EQ(boxes[0].Number("style"), 0x2004);
}

TEST_F(BuiltinsTest, MsgBoxStatementFormLeavesTheFollowingToken) {
  struct Case {
    const char* rest;
    const char* caption;
    std::int64_t style;
  };
  // Text and title keep their defaults when the script ends early: with just "Hello" the call must
  // accept the end of the text in place of a comma. 48 is 0x30, which gives 0x2030.
  const Case cases[] = {
      {"\"Hello\"", "Quilmark", 0x2000},
      {"\"Hello\", , \"T2\"", "T2", 0x2000},
      {"\"Hello\", 48", "Quilmark", 0x2030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    ResetCase();
    StartReading(c.rest);
    EXPECT_EQ(CallMsgBox(false), KindNumber);
    EXPECT_EQ(NextToken(), TokEndOfText);
    const std::vector<Event> boxes = ScriptBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text("text"), "Hello");
    EXPECT_EQ(boxes[0].Text("caption"), c.caption);
    EXPECT_EQ(boxes[0].Number("style"), c.style);
  }
}

// ---------------------------------------------------------------------------
// InputBox.

TEST_F(BuiltinsTest, InputBoxRecordsTitlePromptDefaultAndAnswer) {
  // Has to be queued before Eval, since the dialog opens and closes inside it.
  ResponderPushText("Ann");
  const Evaluated r = Eval("InputBox(\"Name?\")");
  EXPECT_EQ(r.kind, KindText) << r.error;
  EXPECT_EQ(r.text, "Ann");
  const std::vector<Event> events = RecordedEventsNamed("inputbox");
  ASSERT_EQ(events.size(), 1u);
  const Event& e = events[0];
  // The fields are checked by position as well as by name, so their number and order are part of
  // the expected event.
  ASSERT_EQ(e.fields.size(), 4u);
  EXPECT_EQ(e.fields[0].key, "title");
  EXPECT_EQ(e.fields[1].key, "prompt");
  EXPECT_EQ(e.fields[2].key, "default");
  EXPECT_EQ(e.fields[3].key, "answer");
  EXPECT_EQ(e.Text("title"), "Quilmark");
  EXPECT_EQ(e.Text("prompt"), "Name?");
  EXPECT_EQ(e.Text("default"), "");
  EXPECT_EQ(e.Text("answer"), "Ann");
}

TEST_F(BuiltinsTest, InputBoxAnswerTest) {
  struct Case {
    std::string typed;
    ValueKind kind;
    double number;
    std::string text;
  };
  // An answer becomes a number when it starts with one other than zero, or begins with "0" or
  // "-0"; ".0", "+0" and " 7" show the border. Unlike IsNumeric, the last character does not
  // matter: "5abc" is the number 5 here. The text stays as typed in either case. Long answers are
  // cut to 199 characters first, so the 250 nines are converted from 199 of them.
  const Case cases[] = {
      {"", KindText, 0, ""},
      {"42", KindNumber, 42, "42"},
      {"0", KindNumber, 0, "0"},
      {"-0", KindNumber, 0, "-0"},
      {"0abc", KindNumber, 0, "0abc"},
      {"5abc", KindNumber, 5, "5abc"},
      {" 7", KindNumber, 7, " 7"},
      {"abc", KindText, 0, "abc"},
      {"+0", KindText, 0, "+0"},
      {".0", KindText, 0, ".0"},
      {std::string(200, 'x'), KindText, 0, std::string(199, 'x')},
      {std::string(250, '9'), KindNumber, std::atof(std::string(199, '9').c_str()), std::string(199, '9')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    ResetCase();
    ResponderPushText(c.typed);
    const Evaluated r = Eval("InputBox(\"n\")");
    EXPECT_EQ(r.kind, c.kind) << r.error;
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.text, c.text);
  }
}

// The answer "42" has kind KindNumber, so the evaluator goes on past the call and computes 42 * 2.
TEST_F(BuiltinsTest, InputBoxNumberAnswerTakesPartInArithmetic) {
  ResponderPushText("42");
  const Evaluated r = Eval("InputBox(\"n\") * 2");
  EXPECT_EQ(r.kind, KindNumber) << r.error;
  EXPECT_EQ(r.number, 84);
}

TEST_F(BuiltinsTest, InputBoxArguments) {
  struct Case {
    const char* expression;
    bool typeAnswer;  // type "new" (replacing the selected default), or just press OK
    const char* title;
    const char* prompt;
    const char* defaultText;
    const char* answer;
  };
  // An empty second argument gives the title "Quilmark", an omitted default gives an empty field,
  // and numbers are shown in their text form: 1 + 1 is the prompt "2".
  const Case cases[] = {
      {"InputBox(\"p\", \"T\", \"dflt\")", false, "T", "p", "dflt", "dflt"},
      {"InputBox(\"p\", \"T\", \"dflt\")", true, "T", "p", "dflt", "new"},
      {"InputBox(\"p\", , \"d\")", false, "Quilmark", "p", "d", "d"},
      {"InputBox(\"p\", \"Only title\")", false, "Only title", "p", "", ""},
      {"InputBox(1 + 1, 2, 3)", false, "2", "2", "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ResetCase();
    if (c.typeAnswer) ResponderPushText("new");
    const Evaluated r = Eval(c.expression);
    // The kind differs between rows, a text for "dflt" and a number for "3", so the test asks just
    // for success.
    EXPECT_NE(r.kind, KindFailed) << r.error;
    EXPECT_EQ(r.text, c.answer);
    const std::vector<Event> events = RecordedEventsNamed("inputbox");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text("title"), c.title);
    EXPECT_EQ(events[0].Text("prompt"), c.prompt);
    EXPECT_EQ(events[0].Text("default"), c.defaultText);
    EXPECT_EQ(events[0].Text("answer"), c.answer);
    // What the dialog itself showed: the procedure set the caption, the prompt and the field.
    const std::vector<Event> dialogs = RecordedEventsNamed("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Number("template"), InputBoxDialogId);
    EXPECT_EQ(dialogs[0].Text("caption"), c.title);
    EXPECT_EQ(dialogs[0].Text("text1001"), c.prompt);
    // The field holds the answer and not the default, so the event shows the dialog as it was
    // after typing.
    EXPECT_EQ(dialogs[0].Text("text1002"), c.answer);
  }
}

TEST_F(BuiltinsTest, InputBoxLongDefaultArrivesAsItsFirst199Characters) {
  // The limit of the field holds only for typing; the reading buffer cuts a longer default.
  const std::string literal(201, 'd');
  // The title is left empty, which makes the long literal the third argument, the default.
  const Evaluated r = Eval("InputBox(\"p\", , \"" + literal + "\")");
  EXPECT_EQ(r.kind, KindText) << r.error;
  EXPECT_EQ(r.text, std::string(199, 'd'));
}

TEST_F(BuiltinsTest, InputBoxCutsBeforeADoubleByteCharacterThatDoesNotFit) {
  // 表 in Shift-JIS is 95 5C; 81 81 twice is two characters whose trail bytes could pass for lead bytes.
  const std::string a197(197, 'a'), a198(198, 'a'), a199(199, 'a');
  struct Case {
    const char* what;
    int codePage;
    std::string typed, answer;
  };
  // The limit is 199 bytes. After 198 letters a two-byte character would need byte 200, so it is
  // dropped whole; after 197 it ends exactly at 199 and stays. In the 81 81 row byte 199 looks
  // like a lead byte although it is a trail byte, so the text must be walked from its start to
  // tell them apart. Under 1252 the byte 95 is a character of its own and is kept.
  const Case cases[] = {
      {"its trail is byte 200", 932, a198 + "\x95\x5C", a198},
      {"it ends at byte 199", 932, a197 + "\x95\x5C" + "b", a197 + "\x95\x5C"},
      {"a character of two lead-like bytes ends at byte 199", 932, a197 + "\x81\x81\x81\x81",
       a197 + "\x81\x81"},
      {"a half-width katakana is one byte", 932, a198 + "\xB1" + "b", a198 + "\xB1"},
      {"a single-byte code page has no lead bytes", 1252, a198 + "\x95\x5C", a198 + "\x95"},
      {"a short answer ending in a lone lead byte stays as typed", 932, "ab\x95", "ab\x95"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetCase();
    // Set after ResetCase and before Eval, since the cut depends on the code page in force when
    // the answer is read.
    SetTextCodePage(c.codePage);
    ResponderPushText(c.typed);
    const Evaluated r = Eval("InputBox(\"n\")");
    // Put back at once, so that no later row or test runs with 932.
    SetTextCodePage(1252);
    EXPECT_EQ(r.kind, KindText) << r.error;
    EXPECT_EQ(r.text, c.answer);
  }
}

TEST_F(BuiltinsTest, TextArgumentsAreNotCutAt201Characters) {
  // A joined text (or a long property text) is measured and cut by its real length.
  const std::string a(150, 'a'), b(150, 'b');
  // A script expression of two 150-character literals joined by &, giving 300 characters from
  // literals that are each below the limit.
  const std::string joined = "\"" + a + "\" & \"" + b + "\"";
  Evaluated r = Eval("Len(" + joined + ")");
  ASSERT_EQ(r.kind, KindNumber) << r.error;
  EXPECT_EQ(r.number, 300);
  r = Eval("Right(" + joined + ", 3)");
  EXPECT_EQ(r.text, "bbb");
  // Position 250 lies in the second half, which runs from 151 to 300.
  r = Eval("Mid(" + joined + ", 250, 2)");
  EXPECT_EQ(r.text, "bb");
  r = Eval("Left(" + joined + ", 300)");
  EXPECT_EQ(r.text, a + b);
}

// ---------------------------------------------------------------------------
// The InputBox dialog resource.

TEST_F(BuiltinsTest, InputBoxDialogResourceLayout) {
  const DialogTemplate* t = FindDialogResource(InputBoxDialogId);
  // Fatal, because the pointer is dereferenced from here on.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, 0);
  EXPECT_EQ(t->y, 0);
  EXPECT_EQ(t->cx, 185);
  EXPECT_EQ(t->cy, 58);
  EXPECT_EQ(t->style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  EXPECT_EQ(t->caption, "");
  EXPECT_EQ(t->fontName, "MS Sans Serif");
  EXPECT_EQ(t->fontPoints, 8);
  // Fatal as well: the items are reached by index, and their order is part of the layout.
  ASSERT_EQ(t->items.size(), 3u);
  const DialogItemTemplate& ok = t->items[0];
  EXPECT_EQ(ok.id, 1);
  EXPECT_EQ(ok.className, "button");
  EXPECT_EQ(ok.text, "OK");
  // The RECT serves as a holder for x, y, width and height, not for right and bottom. The extra
  // parentheses are needed, because the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ((RECT{ok.x, ok.y, ok.cx, ok.cy}), (RECT{129, 6, 50, 14}));
  // The low four bits select the kind of button; the mask keeps WS_TABSTOP and other flags out of
  // the comparison.
  EXPECT_EQ(ok.style & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_TRUE(ok.style & WS_TABSTOP);
  const DialogItemTemplate& prompt = t->items[1];
  // This id and 1002 below reappear in the names text1001 and text1002 of the recorded dialog
  // event.
  EXPECT_EQ(prompt.id, 1001);
  EXPECT_EQ(prompt.className, "static");
  EXPECT_EQ((RECT{prompt.x, prompt.y, prompt.cx, prompt.cy}), (RECT{6, 7, 114, 11}));
  // SS_LEFT is 0, so this says that none of the low four bits is set.
  EXPECT_EQ(prompt.style & 0x0F, SS_LEFT);
  EXPECT_TRUE(prompt.style & WS_GROUP);
  const DialogItemTemplate& field = t->items[2];
  EXPECT_EQ(field.id, 1002);
  EXPECT_EQ(field.className, "edit");
  EXPECT_EQ((RECT{field.x, field.y, field.cx, field.cy}), (RECT{5, 40, 174, 13}));
  // Masked on both sides so that all three flags must be present, while other styles are not
  // judged.
  EXPECT_EQ(field.style & (WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
  EXPECT_FALSE(field.style & ES_MULTILINE);
  // There is no Cancel button.
  for (const DialogItemTemplate& item : t->items) EXPECT_NE(item.id, IDCANCEL);
}

// ---------------------------------------------------------------------------
// IsSelected against the designer's selection.

constexpr std::string_view SelectionForm =
    "VERSION 2.00\r\n"
    "Begin Form Form1\r\n"
    "   Caption         =   \"Form1\"\r\n"
    "   ClientHeight    =   3000\r\n"
    "   ClientLeft      =   100\r\n"
    "   ClientTop       =   100\r\n"
    "   ClientWidth     =   4000\r\n"
    "   Height          =   3400\r\n"
    "   Left            =   100\r\n"
    "   LinkTopic       =   \"Form1\"\r\n"
    "   ScaleHeight     =   3000\r\n"
    "   ScaleWidth      =   4000\r\n"
    "   Top             =   100\r\n"
    "   Width           =   4100\r\n"
    "   Begin TextBox Text1\r\n"
    "      Height          =   285\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   0\r\n"
    "      Text            =   \"Text1\"\r\n"
    "      Top             =   120\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin CommandButton Command1\r\n"
    "      Caption         =   \"Command1\"\r\n"
    "      Height          =   375\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   1\r\n"
    "      Top             =   600\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "End\r\n";

// Opens the form once and changes the selection row by row. ResetCase is not called inside the
// loop, because text1 and command1 are references into this open form.
TEST_F(BuiltinsTest, IsSelectedFollowsTheDesignersSelection) {
  const designer::Status opened = designer::OpenFormText(SelectionForm, "selection.frm");
  ASSERT_TRUE(opened.ok) << opened.message;
  const ControlRef text1 = designer::FindByPath("Form1!Text1");
  const ControlRef command1 = designer::FindByPath("Form1!Command1");
  // FindByPath has to give a real control here: 0 is also the value of an empty control variable,
  // and the rows would then test that instead.
  ASSERT_NE(text1, 0u);
  ASSERT_NE(command1, 0u);

  struct Case {
    bool text1Selected, command1Selected;
    const char* expression;
    double result;
  };
  // The answer depends on the control referred to and not on how it is named: c holds Text1 and
  // follows its selection. Form1 gives 0 although both of its controls are selected, and an empty
  // variable gives 0 in both states.
  const Case cases[] = {
      {true, false, "IsSelected(Text1)", -1}, {false, false, "IsSelected(Text1)", 0},
      {false, true, "IsSelected(Text1)", 0},  {true, true, "IsSelected(Command1)", -1},
      {true, true, "IsSelected(Text1)", -1},  {true, false, "IsSelected(Command1)", 0},
      {true, true, "IsSelected(Form1)", 0},   {true, false, "IsSelected(c)", -1},
      {false, true, "IsSelected(c)", 0},      {true, true, "IsSelected(empty)", 0},
      {false, false, "IsSelected(empty)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + std::string(c.text1Selected ? " Text1 selected" : "") +
                 (c.command1Selected ? " Command1 selected" : ""));
    ClearRecordedEvents();
    // A fresh table for the row; otherwise c and empty would be added again each time.
    VariableTable = VariableTableRecord{};
    DeclareControl("c", text1);
    DeclareControl("empty", 0);
    // Both states are set in every row, so nothing carries over from the row before.
    designer::SetSelected(text1, c.text1Selected);
    designer::SetSelected(command1, c.command1Selected);
    const Evaluated r = Eval(c.expression);
    EXPECT_EQ(r.kind, KindNumber) << r.error;
    EXPECT_EQ(r.number, c.result);
  }
}

// Whole scripts using the built-ins are in tests/scripts/builtins/.

}  // namespace
