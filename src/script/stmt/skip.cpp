// Passing over statements that are not run: the scan rules shared by If,
// Select Case and the loops.
#include "script/stmt/skip.h"

#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/stmt/engine_state.h"

// A '!' where a token would start is part of a reference: pass over it quietly.
Token NextSkippedToken() {
  if (EngineState.PushedToken != 0) return NextToken();
  for (;;) {
    const std::uint16_t start = EngineState.ReadPos;
    int c = NextChar();
    while (c != '\n' && IsSpaceChar(c)) c = NextChar();
    if (c != '!') {
      EngineState.ReadPos = start;
      return NextToken();
    }
  }
}

// A statement being passed over ends at its TokEndOfStatement or at the end of the text.
Token SkipToStatementEnd() {
  Token t = NextSkippedToken();
  while (t != TokEndOfStatement && t != TokEndOfText && EngineState.ErrorFlag == 0) t = NextSkippedToken();
  return t;
}

// A line being passed over ends at a line break (not a colon) or at the end of the text.
Token SkipToLineEnd() {
  Token t = NextSkippedToken();
  while (!(t == TokEndOfStatement && EngineState.EndKind == 1) && t != TokEndOfText && EngineState.ErrorFlag == 0)
    t = NextSkippedToken();
  return t;
}

// Nesting count from 1: the opener raises it, the closer lowers it, 0 ends the scan.
bool SkipStatements(Token opener, Token closer, const char* missingMessage) {
  EngineState.SkipMode = 1;
  int depth = 1;
  for (;;) {
    const Token first = NextSkippedToken();
    if (EngineState.ErrorFlag != 0) return false;
    if (first == TokEndOfText) {
      ReportError(missingMessage);
      return false;
    }
    if (first == opener) {
      ++depth;
    } else if (first == closer) {
      if (--depth == 0) {
        EngineState.SkipMode = 0;
        return true;
      }
    }
    if (first != TokEndOfStatement) {
      SkipToStatementEnd();
      if (EngineState.ErrorFlag != 0) return false;
    }
  }
}

// The word must stand alone: the character after it is no identifier character.
bool TakeWordOnLine(const char* lowerWord) {
  const std::uint16_t start = EngineState.ReadPos;
  int c = NextChar();
  while (c != '\n' && IsSpaceChar(c)) c = NextChar();
  for (const char* w = lowerWord; *w != '\0'; ++w) {
    const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    if (lower != static_cast<unsigned char>(*w)) {
      EngineState.ReadPos = start;
      return false;
    }
    c = NextChar();
  }
  if (IsIdentChar(c)) {
    EngineState.ReadPos = start;
    return false;
  }
  UngetChar();
  return true;
}

// A letter before the line break makes the single-line form; a comment or a
// line break first makes the block form. Letters inside a string literal count
// (the literal is a statement's text), its apostrophes open no comment.
bool IfLineIsSingle() {
  const std::uint16_t start = EngineState.ReadPos;
  bool single = false;
  bool inString = false;
  for (;;) {
    const int c = NextChar();
    if (c == EndOfTextChar || c == '\n') break;
    if (IsLetterChar(c)) {
      single = true;
      break;
    }
    if (c == '"') {
      inString = !inString;
    } else if (c == '\'' && !inString) {
      break;
    }
  }
  EngineState.ReadPos = start;
  return single;
}
