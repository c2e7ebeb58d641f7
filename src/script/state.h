// Every record of a script run, in one place: the reader and its last token,
// the run's flags and nesting, the current value, the variables, the InputBox
// request, the stop keys, the journal's bookkeeping and what the run compiled
// of its text. Everything else of the
// interpreter works on these; they depend on nothing of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"
#include "hostapi/number_form.h"
#include "platform/platform.h"
#include "script/compiled/tables.h"
#include "script/lexer/tokens.h"

// ---------------------------------------------------------------------------
// The reader, the run's flags and the last token.
struct EngineStateRecord {
  // The run: the edit control's own buffer, read in place.
  const char* ScriptText = nullptr;
  std::uint16_t ScriptLength = 0;
  std::uint16_t ReadPos = 0;
  Token PushedToken = 0;
  std::int16_t ErrorFlag = 0;    // 0 running, 1 error reported, 2 stopped or Exit Script
  std::int16_t ExitRequest = 0;  // 0 none, 1 Exit Do travelling out, 2 Exit For travelling out
  std::int16_t DoDepth = 0;
  std::int16_t ForDepth = 0;
  std::int16_t SkipMode = 0;
  std::int16_t CompareMode = 1;  // 1 Binary, 2 Text
  // The undo journal (kept from run to run).
  HGLOBAL JournalHandle = 0;
  std::uint32_t JournalCapacity = 0;
  std::uint32_t JournalUsed = 0;
  std::int16_t UndoMenuState = 0;  // 0 "&Undo Script", 1 "&Redo Script"
  std::int16_t JournalFullReported = 0;
  // The last token.
  std::int16_t EndKind = 0;  // 1 line break or comment, 2 colon
  char TokenName[42] = {};
  double TokenNumber = 0;
  char TokenText[202] = {};
  std::int16_t VariableIndex = 0;
  std::int16_t VariableKind = 0;  // 1 Variant, 2 Control
  // The last control and property.
  ControlRef CurrentControl = 0;
  std::int16_t CurrentProperty = -1;
  std::int16_t CurrentPropertyType = 0;
  char CurrentPropertyName[42] = {};
  // Who runs: the edit control the text is read from (an error places its
  // caret) and the window that owns the run's dialogs, both given by whoever
  // starts the run and kept after it ends.
  HWND RunEditControl = 0;
  HWND RunOwner = 0;
  // The nesting of the running calls: a run in progress (a second one does
  // not start inside it), statements inside block statements, expressions
  // inside parentheses, unary operators and argument lists.
  bool Running = false;
  int StatementDepth = 0;
  int ExpressionDepth = 0;
};

extern EngineStateRecord EngineState;

inline constexpr const char* ApplicationTitle = "Quilmark";

// A script nested deeper than the levels of script/limits.h is refused with
// this message instead of overflowing the host thread's stack.
inline constexpr const char* OutOfStackMessage = "Out of stack space";

// ---------------------------------------------------------------------------
// The current value: every evaluation leaves its result here.
using ValueKind = std::int16_t;
inline constexpr ValueKind KindFailed = 0;
inline constexpr ValueKind KindNumber = 1;
inline constexpr ValueKind KindText = 2;
inline constexpr ValueKind KindPicture = 3;

void FormatNumber(double x, std::string& out);  // the language's text form of a number

struct CurrentValueRecord {
  double number = 0;

  // The text reading. Kept whole: a long property text or a long concatenation
  // is never cut here (only the language's own limits apply elsewhere). After
  // SetCurrentNumber it is the number's text form, written out the first time
  // somebody reads it: most results of arithmetic are only ever read as numbers.
  const std::string& Text() {
    if (textPending) {
      FormatNumber(number, storedText);
      textPending = false;
      readingKnown = false;
      sourceVariable = -1;
    } else if (sourceVariable >= 0) {
      TakeSourceText();
    }
    return storedText;
  }
  // The length of Text(), without writing a variable's text out here.
  std::size_t TextLength();
  // The text for writing; whoever writes it sets number to go with it.
  std::string& MutableText() {
    textPending = false;
    readingKnown = false;
    sourceVariable = -1;
    return storedText;
  }
  // The number's text form is not written out yet.
  bool TextPending() const { return textPending; }
  // With the text written: number is the numeric reading of the text, and
  // readingKind its number test, so a variable that stores this value need not
  // read its text again.
  bool ReadingKnown() const { return readingKnown; }
  ValueKind ReadingKind() const { return readingKind; }

  // With sourceVariable set and no text pending, the text is that Variant
  // variable's, copied here the first time it is read: a variable read into
  // the current value is mostly only measured or stored again. Only a store
  // changes a variable, and a store always stores the current value, so the
  // variable's text stays the current value's text as long as it is its
  // source. While a number's text is pending, sourceVariable means nothing.
  void TakeSourceText();

  // Read through the accessors above; written only by the routines that set
  // the current value and by a variable read into it.
  std::string storedText;
  int sourceVariable = -1;  // -1: storedText holds the text itself
  bool textPending = false;
  bool readingKnown = false;
  ValueKind readingKind = KindNumber;
};

extern CurrentValueRecord CurrentValue;

// ---------------------------------------------------------------------------
// Variant and Control variables of a run.
// The text of a Variant variable. Short texts, as numbers and most words are,
// live inside the record itself; longer ones on the heap.
class VariableText {
 public:
  static constexpr std::size_t ShortCapacity = MaxNumberTextLength;

  std::string_view View() const {
    return onHeap_ ? std::string_view(long_) : std::string_view(short_, static_cast<std::size_t>(length_));
  }
  void Assign(std::string_view t) {
    if (t.size() <= ShortCapacity) {
      // An empty view may have no data at all.
      if (!t.empty()) std::memcpy(short_, t.data(), t.size());
      length_ = static_cast<std::uint8_t>(t.size());
      onHeap_ = false;
    } else {
      long_.assign(t.data(), t.size());
      onHeap_ = true;
    }
  }
  bool OnHeap() const { return onHeap_; }
  // Appends to a text kept on the heap.
  void AppendLong(std::string_view t) { long_.append(t.data(), t.size()); }
  // A text longer than ShortCapacity, taken over from t; t is left with the
  // previous long buffer, whatever it holds.
  void TakeLong(std::string& t) {
    long_.swap(t);
    onHeap_ = true;
  }
  // The whole buffer of a number's text form, of which length characters count.
  void AssignNumberText(const char (&text)[MaxNumberTextLength], std::size_t length) {
    static_assert(ShortCapacity == MaxNumberTextLength);
    std::memcpy(short_, text, ShortCapacity);
    length_ = static_cast<std::uint8_t>(length);
    onHeap_ = false;
  }

 private:
  char short_[ShortCapacity] = {};
  std::uint8_t length_ = 0;
  bool onHeap_ = false;
  std::string long_;
};

// A Variant variable keeps its value as text. The numeric reading of that text
// and its number test are remembered beside it once worked out, since a loop
// reads the same variable again and again: they are what reading the text
// gives, never anything else, and every store replaces them with the text.
//
// A number stored is kept as the number until somebody reads the text: its
// text form is written out then, exactly as the store would have written it.
// A loop's counter and sums are mostly read back only as numbers.
// Whether the text form of a magnitude that is no whole number is its exact
// decimal expansion, written without an exponent, so that it reads back as
// the number itself: m is M / 2^k, M whole, and M * 5^k (its digits) has at
// most the 15 digits the text form writes. 0.5, 2.75 and 1234.0625 are; 0.1
// (no binary fraction ends) and 1e-5 (written with an exponent) are not.
[[gnu::noinline]] inline bool TextFormIsExact(double m) {
  if (!(m >= 1e-4 && m < 1e15)) return false;
  std::uint64_t digitsBound = 999999999999999;  // M * 5^k below 10^15: M at most this / 5^k
  for (int k = 1; k <= 21; ++k) {
    m *= 2;  // exact: a power of two, far from the ends of the range
    digitsBound /= 5;
    if (m >= 0x1p53) return false;
    if ((m + 0x1p52) - 0x1p52 == m) return static_cast<std::uint64_t>(m) <= digitsBound;
  }
  return false;
}

class VariantVariable {
 public:
  VariantVariable(std::string name, std::string_view text = {});

  const std::string& Name() const { return name_; }
  std::string_view Text() const {
    if (textPending_) WriteNumberText();
    return text_.View();
  }
  // The name as the tokenizer compares it: its length, and its first eight
  // characters folded to small letters, packed into one word.
  std::size_t NameLength() const { return name_.size(); }
  std::uint64_t NameKey() const { return key_; }

  // The numeric reading of the text and its kind by the number test.
  double Reading() {
    if (!readingKnown_) LearnReading();
    return reading_;
  }
  ValueKind ReadingKind() {
    if (!readingKnown_) LearnReading();
    return readingKind_;
  }
  // The text is exactly the language's text form of Reading().
  bool TextIsNumberForm() const { return numberForm_; }
  // The number an operator takes from the variable: its reading, when it holds
  // a number (its text is a number's text form, or passes the number test);
  // false when it holds another text.
  [[gnu::always_inline]] bool TakeNumber(double& x) {
    if (numberReady_) {
      x = reading_;
      return true;
    }
    x = Reading();
    return numberForm_ || readingKind_ == KindNumber;
  }

  // Appends tail to a text kept on the heap, which leaves the variable as
  // storing the joined text would; false, nothing done, for any other text.
  bool AppendToLongText(std::string_view tail) {
    if (textPending_ || !text_.OnHeap()) return false;
    text_.AppendLong(tail);
    numberForm_ = false;
    // A text that starts with anything but white space, a sign, a digit or
    // the point reads as 0 and is no number, whatever follows its start.
    const int first = static_cast<unsigned char>(text_.View()[0]);
    if (IsSpaceChar(first) || IsDigitChar(first) || first == '+' || first == '-' || first == '.') {
      readingKnown_ = false;
    } else {
      reading_ = 0;
      readingKind_ = KindText;
      readingKnown_ = true;
    }
    numberReady_ = false;
    return true;
  }

  // Takes the current value: its text, or a number whose text is not written
  // out yet as that number, to be written out when first read. self is the
  // variable's own index: a long text is taken over, not copied, and the
  // current value reads it from here from then on.
  void Store(CurrentValueRecord& value, int self) {
    if (!value.TextPending()) {
      StoreText(value, self);
      return;
    }
    const double x = value.number;
    pendingNumber_ = x;
    textPending_ = true;
    numberForm_ = true;
    // The text form of a whole number below 1e15 is exact, so it reads back
    // as the number itself; a negative zero is written 0, which reads as a
    // positive one. So is that of a short binary fraction (x + 0.5). Other
    // numbers are read from their text when first needed.
    reading_ = x + 0.0;
    readingKind_ = KindNumber;
    // Below 1e15 a whole number is one that its conversion to a 64-bit
    // integer leaves as it is (the bound, tested first, also keeps NaN and
    // the infinities from the conversion).
    const double magnitude = x < 0 ? -x : x;
    readingKnown_ =
        magnitude < 1e15 && static_cast<double>(static_cast<std::int64_t>(magnitude)) == magnitude;
    if (!readingKnown_) readingKnown_ = TextFormIsExact(magnitude);
    numberReady_ = readingKnown_;
  }

 private:
  void LearnReading();
  void StoreText(CurrentValueRecord& value, int self);
  void WriteNumberText() const;

  std::string name_;
  // The text, unless textPending_: then the text form of pendingNumber_.
  mutable VariableText text_;
  mutable bool textPending_ = false;
  double pendingNumber_ = 0;
  std::uint64_t key_ = 0;
  double reading_ = 0;
  ValueKind readingKind_ = KindNumber;
  bool readingKnown_ = false;
  bool numberForm_ = false;
  bool numberReady_ = false;  // readingKnown_, and numberForm_ or readingKind_ KindNumber
};

struct ControlVariable {
  std::string name;
  ControlRef control = 0;
};
struct VariableTableRecord {
  std::vector<VariantVariable> variants;
  std::vector<ControlVariable> controls;
};
extern VariableTableRecord VariableTable;

inline void CurrentValueRecord::TakeSourceText() {
  const auto index = static_cast<std::size_t>(sourceVariable);
  sourceVariable = -1;
  if (index < VariableTable.variants.size()) {
    const std::string_view text = VariableTable.variants[index].Text();
    storedText.assign(text.data(), text.size());
  }
}

inline std::size_t CurrentValueRecord::TextLength() {
  if (!textPending && sourceVariable >= 0 &&
      static_cast<std::size_t>(sourceVariable) < VariableTable.variants.size())
    return VariableTable.variants[static_cast<std::size_t>(sourceVariable)].Text().size();
  return Text().size();
}

// The first Variant variable of a name of that many identifier characters,
// not necessarily terminated, whose FoldedNameKey is key, letter case aside;
// -1 when none.
inline int FindVariantVariableKey(const char* name, std::size_t length, std::uint64_t key) {
  const std::vector<VariantVariable>& list = VariableTable.variants;
  const std::size_t count = list.size();
  // Names of another length or key never match, letter case aside: only the
  // rest of a long name is compared character by character.
  for (std::size_t i = 0; i < count; ++i) {
    const VariantVariable& v = list[i];
    if (v.NameKey() != key || v.NameLength() != length) continue;
    std::size_t k = 8;
    const char* other = v.Name().data();
    while (k < length &&
           (static_cast<unsigned char>(name[k]) | 0x20u) == (static_cast<unsigned char>(other[k]) | 0x20u))
      ++k;
    if (k >= length) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The InputBox dialog's texts, for its procedure.
struct InputBoxRequestRecord {
  std::string prompt, title, defaultText;
};
extern InputBoxRequestRecord InputBoxRequest;

// ---------------------------------------------------------------------------
// The stop keys. A hook polled with the stop keys: returns true to stop the run as the stop
// keys do (the batch runner's --timeout and Ctrl+C, the fuzzers' pass budget).
using StopRequestHook = bool (*)();

// What PollStopKeys looks at: the asynchronous down state of Ctrl and Shift,
// and the hook; a hook with a gate is polled only while its gate is open
// (a hook that can only say yes once something has happened need not be
// called on every statement before it has).
struct StopWatch {
  const std::atomic<bool>* control;
  const std::atomic<bool>* shift;
  StopRequestHook hook;
  const std::atomic<bool>* gate;
};
extern StopWatch StopKeys;

// ---------------------------------------------------------------------------
// What the run compiled of its text (script/compiled/tables.h says what).
extern compiled::CompiledReadingRecord Compiled;

// Every record above as a fresh world has it: no run, no journal, no value,
// no variables, no request, no stop hook, nothing compiled (the parts to
// compile stay as they were set).
void ResetScriptState();

// The index of the first Control variable of that name, letter case aside; -1 when none.
int FindControlVariable(const char* name);
