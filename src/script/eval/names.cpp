// Classifying a name just read: keyword first, then Variant variable, then the
// control-reference resolver, which reads on from behind the name itself.
//
// This is the hot path of every name a run reads, so the keywords sit in an
// open-addressed table by their folded key and a name is compared with the one
// or two keywords its key leads to; variables are compared by key and length
// before any character.
#include "script/eval/names.h"

#include <array>
#include <cstring>
#include <string_view>

#include "script/eval/control_ref.h"
#include "script/state.h"

namespace {

inline constexpr std::size_t LongestKeyword = 10;

// The packed key of a keyword is FoldedNameKey of its text: a keyword is
// written in small letters, which folding leaves as they are.
constexpr std::uint64_t KeywordKey(std::string_view kw) { return FoldedNameKey(kw.data(), kw.size()); }

inline constexpr std::size_t KeywordSlots = 128;
struct KeywordSlot {
  std::uint64_t key = 0;
  std::uint8_t length = 0;
  std::uint8_t code = 0;  // 0: an empty slot, which ends a search
};

constexpr std::size_t KeywordHash(std::uint64_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 57);  // 7 bits: 0..127
}

constexpr std::array<KeywordSlot, KeywordSlots> MakeKeywordSlots() {
  std::array<KeywordSlot, KeywordSlots> t{};
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    std::size_t h = KeywordHash(KeywordKey(kw));
    while (t[h].code != 0) h = (h + 1) % KeywordSlots;
    t[h] = {KeywordKey(kw), static_cast<std::uint8_t>(kw.size()), static_cast<std::uint8_t>(code)};
  }
  return t;
}
inline constexpr std::array<KeywordSlot, KeywordSlots> KeywordSlotTable = MakeKeywordSlots();

// Every keyword is a non-empty run of lower-case letters no longer than
// LongestKeyword, each keyword has its slot, and the table keeps empty slots.
constexpr bool KeywordSlotsHoldEveryKeyword() {
  int placed = 0;
  for (const KeywordSlot& slot : KeywordSlotTable) placed += slot.code != 0;
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    if (kw.empty() || kw.size() > LongestKeyword) return false;
    for (char c : kw) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return placed == KwCount_ - 1 && placed < static_cast<int>(KeywordSlots);
}
static_assert(KeywordSlotsHoldEveryKeyword(), "every keyword must have a slot of the keyword table");

[[gnu::always_inline]] inline Token FindKeywordKey(const char* name, std::size_t length, std::uint64_t key) {
  for (std::size_t h = KeywordHash(key);; h = (h + 1) % KeywordSlots) {
    const KeywordSlot& slot = KeywordSlotTable[h];
    if (slot.code == 0) return 0;
    if (slot.key != key || slot.length != length) continue;
    // Beyond the key: kw[i] is a lower-case letter, and setting bit 5 maps
    // exactly its two cases onto it.
    const std::string_view kw = KeywordTable[slot.code];
    std::size_t i = 8;
    while (i < length && (static_cast<unsigned char>(name[i]) | 0x20u) == static_cast<unsigned char>(kw[i]))
      ++i;
    if (i >= length) return static_cast<Token>(slot.code);
  }
}

}  // namespace

Token FindKeyword(const char* name, std::size_t length, std::uint64_t key) {
  return FindKeywordKey(name, length, key);
}

// Keyword first, then the first Variant variable of that name.
Token FixedNameMeaning(const char* name, std::size_t length, std::uint64_t key, std::int16_t& variable) {
  if (const Token kw = FindKeywordKey(name, length, key); kw != 0) return kw;
  const int index = FindVariantVariableKey(name, length, key);
  if (index < 0) return 0;
  variable = static_cast<std::int16_t>(index);
  return TokVariable;
}

// Passed over in skipped code, else the control-reference resolver takes the
// name from where the reader stands behind it.
Token ClassifyOtherName(const char* name, std::size_t length, bool declaring) {
  EngineStateRecord& s = EngineState;
  if (s.SkipMode != 0) return TokNewName;
  // The resolver reads the name from here as well as from its argument.
  char copy[MaxNameLength + 1];
  std::memcpy(copy, name, length);
  copy[length] = 0;
  std::memcpy(s.TokenName, copy, length + 1);
  return ResolveControlRef(copy, declaring);
}

// Keyword, then the first Variant variable of that name, then the resolver.
Token ClassifyReadName(const char* name, std::size_t length, std::uint64_t key, bool declaring) {
  if (const Token kw = FindKeywordKey(name, length, key); kw != 0) return kw;
  const int index = FindVariantVariableKey(name, length, key);
  if (index < 0) return ClassifyOtherName(name, length, declaring);
  return TakeVariantVariable(name, length, index);
}
