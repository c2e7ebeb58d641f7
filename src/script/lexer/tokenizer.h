// The tokenizer: reads the locked script text one token per call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/lexer/tokens.h"
#include "script/state.h"

int NextChar();
int PeekChar();
void UngetChar();
// The next token, with nothing pushed back: what the run remembers of the
// position, else the token read from the text.
[[nodiscard]] Token ReadNextToken();
// The next token: the one pushed back first (taken here, since statements and
// expressions mostly take back the token that ended what came before).
[[nodiscard]] inline Token NextToken() {
  EngineStateRecord& s = EngineState;
  const Token pushed = s.PushedToken;
  if (pushed != 0) {
    s.PushedToken = 0;
    return pushed;
  }
  return ReadNextToken();
}
// NextToken without the push-back slot: the next token read from the text.
[[nodiscard]] Token NextTokenByCharacters();
// Reads a run of identifier characters into a 42-byte buffer (at most 41 kept).
void ReadIdentifier(char* buffer42);
// ReadIdentifier, returning the number of characters kept (0..41).
int ReadIdentifierLength(char* buffer42);
[[nodiscard]] Token ClassifyName(bool declaring);
[[nodiscard]] Token ReadNumberLiteral();
[[nodiscard]] Token ReadStringLiteral();
// When the next word on the same line is `lowerWord` (letter case aside), reads
// it and returns true; otherwise leaves the reader where it was. Reads raw
// characters, so it never resolves a name.
bool TakeWordOnLine(const char* lowerWord);
// Case-insensitive comparison of names (the classic lstrcmpi on ASCII letters).
bool NamesEqual(const char* a, const char* b);

// What a name stands for. The tokenizer only reads names; the run's names are
// known above it, which supplies these three (script/eval/names.cpp). A name
// is given by its characters (not terminated) and their number; key is its
// FoldedNameKey.
//
// A name just read, the reader just behind it: a keyword, a declared variable,
// or whatever the control-reference resolver makes of it.
[[nodiscard]] Token ClassifyReadName(const char* name, std::size_t length, std::uint64_t key, bool declaring);
// What the text alone tells of a name once the run's declarations are made: a
// keyword's code, or TokVariable for a Variant variable (its index goes to
// variable), or 0 for any other name.
[[nodiscard]] Token FixedNameMeaning(const char* name, std::size_t length, std::uint64_t key,
                                     std::int16_t& variable);
// A name that is neither keyword nor Variant variable, the reader just behind
// it: TokNewName in skipped code, else what the resolver makes of it.
[[nodiscard]] Token ClassifyOtherName(const char* name, std::size_t length, bool declaring);

// Variant variable index as the token of the name as written: TokenName,
// VariableIndex and VariableKind 1. Returns TokVariable.
Token TakeVariantVariable(const char* name, std::size_t length, int index);

// A run may remember what reading its text gives at each position, since the
// text is locked for the run and the declarations are made before the first
// statement: token kinds, numbers, strings, keywords, the spans of names and
// which of them are Variant variables, the ends of statements with their
// EndKind. Names of anything else are resolved afresh on every reading, and a
// reading that reports an error is never remembered, so it reports again at
// the same moment and place.
//
// Starts remembering for the current text (nothing is known yet); the text must
// stay as it is until ForgetTokens.
void RememberTokens();
void ForgetTokens();
// The length of the text the run remembers readings of; 0 while it remembers
// nothing (no run, an empty text, or remembering switched off).
[[nodiscard]] std::size_t RememberedLength();
// Whether the run compiles anything (every part, unless QM_PLAIN_READING is
// set in the environment: script/compiled/tables.h): off, every token is read
// from the text, the reference that the compiled reading must agree with.
void SetTokenMemory(bool on);
[[nodiscard]] bool TokenMemoryOn();

// What the run remembers of the token at pos, with nothing pushed back: a
// Variant variable whose name has at most seven characters (its index, the
// name and its terminator as one word, as reading it writes TokenName), a
// keyword or operator, which writes nothing but the reader's position,
// another token, or nothing yet; and where reading it leaves the reader.
struct RememberedStart {
  // LineEnd: the end of a statement, which writes EndKind endKind.
  // LongVariable: a Variant variable of a longer name, which stands at nameAt
  // in the text, nameLength characters.
  enum Kind : std::uint8_t { NotYet, ShortVariable, LongVariable, Keyword, LineEnd, Other } kind = NotYet;
  std::int16_t endKind = 0;
  Token token = 0;
  std::int16_t index = 0;
  std::uint64_t nameWord = 0;
  std::uint16_t nameAt = 0;
  std::uint8_t nameLength = 0;
  std::uint16_t next = 0;
};
[[nodiscard]] RememberedStart RememberedTokenAt(std::uint16_t pos);
// What RememberedLineTest remembers at pos: 0 not known yet, 1 true, 2 false.
[[nodiscard]] std::int8_t RememberedLineTestAt(std::uint16_t pos);
// What RememberedEndIfTake remembers at pos: 0 not known yet, NoEndIfBehind
// none, else where taking the If leaves the reader.
inline constexpr std::uint16_t NoEndIfBehind = 0xFFFF;
[[nodiscard]] std::uint16_t RememberedEndIfAt(std::uint16_t pos);

// How passing over code ends is the text's own affair as well: from a
// position, with nothing pushed back, it always ends at the same place, at the
// same token, having written the same EndKind, unless it reports an error.
// What passes over code keeps it for the run's length, by where it started.
// The kinds of pass are listed in script/compiled/tables.h.
using compiled::PassOver;
using compiled::PassOverKinds;
// A pass of this kind from ReadPos that the run remembers is made again at
// once: the reader stands where it ended, PushedToken is what it left (the
// token it ended at, or 0), EndKind is what it left and SkipMode is 0. False
// when none is remembered.
[[nodiscard]] bool RepeatPassOver(PassOver kind);
// Watches a pass over code from ReadPos (nothing pushed back); Ended, called
// where the pass has ended, remembers it unless an error was reported on the way.
class PassOverWatch {
 public:
  PassOverWatch(PassOver kind, bool watch);
  ~PassOverWatch();
  PassOverWatch(const PassOverWatch&) = delete;
  PassOverWatch& operator=(const PassOverWatch&) = delete;
  void Ended();

 private:
  PassOver kind_;
  bool watching_ = false;
  std::uint16_t start_ = 0;
  std::int16_t endKindBefore_ = 0;
};
// A test of the text at ReadPos that depends on nothing else (the form of an
// If line behind Then), made once per position while the run remembers.
[[nodiscard]] bool RememberedLineTest(bool (*test)());
// Taking the word If behind End at ReadPos, which moves the reader behind it
// when it is there and depends on the text alone: take runs once per position
// while the run remembers, and later takings at the position repeat its answer
// and its move.
[[nodiscard]] bool RememberedEndIfTake(bool (*take)());
