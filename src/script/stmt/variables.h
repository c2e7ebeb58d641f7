// Variant and Control variables of a run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"
#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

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
class VariantVariable {
 public:
  VariantVariable(std::string name, std::string_view text = {});

  const std::string& Name() const { return name_; }
  std::string_view Text() const { return text_.View(); }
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

  // Takes the current value's text (written out here straight from the number
  // when it is not written out yet).
  void Store(CurrentValueRecord& value);

 private:
  void LearnReading();

  std::string name_;
  VariableText text_;
  std::uint64_t key_ = 0;
  double reading_ = 0;
  ValueKind readingKind_ = KindNumber;
  bool readingKnown_ = false;
  bool numberForm_ = false;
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

void DeclareVariables();
void AssignVariable();
void StoreVariantText(int index);
void ReleaseVariables();
// First match by name without regard to case; -1 when none.
int FindVariantVariable(const char* name);
// FindVariantVariable for a name of that many identifier characters, not
// necessarily terminated, whose FoldedNameKey is key.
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
    while (k < length && (static_cast<unsigned char>(name[k]) | 0x20u) == (static_cast<unsigned char>(other[k]) | 0x20u))
      ++k;
    if (k >= length) return static_cast<int>(i);
  }
  return -1;
}
// Reads Variant variable index into the current value, as SetCurrentText of its text does.
inline ValueKind ReadVariantVariable(int index) {
  VariantVariable& v = VariableTable.variants[static_cast<std::size_t>(index)];
  CurrentValueRecord& value = CurrentValue;
  const double reading = v.Reading();
  if (v.TextIsNumberForm()) {
    // The text is the number's own text form: it is written out again only if read.
    SetCurrentNumber(reading);
    return KindNumber;
  }
  const ValueKind kind = v.ReadingKind();
  const std::string_view text = v.Text();
  value.MutableText().assign(text.data(), text.size());
  value.number = reading;
  value.readingKnown = true;
  value.readingKind = kind;
  return kind;
}
int FindControlVariable(const char* name);
