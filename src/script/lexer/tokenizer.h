// The tokenizer: reads the locked script text one token per call.
#pragma once

#include "script/lexer/tokens.h"

int NextChar();
int PeekChar();
void UngetChar();
[[nodiscard]] Token NextToken();
// NextToken read the general way, character by character (push-back aside):
// what every in-place shortcut of NextToken must agree with.
[[nodiscard]] Token NextTokenByCharacters();
// Reads a run of identifier characters into a 42-byte buffer (at most 41 kept).
void ReadIdentifier(char* buffer42);
// ReadIdentifier, returning the number of characters kept (0..41).
int ReadIdentifierLength(char* buffer42);
[[nodiscard]] Token ClassifyName(bool declaring);
// ClassifyName when ReadPos already stands on a letter inside the text.
[[nodiscard]] Token ClassifyNameAtLetter(bool declaring);
[[nodiscard]] Token ReadNumberLiteral();
[[nodiscard]] Token ReadStringLiteral();
// Case-insensitive comparison of names (the classic lstrcmpi on ASCII letters).
bool NamesEqual(const char* a, const char* b);
