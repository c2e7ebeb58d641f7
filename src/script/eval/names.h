// What a name of the script stands for: a keyword, a declared Variant
// variable, or whatever the control-reference resolver makes of it. The
// tokenizer reads the name and asks here (ClassifyReadName, declared with the
// tokenizer); the run's variables and the resolver live on this side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/lexer/tokenizer.h"

// The keyword code of a name of that many identifier characters (not
// necessarily terminated) whose FoldedNameKey is key; 0 when it is none.
[[nodiscard]] Token FindKeyword(const char* name, std::size_t length, std::uint64_t key);
