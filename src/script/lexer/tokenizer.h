// The tokenizer: reads the locked script text one token per call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/lexer/tokens.h"

int NextChar();
int PeekChar();
void UngetChar();
[[nodiscard]] Token NextToken();
// NextToken without the push-back slot: the next token read from the text.
[[nodiscard]] Token NextTokenByCharacters();
// Reads a run of identifier characters into a 42-byte buffer (at most 41 kept).
void ReadIdentifier(char* buffer42);
// ReadIdentifier, returning the number of characters kept (0..41).
int ReadIdentifierLength(char* buffer42);
[[nodiscard]] Token ClassifyName(bool declaring);
[[nodiscard]] Token ReadNumberLiteral();
[[nodiscard]] Token ReadStringLiteral();
// Case-insensitive comparison of names (the classic lstrcmpi on ASCII letters).
bool NamesEqual(const char* a, const char* b);

// What a name just read stands for: a keyword, a declared variable, or
// whatever the control-reference resolver makes of it. The tokenizer only
// reads names; the run's names are known above it, which supplies this
// (script/eval/names.cpp). The name is not terminated, key is its
// FoldedNameKey, and the reader stands just behind it.
[[nodiscard]] Token ClassifyReadName(const char* name, std::size_t length, std::uint64_t key, bool declaring);
