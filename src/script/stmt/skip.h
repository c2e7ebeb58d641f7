// The shared rules by which block statements pass over code they do not run.
#pragma once

#include "script/lexer/tokenizer.h"
#include "script/lexer/tokens.h"

// The next token of code that is being passed over. A '!' between the names of
// a reference (Form1!Command1) starts no token; here it is passed over quietly,
// since skipped code never resolves references.
[[nodiscard]] Token NextSkippedToken();

// Reads the rest of a passed-over statement; returns the TokEndOfStatement or
// TokEndOfText that ended it (or whatever was last read once ErrorFlag is set).
Token SkipToStatementEnd();

// Reads the rest of a passed-over line, colons and Else included; returns the
// line break's TokEndOfStatement or TokEndOfText.
Token SkipToLineEnd();

// Passes over statements up to the closer that matches, counting only the
// opener and the closer where they begin a statement. Sets SkipMode while it
// scans; reports missingMessage at the end of the text. True when the closer
// was found (the reader stands just behind it).
bool SkipStatements(Token opener, Token closer, const char* missingMessage);

// TakeWordOnLine (End If, End Select) is the tokenizer's: script/lexer/tokenizer.h.

// The form test of If, reader just behind Then: true when a statement follows
// on the same line (a letter before the line break), false for the block form.
// A comment behind Then opens a block. The reader is left where it was.
bool IfLineIsSingle();
