// While, Do, For, Exit and Option Compare.
#include "script/stmt/loops.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/limits.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "script/stmt/skip.h"
#include "script/stmt/variables.h"

namespace {

// The end of a loop's header line; the end of the text lets the body report the missing closer.
bool IsHeaderEnd(Token t) { return t == TokEndOfStatement || t == TokEndOfText; }

// After a statement of a loop's body: an error ends the loop, a request of the
// loop's own kind is taken, any other request travels outward.
enum class BodyState { Go, Error, Taken, Outward };

BodyState LookAtState(std::int16_t ownRequest) {
  if (EngineState.ErrorFlag != 0) return BodyState::Error;
  if (EngineState.ExitRequest == 0) return BodyState::Go;
  if (EngineState.ExitRequest == ownRequest) {
    EngineState.ExitRequest = 0;
    return BodyState::Taken;
  }
  EngineState.PushedToken = TokEndOfStatement;
  return BodyState::Outward;
}

enum class DoForm { Bottom, TopWhile, TopUntil };

// Once every statement of a loop's body is remembered whole, its passes run
// without the reader: each statement leaves in the reader what the text alone
// decides, so the reader is put where reading would have left it only where
// the passes end, stop, or hand a statement over to reading (an If whose
// condition is true, a value the steps cannot take).
enum class Passes {
  Ended,          // the loop ended: its test said so
  Stopped,        // the stop keys stopped the run
  HandedOver,     // one statement ran by reading; the pass goes on from the reader
  TestByReading,  // a While's pass ran; its condition must be read
  NotNow,         // nothing ran
};

// Which way each If and Select Case of a pass went, for putting the reader in
// place, by its place k in the body: an If that ran nothing but its
// conditions, one that ran its first block, its Else block or the block of
// its ElseIf m (WayArm + m); for a Select Case, WayArm + the case that ran
// (their count: none held). Only the places of Ifs and Select Cases count
// (RememberedBody::branches), each written by every pass that gets past it.
inline constexpr std::uint8_t WayNone = 0;
inline constexpr std::uint8_t WayFirst = 1;
inline constexpr std::uint8_t WayElse = 2;
inline constexpr std::uint8_t WayArm = 3;
static_assert(WayArm + compiled::MaxCases < 256 && WayArm + compiled::MaxArms < 256);
struct PassPaths {
  std::uint8_t way[compiled::MaxBodyStatements] = {};
  void CopyFrom(const PassPaths& o, const RememberedBody& b) {
    for (const std::uint8_t k : b.branches) way[k] = o.way[k];
  }
  bool Same(const PassPaths& o, const RememberedBody& b) const {
    for (const std::uint8_t k : b.branches)
      if (way[k] != o.way[k]) return false;
    return true;
  }
};

// The reader behind the first `done` statements of a remembered body, which
// starts where the reader stands, the Ifs and Select Cases gone as `paths` says.
void SettleInside(const RememberedBody& b, std::size_t done, const PassPaths& paths) {
  for (std::size_t i = 0; i < done; ++i) {
    const RememberedStatement& a = RememberedStatementNumber(b.statements[i]);
    const std::uint8_t way = paths.way[i];
    if (a.kind == StatementKind::Select)
      FinishCase(a, way - WayArm);
    else if (a.kind == StatementKind::Assignment || way == WayNone)
      FinishStatement(a);
    else if (way == WayFirst)
      FinishTrueIf(a, TrueBlockNumber(a.trueBlock - 1));
    else if (way == WayElse)
      FinishElseIf(a, TrueBlockNumber(a.elseBlock - 1));
    else
      FinishArmIf(a, way - WayArm, TrueBlockNumber(ArmOf(a, way - WayArm).block));
  }
}

// The statements of block b, run as remembered: true once they all ran.
// Otherwise the reader is put in place (settleIn(j): behind the block's first
// j statements) and statement j goes on by reading (resume), with the rest of
// its block and statement; false, the pass handed over or stopped (result).
template <class SettleIn, class Resume>
bool RunRememberedBlock(const RememberedBody& b, const SettleIn& settleIn, const Resume& resume,
                        Passes& result) {
  for (std::size_t j = 0; j < b.statements.size(); ++j) {
    const RememberedStatement& c = RememberedStatementNumber(b.statements[j]);
    if (StopKeysSay()) {
      settleIn(j);
      TakeStatementName(c);
      StopRun();
      result = Passes::Stopped;
      return false;
    }
    if (TakeAssignmentDeferred(c)) continue;
    settleIn(j);
    TakeStatementName(c);
    resume(b.statements[j]);
    result = Passes::HandedOver;
    return false;
  }
  return true;
}

// Statement number `number` of a pass, k-th of its body, handed over to
// reading whole, nothing of it run yet: false, result set.
template <class Settle>
bool HandOverStatement(int number, std::size_t k, const Settle& settle, Passes& result) {
  settle(k);
  TakeStatementName(RememberedStatementNumber(number));
  RunRememberedStatementRest(number);
  result = Passes::HandedOver;
  return false;
}

// The first block of If number `number`, its condition true, or its Else
// block or an ElseIf's block, the conditions before it false, run as
// remembered: true once it all ran; else false, the pass handed over.
// Which block of an If runs: its first, its Else, or (0 on) an ElseIf's.
inline constexpr int FirstBlock = -2;
inline constexpr int ElseBlock = -1;

template <class Settle>
bool RunRememberedIfBlock(int number, int which, std::size_t k, const Settle& settle, Passes& result) {
  const RememberedStatement& a = RememberedStatementNumber(number);
  const bool otherwise = which == ElseBlock;
  const int block = which == FirstBlock ? (a.trueBlock > 0 ? a.trueBlock - 1 : RememberedTrueBlock(number))
                    : otherwise         ? a.elseBlock - 1
                                        : ArmOf(a, static_cast<std::size_t>(which)).block;
  // The block's statements run one level deeper.
  if (block < 0 || EngineState.StatementDepth + 1 >= MaxBlockNesting)
    return HandOverStatement(number, k, settle, result);
  const RememberedBody& b = TrueBlockNumber(block);
  if (!BlockMayRunDeferred(b)) return HandOverStatement(number, k, settle, result);
  const auto settleIn = [&](std::size_t j) {
    settle(k);
    if (otherwise)
      SettleInElseBlock(a, b, j);
    else if (which == FirstBlock)
      SettleInTrueBlock(a, b, j);
    else
      SettleInArm(a, static_cast<std::size_t>(which), b, j);
  };
  const auto resume = [&](int statement) {
    if (otherwise)
      RunRememberedElseStatementRest(statement);
    else
      RunRememberedBlockStatementRest(statement, a.start);
  };
  return RunRememberedBlock(b, settleIn, resume, result);
}

// The block of case `chosen` of Select Case number `number`, run as
// remembered: true once it all ran; else false, the pass handed over.
template <class Settle>
bool RunRememberedCaseBlock(int number, std::size_t chosen, std::size_t k, const Settle& settle,
                            Passes& result) {
  const RememberedStatement& a = RememberedStatementNumber(number);
  const RememberedBody& b = TrueBlockNumber(CaseOf(a, chosen).block);
  // The block's statements run one level deeper.
  if (EngineState.StatementDepth + 1 >= MaxBlockNesting || !BlockMayRunDeferred(b))
    return HandOverStatement(number, k, settle, result);
  const auto settleIn = [&](std::size_t j) {
    settle(k);
    SettleInCase(a, chosen, j);
  };
  return RunRememberedBlock(b, settleIn, RunRememberedCaseStatementRest, result);
}

// The statements of a pass, from the start of the body; Passes::NotNow once
// they all ran. settle(k) puts the reader where reading leaves it behind the
// first k statements of the pass.
template <class Settle>
[[gnu::always_inline]] inline Passes RunRememberedBody(const RememberedBody& b, PassPaths& paths,
                                                       const Settle& settle) {
  const std::size_t count = b.statements.size();
  for (std::size_t k = 0; k < count; ++k) {
    const int number = b.statements[k];
    const RememberedStatement& a = RememberedStatementNumber(number);
    if (StopKeysSay()) {
      settle(k);
      TakeStatementName(a);
      StopRun();
      return Passes::Stopped;
    }
    if (a.kind == StatementKind::Assignment) {
      if (TakeAssignmentDeferred(a)) continue;
    } else if (a.kind == StatementKind::Select) {
      const int chosen = ChooseCase(a);
      if (chosen >= 0) {
        const auto c = static_cast<std::size_t>(chosen);
        Passes result = Passes::NotNow;
        if (c < a.armCount && !RunRememberedCaseBlock(number, c, k, settle, result)) return result;
        paths.way[k] = static_cast<std::uint8_t>(WayArm + c);
        continue;
      }
    } else {
      ValueKind r = KindFailed;
      if (TakeConditionDeferred(a.program, r) && r == KindNumber) {
        int which = CurrentValue.number != 0 ? FirstBlock : ElseBlock;
        bool read = false;
        for (std::size_t m = 0; which == ElseBlock && m < a.armCount; ++m) {
          if (!TakeArmConditionDeferred(ArmOf(a, m).program, r) || r != KindNumber) {
            read = true;
            break;
          }
          if (CurrentValue.number != 0) which = static_cast<int>(m);
        }
        if (!read) {
          if (which == ElseBlock && a.elseBlock == 0) {
            paths.way[k] = WayNone;
            continue;
          }
          Passes result = Passes::NotNow;
          if (!RunRememberedIfBlock(number, which, k, settle, result)) return result;
          paths.way[k] = which == FirstBlock  ? WayFirst
                         : which == ElseBlock ? WayElse
                                              : static_cast<std::uint8_t>(WayArm + which);
          continue;
        }
      }
    }
    settle(k);
    TakeStatementName(a);
    RunRememberedStatementRest(number);
    return Passes::HandedOver;
  }
  return Passes::NotNow;
}

// The passes of a loop whose body the run remembers whole. A pass is what
// reading does from the top of one pass to the top of the next: pre() (what
// comes before the body's first statement), the body's statements, post()
// (the closing word and what follows it). The passes are owed, the reader
// left where it stood, and put in place only where the passes end, stop or
// hand over. A pass writes into the reader what the ways its Ifs and Select
// Cases went decide, the same every time they go those ways; so of the passes
// owed, one of each way, put in place in the order of the last pass that went
// it, leaves in the reader what all of them would: each field holds what the
// last pass that wrote it wrote. A few ways are kept; a pass that goes yet
// another way first puts the reader in place for the way longest not gone.
template <class Pre, class Post>
class RememberedPasses {
 public:
  RememberedPasses(int bodyNumber, Pre pre, Post post)
      : body_(RememberedBodyNumber(bodyNumber)), pre_(pre), post_(post) {}

  // Whether the body may run so, as the run stands now.
  bool MayRun() const {
    return EngineState.StatementDepth < MaxBlockNesting &&
           StatementsMayRunDeferred(body_.statements.data(), body_.statements.size());
  }
  // The reader at the top of a pass, as reading leaves it.
  void SettleAtTop() {
    while (owedCount_ != 0) SettleOldest();
  }
  // The reader behind the first `done` statements of the pass under way.
  void Settle(std::size_t done) {
    SettleAtTop();
    pre_();
    SettleInside(body_, done, paths_);
  }
  // The statements of one pass; Passes::NotNow once they all ran. A body of
  // assignments alone goes one way every time.
  [[gnu::always_inline]] Passes Body() {
    const auto settle = [this](std::size_t done) { Settle(done); };
    if (!body_.assignmentsOnly) return RunRememberedBody(body_, paths_, settle);
    const std::size_t count = body_.statements.size();
    for (std::size_t k = 0; k < count; ++k) {
      const RememberedStatement& a = RememberedStatementNumber(body_.statements[k]);
      if (StopKeysSay()) {
        settle(k);
        TakeStatementName(a);
        StopRun();
        return Passes::Stopped;
      }
      if (TakeAssignmentDeferred(a)) continue;
      settle(k);
      TakeStatementName(a);
      RunRememberedStatementRest(body_.statements[k]);
      return Passes::HandedOver;
    }
    return Passes::NotNow;
  }
  // The pass under way ran up to the top of the next one.
  [[gnu::always_inline]] void EndPass() {
    // A body of assignments alone goes one way only.
    if (body_.assignmentsOnly && owedCount_ != 0) return;
    ++passes_;
    // Mostly the way the pass before went.
    if (owedCount_ != 0 && paths_.Same(owed_[newest_].paths, body_)) {
      owed_[newest_].last = passes_;
      return;
    }
    EndOtherPass();
  }
  std::size_t Statements() const { return body_.statements.size(); }

 private:
  // EndPass of a pass that went another way than the one before.
  [[gnu::noinline]] void EndOtherPass() {
    for (std::size_t i = 0; i < owedCount_; ++i) {
      if (paths_.Same(owed_[i].paths, body_)) {
        owed_[i].last = passes_;
        newest_ = i;
        return;
      }
    }
    if (owedCount_ == OwedWays) SettleOldest();
    owed_[owedCount_].paths.CopyFrom(paths_, body_);
    owed_[owedCount_].last = passes_;
    newest_ = owedCount_++;
  }
  // The reader put in place for the way owed longest not gone, which is then
  // owed no more.
  [[gnu::noinline]] void SettleOldest() {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < owedCount_; ++i)
      if (owed_[i].last < owed_[oldest].last) oldest = i;
    const PassPaths& way = owed_[oldest].paths;
    pre_();
    SettleInside(body_, body_.statements.size(), way);
    post_();
    --owedCount_;
    if (oldest != owedCount_) {
      owed_[oldest].paths.CopyFrom(owed_[owedCount_].paths, body_);
      owed_[oldest].last = owed_[owedCount_].last;
      if (newest_ == owedCount_) newest_ = oldest;
    }
  }

  static constexpr std::size_t OwedWays = 4;
  struct OwedWay {
    PassPaths paths;
    std::uint64_t last = 0;  // the last pass that went it
  };
  const RememberedBody& body_;
  PassPaths paths_;
  OwedWay owed_[OwedWays];
  std::size_t owedCount_ = 0;
  std::size_t newest_ = 0;  // the way of the last pass, while any is owed
  std::uint64_t passes_ = 0;
  Pre pre_;
  Post post_;
};

// Passes of a For loop whose body the run remembers whole, from the top of a
// pass with the reader behind Next.
Passes RunRememberedForPasses(int bodyNumber, VariantVariable& counter, int index, double limit, double step,
                              std::uint16_t body) {
  RememberedPasses passes(
      bodyNumber,
      [body]() {
        EngineState.ReadPos = body;
        EngineState.PushedToken = 0;
      },
      [next = RememberedBodyNumber(bodyNumber).closeNext]() {
        EngineState.ReadPos = next;
        EngineState.PushedToken = 0;
      });
  if (!passes.MayRun()) return Passes::NotNow;
  for (;;) {
    const double v = counter.Reading();
    if (step > 0 ? !(v <= limit) : !(v >= limit)) {
      passes.SettleAtTop();
      return Passes::Ended;
    }
    if (StopKeysSay()) {
      passes.SettleAtTop();
      StopRun();
      return Passes::Stopped;
    }
    const Passes pass = passes.Body();
    if (pass != Passes::NotNow) return pass;
    passes.EndPass();
    SetCurrentNumber(counter.Reading() + step);
    counter.Store(CurrentValue, index);
  }
}

// Passes of a Do While or Do Until loop whose body and condition the run
// remembers whole, from the top of a pass (before its condition) with the
// reader where the condition starts.
Passes RunRememberedDoPasses(int bodyNumber, std::uint16_t conditionPos, int condition, bool topWhile) {
  // Behind the condition and its line's end.
  const auto behindCondition = [condition]() {
    FinishProgram(condition);
    EngineState.PushedToken = 0;
  };
  RememberedPasses passes(bodyNumber, behindCondition, [conditionPos]() {
    EngineState.ReadPos = conditionPos;
    EngineState.PushedToken = 0;
  });
  if (!passes.MayRun()) return Passes::NotNow;
  for (;;) {
    ValueKind r = KindFailed;
    // A condition that is no number is read, which reports it.
    if (!TakeConditionDeferred(condition, r) || r != KindNumber) {
      passes.SettleAtTop();
      return Passes::TestByReading;
    }
    const bool ends = topWhile != (CurrentValue.number != 0);
    if (ends || StopKeysSay()) {
      passes.SettleAtTop();
      behindCondition();
      if (ends) return Passes::Ended;
      StopRun();
      return Passes::Stopped;
    }
    const Passes pass = passes.Body();
    if (pass != Passes::NotNow) return pass;
    passes.EndPass();
  }
}

// Passes of a While loop whose body and condition the run remembers whole,
// from the top of a pass (its condition true) with the reader at the body.
Passes RunRememberedWhilePasses(int bodyNumber, std::uint16_t conditionPos, int condition) {
  EngineStateRecord& s = EngineState;
  // Behind Wend and the condition: at the body again.
  RememberedPasses passes(
      bodyNumber, []() {},
      [conditionPos, condition]() {
        EngineState.ReadPos = conditionPos;
        EngineState.PushedToken = 0;
        FinishProgram(condition);
        EngineState.PushedToken = 0;
      });
  if (!passes.MayRun()) return Passes::NotNow;
  for (;;) {
    if (StopKeysSay()) {
      passes.SettleAtTop();
      StopRun();
      return Passes::Stopped;
    }
    const Passes pass = passes.Body();
    if (pass != Passes::NotNow) return pass;
    ValueKind r = KindFailed;
    if (!TakeConditionDeferred(condition, r)) {
      passes.Settle(passes.Statements());
      s.ReadPos = conditionPos;
      s.PushedToken = 0;
      return Passes::TestByReading;
    }
    passes.EndPass();
    // Later passes do not test the kind: a text counts as false.
    if (r != KindNumber || CurrentValue.number == 0) {
      passes.SettleAtTop();
      return Passes::Ended;
    }
  }
}

// How a pass of a loop's body, run by reading, ended.
enum class BodyEnd { Closed, Taken, Error, Outward };

// The statements of one pass of a loop's body, by reading, from the reader (or
// from where a statement handed over by the compiled passes left it) up to the
// word that closes the body: the loop's own Exit request taken, any other
// travelling outward. One body loop for For, While and Do.
BodyEnd RunBodyByReading(Token closer, const char* missingMessage, std::int16_t ownRequest, bool handedOver) {
  for (;;) {
    if (handedOver) {
      handedOver = false;
    } else if (RunRememberedStatements()) {
      const Token t = NextToken();
      if (t == closer) return BodyEnd::Closed;
      if (EngineState.ErrorFlag != 0) return BodyEnd::Error;
      if (t == TokEndOfText) {
        ReportError(missingMessage);
        return BodyEnd::Error;
      }
      DispatchStatement(t, true);
    }
    switch (LookAtState(ownRequest)) {
      case BodyState::Go: break;
      case BodyState::Error: return BodyEnd::Error;
      case BodyState::Outward: return BodyEnd::Outward;
      case BodyState::Taken: return BodyEnd::Taken;
    }
  }
}

// Passing over the rest of a loop ends as it ended before from the same place.
bool PassOverRest(PassOver kind, Token opener, const char* missingMessage) {
  if (RepeatPassOver(kind)) return true;
  PassOverWatch watch(kind, true);
  if (!SkipStatements(opener, StatementCloser(opener), missingMessage)) return false;
  watch.Ended();
  return true;
}

}  // namespace

// While condition ... Wend: tested before each pass; the body is passed over once it is false.
void RunWhile() {
  const std::uint16_t conditionPos = EngineState.ReadPos;
  if (EvaluateExpression() != KindNumber) {
    ReportError("Invalid \"while\" condition");
    return;
  }
  if (!IsHeaderEnd(NextToken())) {
    ReportError("Expected: end-of-statment");
    return;
  }
  bool go = CurrentValue.number != 0;
  const std::uint16_t body = EngineState.ReadPos;
  bool passRan = false;
  while (go) {
    bool handedOver = false;
    bool testByReading = false;
    // Once a pass has run by reading, the body and the condition may be remembered whole.
    int condition = -1;
    const int remembered = passRan ? RememberedBodyAt(body, KwWend) : -1;
    if (remembered >= 0 && ConditionMayRunDeferred(conditionPos, condition)) {
      const Passes passes = RunRememberedWhilePasses(remembered, conditionPos, condition);
      if (passes == Passes::Ended) break;
      if (passes == Passes::Stopped) return;
      handedOver = passes == Passes::HandedOver;
      testByReading = passes == Passes::TestByReading;
    }
    passRan = true;
    if (!handedOver && !testByReading && PollStopKeys()) return;
    // While takes no Exit request of its own.
    if (!testByReading && RunBodyByReading(KwWend, "While without Wend", 0, handedOver) != BodyEnd::Closed)
      return;
    // Later passes do not test the kind: a text counts as false.
    EngineState.ReadPos = conditionPos;
    EngineState.PushedToken = 0;
    const ValueKind kind = EvaluateExpression();
    if (EngineState.ErrorFlag != 0) return;
    static_cast<void>(NextToken());
    if (EngineState.ErrorFlag != 0) return;
    go = kind == KindNumber && CurrentValue.number != 0;
  }
  PassOverRest(PassOver::WhileRest, KwWhile, "While without Wend");
}

// Do [While|Until cond] ... Loop [While|Until cond]: exactly one condition, at the top or the bottom.
void RunDo() {
  DoForm form = DoForm::Bottom;
  const Token head = NextToken();
  if (head == KwWhile) {
    form = DoForm::TopWhile;
  } else if (head == KwUntil) {
    form = DoForm::TopUntil;
  } else if (head != TokEndOfStatement) {
    ReportError("\"While\" or \"Until\" missing");
    return;
  }
  const std::uint16_t p = EngineState.ReadPos;
  ++EngineState.DoDepth;
  bool bottomUntil = false;  // the bottom form, once its Loop was read
  bool bottomKnown = false;
  std::uint16_t body = 0;  // a top-tested loop's body, once its first pass has read it
  for (;;) {
    bool handedOver = false;
    // Once a pass has run by reading, the body and the condition may be remembered whole.
    int condition = -1;
    const int remembered = body != 0 ? RememberedBodyAt(body, KwLoop) : -1;
    if (remembered >= 0 && ConditionMayRunDeferred(p, condition)) {
      const Passes passes = RunRememberedDoPasses(remembered, p, condition, form == DoForm::TopWhile);
      if (passes == Passes::Ended) break;
      if (passes == Passes::Stopped) return;
      handedOver = passes == Passes::HandedOver;
    }
    // One pass: the top test, the stop keys, the body up to Loop.
    if (handedOver) {
      // The pass goes on from the reader.
    } else if (form != DoForm::Bottom) {
      if (EvaluateExpression() != KindNumber) {
        ReportError("Invalid \"Do\" condition");
        return;
      }
      const bool c = CurrentValue.number != 0;
      if (!IsHeaderEnd(NextToken())) {
        ReportError("Illegal \"Do\" statement");
        return;
      }
      if ((form == DoForm::TopWhile) != c) break;
      body = EngineState.ReadPos;
    }
    if (!handedOver && PollStopKeys()) return;
    const BodyEnd end = RunBodyByReading(KwLoop, "\"Loop\" missing", 1, handedOver);
    if (end == BodyEnd::Error) return;
    if (end == BodyEnd::Outward) {
      --EngineState.DoDepth;
      return;
    }
    if (end == BodyEnd::Taken) break;
    if (form != DoForm::Bottom) {
      EngineState.ReadPos = p;
      EngineState.PushedToken = 0;
      continue;
    }
    const Token which = NextToken();
    if (!bottomKnown) {
      if (which != KwWhile && which != KwUntil) {
        ReportError("\"While\" or \"Until\" missing");
        return;
      }
      bottomKnown = true;
      bottomUntil = which == KwUntil;
    }
    if (EvaluateExpression() != KindNumber) {
      ReportError("Invalid \"Do\" condition");
      return;
    }
    if ((CurrentValue.number != 0) == bottomUntil) {
      --EngineState.DoDepth;
      return;  // the statement ends behind the condition
    }
    EngineState.ReadPos = p;
    EngineState.PushedToken = 0;
  }
  // Leave the loop: pass over the rest of the body up to the matching Loop.
  --EngineState.DoDepth;
  if (!PassOverRest(PassOver::DoRest, KwDo, "Do without Loop")) return;
  if (form != DoForm::Bottom) return;
  // A bottom condition is read past by evaluating it; its value is not used.
  const Token which = NextToken();
  if (which != KwWhile && which != KwUntil) {
    ReportError("\"While\" or \"Until\" missing");
    return;
  }
  static_cast<void>(EvaluateExpression());
}

// For v = start To limit [Step step] ... Next: limit and step fixed once, v read back from its text.
void RunFor() {
  if (NextToken() != TokVariable || EngineState.VariableKind != 1) {
    ReportError("Expected: Variant variable");
    return;
  }
  const int index = EngineState.VariableIndex;
  if (NextToken() != TokEqual) {
    ReportError("Expected: =");
    return;
  }
  if (EvaluateExpression() != KindNumber) {
    ReportError("Type mismatch in For statement");
    return;
  }
  StoreVariantText(index);
  if (EngineState.ErrorFlag != 0) return;
  if (NextToken() != KwTo) {
    ReportError("Expected: To");
    return;
  }
  if (EvaluateExpression() != KindNumber) {
    ReportError("Type mismatch in For statement");
    return;
  }
  const double limit = CurrentValue.number;
  double step = 1;
  const Token t = NextToken();
  if (t == KwStep) {
    if (EvaluateExpression() != KindNumber) {
      ReportError("Type mismatch in Step increment");
      return;
    }
    step = CurrentValue.number;
  } else {
    EngineState.PushedToken = t;
  }
  if (!IsHeaderEnd(NextToken())) {
    ReportError("Expected: end-of-statement");
    return;
  }
  // The variable's token named one of the run's variables, whose table stays
  // as it is for the run.
  if (index < 0 || static_cast<std::size_t>(index) >= VariableTable.variants.size()) {
    ReportError("Expected: Variant variable");
    return;
  }
  VariantVariable& counter = VariableTable.variants[static_cast<std::size_t>(index)];
  const std::uint16_t body = EngineState.ReadPos;
  ++EngineState.ForDepth;
  bool behindNext = false;
  for (;;) {
    bool handedOver = false;
    // Once a pass has run by reading, the body may be remembered whole.
    const int remembered = behindNext ? RememberedBodyAt(body, KwNext) : -1;
    if (remembered >= 0) {
      const Passes passes = RunRememberedForPasses(remembered, counter, index, limit, step, body);
      if (passes == Passes::Ended) break;
      if (passes == Passes::Stopped) return;
      handedOver = passes == Passes::HandedOver;
    }
    if (!handedOver) {
      const double v = counter.Reading();
      if (step > 0 ? !(v <= limit) : !(v >= limit)) break;
      if (PollStopKeys()) return;
      EngineState.ReadPos = body;
      EngineState.PushedToken = 0;
    }
    const BodyEnd end = RunBodyByReading(KwNext, "For without Next", 2, handedOver);
    if (end == BodyEnd::Error) return;
    if (end == BodyEnd::Outward) {
      --EngineState.ForDepth;
      return;
    }
    if (end == BodyEnd::Taken) {
      behindNext = false;
      break;
    }
    SetCurrentNumber(counter.Reading() + step);
    counter.Store(CurrentValue, index);
    if (EngineState.ErrorFlag != 0) return;
    behindNext = true;
  }
  if (!behindNext && !PassOverRest(PassOver::ForRest, KwFor, "For without Next")) return;
  --EngineState.ForDepth;
}

// Exit Do, Exit For (a request that travels out to its loop) and Exit Script (a quiet stop).
void RunExit() {
  const Token t = NextToken();
  if (t == KwDo) {
    if (EngineState.DoDepth == 0)
      ReportError("Exit Do not within Do...Loop");
    else
      EngineState.ExitRequest = 1;
  } else if (t == KwFor) {
    if (EngineState.ForDepth == 0)
      ReportError("Exit For not within For...Next");
    else
      EngineState.ExitRequest = 2;
  } else if (t == KwScript) {
    EngineState.ReadPos = EngineState.ScriptLength;
    EngineState.ErrorFlag = 2;
  } else {
    ReportError("Expected: Script or Do or For");
  }
}

// Option Compare Binary | Text: how texts compare from here to the end of the run.
void RunOptionCompare() {
  if (NextToken() != KwCompare) {
    ReportError("Expected: Compare");
    return;
  }
  const Token t = NextToken();
  if (t == KwBinary)
    EngineState.CompareMode = 1;
  else if (t == KwText)
    EngineState.CompareMode = 2;
  else
    ReportError("Expected: Binary or Text");
}
