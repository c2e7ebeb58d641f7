// STUB: replaced by the interpreter spine work.
#include "script/lexer/tokenizer.h"
const std::array<std::uint8_t, 256> CharClassTable = {};
int NextChar() { return EndOfTextChar; }
int PeekChar() { return EndOfTextChar; }
void UngetChar() {}
Token NextToken() { return TokEndOfText; }
void ReadIdentifier(char* buffer42) { buffer42[0] = 0; }
Token ClassifyName(bool) { return TokFailed; }
Token ReadNumberLiteral() { return TokFailed; }
Token ReadStringLiteral() { return TokFailed; }
bool NamesEqual(const char*, const char*) { return false; }
