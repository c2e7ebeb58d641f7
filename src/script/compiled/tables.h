// What a run compiles of its own text, in one place.
//
// The plain reading reads a script straight from the editor's text, token by
// token, every time a statement runs: it is the reference. A run may keep a
// compiled form of its text for its own length, because the text is locked
// for the run and every declaration is made before the first statement; what
// the compiled form hands over is exactly what reading would give, and where
// it cannot reproduce something cheaply it hands over to reading.
//
// clang-format off
// | part        | what is compiled                    | keyed by                    | learned when                    | given up when                                  | lives |
// |-------------|-------------------------------------|-----------------------------|---------------------------------|------------------------------------------------|-------|
// | tokens      | a token and the fields it writes    | text position               | first reading there, no error   | never (names that reach the host are resolved  | run   |
// |             |                                     |                             |                                 | afresh every time)                             |       |
// | passes      | where passing over code ends        | position and kind of pass   | first pass over it, no error    | never                                          | run   |
// |             | an If line's form, End's If         | position                    | first test there                | never                                          | run   |
// | expressions | the steps of an expression of       | position, and whether its   | first evaluation, watched       | a step reaching the host; a text where numbers | run   |
// |             | numbers, variables, &, and the      | first token was pushed back |                                 | were expected MaxWatchTries times; a text      |       |
// |             | built-in functions Int, Fix, Round, |                             |                                 | compared                                       |       |
// |             | Abs, Sgn, RGB, Len, Mid, Left,      |                             |                                 |                                                |       |
// |             | Right, Trim, LTrim and RTrim        |                             |                                 |                                                |       |
// | statements  | "v = expression"; a block If's      | position of the statement   | once its name, = and expression | any other statement; MaxStatementTries looks   | run   |
// |             | condition, its false end, its first |                             | (condition, blocks' statements) | before they are                                |       |
// |             | block, ElseIfs and Else block       |                             | are compiled                    |                                                |       |
// |             | Select Case: its value, each Case   | position of the statement   | its value; its cases and arms   | an item not compiled, Case Else not last, a    | run   |
// |             | line's items (values, To ranges, Is |                             | once every item was evaluated   | statement of an arm not an assignment; hands   |       |
// |             | comparisons), Case Else, the arms'  |                             | and every arm's statements are  | over to reading a pass whose value or items    |       |
// |             | statements, where End Select ends   |                             | compiled                        | the steps cannot take                          |       |
// | loops       | a For, While or Do body as its      | position of the body        | the second pass, all statements | a statement not compiled; more than            | run   |
// |             | compiled statements                 |                             | compiled                        | MaxBodyStatements                              |       |
// clang-format on
//
// Where: tokens are learned and handed over by the tokenizer
// (script/lexer/tokenizer.cpp, which alone knows how a token is read), the
// memory's life and the passes are in script/compiled/tokens.cpp; a first
// evaluation is watched by the evaluator (script/eval/expression.cpp); the
// steps, statements and bodies are kept, learned and taken in
// script/compiled/expressions.cpp, with the evaluator's own arithmetic
// (script/eval/arithmetic.h); compiled bodies run in script/stmt/loops.cpp.
//
// Each part builds on the ones above it: switching one off (QM_PLAIN_READING,
// below) leaves the parts that build on it with nothing to learn from.
// Everything here is made empty when a run starts and when it ends, and by
// ResetScriptState.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/lexer/tokens.h"

class VariantVariable;

namespace compiled {

// ---------------------------------------------------------------------------
// The parts, and which of them a run compiles.
enum Part : unsigned {
  PartTokens = 1u << 0,
  PartPasses = 1u << 1,
  PartExpressions = 1u << 2,
  PartStatements = 1u << 3,
  PartLoops = 1u << 4,
};
inline constexpr unsigned AllParts = PartTokens | PartPasses | PartExpressions | PartStatements | PartLoops;

// The parts compiled by the value of QM_PLAIN_READING: unset, empty or "0",
// all; "1" or "all", none; else a list of part names (tokens, passes,
// expressions, statements, loops) separated by commas, each of them read
// plainly. A word that names no part reads everything plainly: a divergence
// is never hidden by a typing error.
[[nodiscard]] unsigned PartsFromSetting(const char* plain);

// ---------------------------------------------------------------------------
// tokens and passes (script/lexer/tokenizer.cpp).

// What one reading of the text gave at a position, to be handed over again.
enum class Replay : std::uint8_t {
  Unknown,        // the position has not been read yet
  Token,          // the token alone: keywords, operators
  EndKindOne,     // the token, and EndKind 1: a line end (or the end of the text behind one)
  EndKindTwo,     // the token, and EndKind 2: a colon
  Number,         // a number literal: its value in payload
  ShortVariable,  // a Variant variable of at most 7 characters: the index in aux, the name in payload
  Variable,       // any other Variant variable: the name's start in aux, the index in payload
  String,         // a string literal: its characters' start in aux
  OtherName,      // any other name: its start in aux; resolved afresh every time
};

// 16 bytes a position. Names are at most 41 characters and strings 201.
struct RememberedToken {
  Token token = 0;
  std::uint16_t next = 0;  // ReadPos behind the token (behind the name, for names)
  Replay form = Replay::Unknown;
  std::uint8_t length = 0;
  std::uint16_t aux = 0;
  std::uint64_t payload = 0;
};
static_assert(sizeof(RememberedToken) == 16);

// The kinds of passing over code: from a position, with nothing pushed back,
// a pass always ends at the same place, at the same token, having written
// the same EndKind, unless it reports an error.
enum class PassOver : std::uint8_t {
  Block,       // a block of a block If, up to its Else, ElseIf or End If
  LineBranch,  // a branch of a single-line If, up to its Else or the line's end
  WhileRest,   // the rest of a While loop, up to its Wend
  DoRest,      // the rest of a Do loop, up to its Loop
  ForRest,     // the rest of a For loop, up to its Next
  CaseBlock,   // a case block of Select Case, up to the next Case line or End Select
};
inline constexpr std::size_t PassOverKinds = 6;

// How passing over code from a position ended, by the kind of pass; and the
// form of an If line behind Then at the position (1 single-line, 2 block).
struct RememberedPass {
  std::uint16_t end[PassOverKinds] = {};
  Token pushed[PassOverKinds] = {};
  std::int8_t endKind[PassOverKinds] = {};
  std::uint8_t known = 0;    // one bit by kind
  std::int8_t lineTest = 0;  // 0: not known, 1 true, 2 false
};

// One entry per position of the text, while a run compiles its tokens.
struct TokenMemory {
  std::vector<RememberedToken> entries;
  std::vector<RememberedPass> passes;
  // Whether an If stands behind an End at a position: 0 not known, 0xFFFF no
  // If, else ReadPos behind it.
  std::vector<std::uint16_t> endIfs;
  RememberedToken* at = nullptr;
  const char* text = nullptr;
  unsigned length = 0;  // 0 while no token is remembered
  // The positions passes and line tests are remembered for; 0 while none are.
  unsigned passLength = 0;
};

// ---------------------------------------------------------------------------
// expressions (script/eval/expression.cpp).
//
// An expression made of number literals, True and False, Variant variables,
// parentheses, negation, Not and the operators that work on numbers reads the
// same tokens in the same order on every pass, as long as its variables hold
// numbers, and its only effect is its value. Its first evaluation at a
// position is watched and written down as the steps it computed; later
// evaluations there take the steps instead of reading the tokens again.
enum class StepKind : std::uint8_t {
  Number,      // a number taken
  Variable,    // a variable's number taken
  Negate,      // the last value negated
  Not,         // Not of the last value
  Operator,    // an operator applied to the last two values
  OnNumber,    // an operator applied to the last value and a number
  OnVariable,  // an operator applied to the last value and a variable's number
  String,      // a string literal taken (its text in ExpressionMemory::texts)
  OnString,    // & applied to the last value and a string literal
  Length,      // Len of a variable taken
  Call,        // a built-in function (op) applied to the last `variable` values
  Part,        // what a function gave of constant arguments, a text (in ExpressionMemory::texts)
};

struct Step {
  StepKind kind = StepKind::Number;
  bool text = false;          // a variable that held a text when watched
  Token op = 0;               // the operator's own token, applied as the evaluator applies it
  std::int32_t variable = 0;  // a variable's index, a literal's text
  double number = 0;
};
static_assert(sizeof(Step) == 16);

// The most values an expression of compiled steps holds at once.
inline constexpr int MaxStepHeight = 32;
// How often the first evaluation at a position may meet a variable holding a
// text before the position is read for the rest of the run.
inline constexpr std::int32_t MaxWatchTries = 4;
// A position whose expression (statement, body) is always read.
inline constexpr std::int32_t NeverRemembered = INT32_MIN;
// How often a statement's start is looked at, while what it needs is not
// compiled yet, before it is read for the rest of the run.
inline constexpr std::int32_t MaxStatementTries = 8;

// The forms of the usual expressions, taken without the general loop.
enum class Shape : std::uint8_t {
  Steps,          // any steps
  Single,         // a variable or a number alone, taken as it is
  OnNumber,       // a variable, then an operator with a number: i + 1
  OnVariable,     // a variable, then an operator with a variable: x + i
  OnNumberTwice,  // a variable, then two operators with numbers: i Mod 3 = 0
  Texts,          // variables and literals joined with &: s & "a"
  Values,         // any steps, built-in functions of texts among them: Len(Mid(s, 2, 3))
};

// The steps of one expression, and how its reading leaves the reader.
struct Program {
  std::uint32_t first = 0;  // its steps, in ExpressionMemory::steps
  std::uint16_t count = 0;
  Shape shape = Shape::Steps;
  // The variable v of v & "literal", which an assignment to v appends to; -1.
  std::int32_t appendsTo = -1;
  // Nesting up to this ExpressionDepth leaves room for the levels opened inside it.
  std::int16_t depthLimit = 0;
  // The token that ends it: where reading it leaves the reader, and the
  // EndKind it writes (0 none).
  Token stop = 0;
  std::uint16_t stopNext = 0;
  std::int16_t stopEndKind = 0;
  // The token pushed back when it started, which it takes first.
  Token pushed = 0;
  std::int32_t pushedVariable = 0;  // its index and kind
  // The fields its tokens wrote last.
  bool setsNumber = false;
  bool setsVariable = false;
  bool setsText = false;
  std::int32_t tokenText = 0;  // the last string literal, in ExpressionMemory::texts
  bool shortName = false;      // a name of at most seven characters: eight bytes written
  std::int16_t variableIndex = 0;
  double tokenNumber = 0;
  char tokenName[42] = {};
};

// ---------------------------------------------------------------------------
// statements and loops (learned in script/eval/expression.cpp, run by
// script/stmt/driver.cpp, conditionals.cpp and loops.cpp).

// A statement the run compiles whole once what it needs of it is compiled:
// "v = expression", v a Variant variable, once its name, its
// = and its expression are; an If, once its condition is; a Select Case,
// once its value is (its cases are learnt as an If's blocks are).
enum class StatementKind : std::uint8_t { Assignment, If, Select };
struct RememberedStatement {
  StatementKind kind = StatementKind::Assignment;
  std::int32_t program = 0;  // its expression's, or its condition's
  std::int16_t target = 0;
  std::uint16_t afterName = 0;  // where reading the first word leaves the reader
  std::uint16_t start = 0;      // where the expression or the condition starts
  std::uint64_t nameWord = 0;   // a short name and its terminator, as the name token writes them
  // A longer name: where it stands in the text and its length (0: short).
  std::uint16_t nameAt = 0;
  std::uint8_t nameLength = 0;
  // An If whose condition is false ends here, having left EndKind falseEndKind
  // (0: as it was), once that was seen (falseEnd 0: not yet).
  std::uint16_t falseEnd = 0;
  std::int16_t falseEndKind = 0;
  // A block If whose first block is compiled statements up to its End If:
  // the block (trueBlock - 1; 0 not known yet, below 0 none), where it starts,
  // and the EndKind the If line's end writes.
  std::int32_t trueBlock = 0;
  std::uint16_t blockStart = 0;
  std::int16_t lineEndKind = 0;
  // A block If whose first block ends at an Else, the Else block compiled
  // statements up to its End If: the block (elseBlock - 1; 0 none), where it
  // starts and the EndKind the Else line's end writes. It is learnt with the
  // first block and falseEnd, which is then where the If ends either way.
  std::int32_t elseBlock = 0;
  std::uint16_t elseStart = 0;
  std::int16_t elseLineEndKind = 0;
  // Its ElseIfs between the first block and the Else (or End If), learnt
  // with them: armCount of them from ExpressionMemory::arms[firstArm].
  // A Select Case: its cases, armCount of them from
  // ExpressionMemory::cases[firstArm], learnt (trueBlock as for an If's
  // block: 0 not yet, below 0 never, else learnt) with falseEnd, where the
  // statement ends behind End Select and the end of its line, whichever case
  // ran.
  std::int32_t firstArm = 0;
  std::uint8_t armCount = 0;
};

// The most cases of a compiled Select Case, and items of one Case line.
inline constexpr std::size_t MaxCases = 32;
inline constexpr std::size_t MaxCaseItems = 16;

// One item of a Case line: a value (equal), a range (low To high, either
// way round) or "Is op value"; its programs, and the position of the first.
enum class CaseItemKind : std::uint8_t { Equal, Range, Is };
struct RememberedCaseItem {
  CaseItemKind kind = CaseItemKind::Equal;
  Token op = 0;              // Is's comparison
  std::int32_t program = 0;  // the value, the low end of a range
  std::int32_t high = 0;     // the high end of a range
};

// A Case line of a compiled Select Case: its items (itemCount from
// ExpressionMemory::caseItems[firstItem]; none for Case Else), its block of
// compiled statements (in ExpressionMemory::trueBlocks), where the block
// starts and the EndKind the Case line's end writes.
struct RememberedCase {
  std::int32_t firstItem = 0;
  std::uint8_t itemCount = 0;
  bool isElse = false;
  std::int32_t block = 0;
  std::uint16_t blockStart = 0;
  std::int16_t lineEndKind = 0;
};

// The most ElseIfs of a compiled If.
inline constexpr std::size_t MaxArms = 16;

// An ElseIf of a compiled If: its condition's program, its block (in
// ExpressionMemory::trueBlocks), where the block starts and the EndKind the
// ElseIf line's end writes.
struct RememberedArm {
  std::int32_t program = 0;
  std::int32_t block = 0;
  std::uint16_t blockStart = 0;
  std::int16_t lineEndKind = 0;
};

// The most statements a compiled body holds.
inline constexpr std::size_t MaxBodyStatements = 64;

// A loop's body, or an If's first or Else block: its statements one after another (an
// If followed where its condition is false), and where reading the closing
// word leaves the reader.
struct RememberedBody {
  std::vector<int> statements;
  std::uint16_t closeNext = 0;
  // Its statements' expressions may be taken below this ExpressionDepth.
  std::int16_t depthLimit = INT16_MAX;
  bool assignmentsOnly = false;        // no If, no Select Case among them
  std::vector<std::uint8_t> branches;  // the places of its Ifs and Select Cases
};

// By position: 0 not known yet, k > 0 entry k - 1, below 0 not (yet) one.
// The view the driver looks at on every statement.
struct StatementMemory {
  const std::int32_t* slots = nullptr;
  const RememberedStatement* entries = nullptr;  // moves when one is learnt
  std::size_t length = 0;                        // 0 while nothing is remembered
};

struct ExpressionMemory {
  // By position: 0 not known yet, k > 0 program k - 1, -n n watches failed,
  // NeverRemembered. One table for an expression that starts at the reader,
  // one for an expression whose first token was read and pushed back.
  std::vector<std::int32_t> plain, pushed;
  // By position: where the reader stands behind an assignment's = read
  // there (0 not known).
  std::vector<std::uint16_t> behindEqual;
  std::vector<Program> programs;
  std::vector<Step> steps;
  std::vector<std::string> texts;  // the string literals of the steps
  std::size_t length = 0;
  // The run's variables, declared before it starts remembering.
  VariantVariable* variables = nullptr;
  std::size_t variableCount = 0;
  // By position of a statement's start: 0 not known yet, k > 0 statement
  // k - 1, -n n lookings found it not known yet, NeverRemembered.
  std::vector<std::int32_t> statements;
  std::vector<RememberedStatement> assignments;
  // By position of a body's start, as statements: its statements one after
  // another up to the word that closes it.
  std::vector<std::int32_t> bodyAt;
  std::vector<RememberedBody> bodies;
  std::vector<RememberedBody> trueBlocks;
  std::vector<RememberedArm> arms;
  std::vector<RememberedCase> cases;
  std::vector<RememberedCaseItem> caseItems;
  // The texts that the steps of an expression of texts make (Shape::Values),
  // one for each height of its values, one to build in and two for the
  // operands of &: kept for the run so that a pass allocates nothing once
  // they have grown.
  std::vector<std::string> madeTexts;
  // The value of the Select Case being chosen and the low end of a range,
  // when they are texts: kept for the run so that a pass allocates nothing.
  std::string caseValue;
  std::string caseLow;
};

// The evaluation being watched, if any: every evaluation nested inside it is
// part of it.
struct Watching {
  bool on = false;
  bool never = false;    // never remembered at this position
  bool sawText = false;  // a variable held a text
  int depth = 0;         // ExpressionDepth of the watched evaluation
  int deepest = 0;
  int height = 0;
  std::uint16_t lastRead = 0;  // where the last token read from the text started
  bool readFresh = false;      // the last token was read from the text, not taken back
  Program program;
  std::vector<Step> steps;
};

// ---------------------------------------------------------------------------
// All of it: part of the run's state (script/state.h). parts is what the
// process was told to compile (QM_PLAIN_READING), kept when the rest is reset.
struct CompiledReadingRecord {
  TokenMemory tokens;
  ExpressionMemory expressions;
  Watching watched;
  StatementMemory statements;
  unsigned parts = AllParts;
};

}  // namespace compiled
