// What a run compiles of its tokens and of passing over code, kept by
// position (script/compiled/tables.h): the memory's life, and the passes and
// line tests, which depend on nothing but where they start. The tokens
// themselves are learned and handed over where they are read
// (script/lexer/tokenizer.cpp).
#include <cstdint>
#include <vector>

#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

using compiled::RememberedPass;
using compiled::RememberedToken;
using compiled::Replay;

// Whether an If stands behind an End at a position: 0 not known, NoEndIf no If,
// else ReadPos behind it.
inline constexpr std::uint16_t NoEndIf = 0xFFFF;

constexpr compiled::TokenMemory& Memory = Compiled.tokens;

}  // namespace

// A fresh memory for the current text, which stays locked until ForgetTokens.
void RememberTokens() {
  const EngineStateRecord& s = EngineState;
  ForgetTokens();
  if (s.ScriptText == nullptr || s.ScriptLength == 0) return;
  if ((Compiled.parts & compiled::PartTokens) != 0) {
    Memory.entries.assign(s.ScriptLength, RememberedToken{});
    Memory.at = Memory.entries.data();
    Memory.text = s.ScriptText;
    Memory.length = s.ScriptLength;
  }
  if ((Compiled.parts & compiled::PartPasses) != 0) {
    Memory.passes.assign(s.ScriptLength, RememberedPass{});
    Memory.endIfs.assign(s.ScriptLength, 0);
    Memory.passLength = s.ScriptLength;
  }
}

void ForgetTokens() {
  Memory.length = 0;
  Memory.passLength = 0;
  Memory.at = nullptr;
  Memory.text = nullptr;
  std::vector<RememberedToken>().swap(Memory.entries);
  std::vector<RememberedPass>().swap(Memory.passes);
  std::vector<std::uint16_t>().swap(Memory.endIfs);
}

std::size_t RememberedLength() { return Memory.length; }

RememberedStart RememberedTokenAt(std::uint16_t pos) {
  RememberedStart r;
  if (pos >= Memory.length) {
    r.kind = RememberedStart::Other;
    return r;
  }
  const RememberedToken& e = Memory.at[pos];
  r.token = e.token;
  r.next = e.next;
  switch (e.form) {
    case Replay::Unknown: r.kind = RememberedStart::NotYet; break;
    case Replay::ShortVariable:
      r.kind = RememberedStart::ShortVariable;
      r.index = static_cast<std::int16_t>(e.aux);
      r.nameWord = e.payload;
      break;
    case Replay::Variable:
      r.kind = RememberedStart::LongVariable;
      r.index = static_cast<std::int16_t>(e.payload);
      r.nameAt = e.aux;
      r.nameLength = e.length;
      break;
    case Replay::Token: r.kind = RememberedStart::Keyword; break;
    case Replay::EndKindOne:
    case Replay::EndKindTwo:
      r.kind = RememberedStart::LineEnd;
      r.endKind = e.form == Replay::EndKindOne ? 1 : 2;
      break;
    default: r.kind = RememberedStart::Other; break;
  }
  return r;
}

std::int8_t RememberedLineTestAt(std::uint16_t pos) {
  return pos < Memory.passLength ? Memory.passes[pos].lineTest : 0;
}

std::uint16_t RememberedEndIfAt(std::uint16_t pos) {
  static_assert(NoEndIfBehind == NoEndIf);
  return pos < Memory.passLength ? Memory.endIfs[pos] : 0;
}

bool RepeatPassOver(PassOver kind) {
  EngineStateRecord& s = EngineState;
  if (s.PushedToken != 0 || s.ErrorFlag != 0 || s.ReadPos >= Memory.passLength) return false;
  const RememberedPass& p = Memory.passes[s.ReadPos];
  const auto k = static_cast<std::size_t>(kind);
  if ((p.known & (1u << k)) == 0) return false;
  s.ReadPos = p.end[k];
  s.PushedToken = p.pushed[k];
  if (p.endKind[k] != 0) s.EndKind = p.endKind[k];
  s.SkipMode = 0;
  return true;
}

// Whether the pass writes EndKind shows in a value it never writes.
PassOverWatch::PassOverWatch(PassOver kind, bool watch) : kind_(kind) {
  EngineStateRecord& s = EngineState;
  if (!watch || s.PushedToken != 0 || s.ErrorFlag != 0 || s.ReadPos >= Memory.passLength) return;
  watching_ = true;
  start_ = s.ReadPos;
  endKindBefore_ = s.EndKind;
  s.EndKind = 0;
}

PassOverWatch::~PassOverWatch() {
  if (watching_ && EngineState.EndKind == 0) EngineState.EndKind = endKindBefore_;
}

void PassOverWatch::Ended() {
  const EngineStateRecord& s = EngineState;
  if (!watching_ || s.ErrorFlag != 0 || s.SkipMode != 0 || Memory.passLength == 0) return;
  RememberedPass& p = Memory.passes[start_];
  const auto k = static_cast<std::size_t>(kind_);
  p.end[k] = s.ReadPos;
  p.pushed[k] = s.PushedToken;
  p.endKind[k] = static_cast<std::int8_t>(s.EndKind);
  p.known = static_cast<std::uint8_t>(p.known | (1u << k));
}

bool RememberedLineTest(bool (*test)()) {
  const std::uint16_t pos = EngineState.ReadPos;
  if (pos >= Memory.passLength) return test();
  std::int8_t& known = Memory.passes[pos].lineTest;
  if (known == 0) known = test() ? 1 : 2;
  return known == 1;
}

bool RememberedEndIfTake(bool (*take)()) {
  EngineStateRecord& s = EngineState;
  const std::uint16_t pos = s.ReadPos;
  if (pos >= Memory.passLength) return take();
  std::uint16_t& known = Memory.endIfs[pos];
  if (known == 0) {
    // Taken, the reader stands behind the word, which is past pos and short
    // of the 16-bit range's end: never 0, never NoEndIf.
    const bool taken = take();
    known = taken ? s.ReadPos : NoEndIf;
    return taken;
  }
  if (known == NoEndIf) return false;
  s.ReadPos = known;
  return true;
}

void SetTokenMemory(bool on) { Compiled.parts = on ? compiled::AllParts : 0; }
bool TokenMemoryOn() { return Compiled.parts != 0; }
