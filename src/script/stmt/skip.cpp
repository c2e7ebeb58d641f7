// Passing over statements that are not run: the scan rules shared by If,
// Select Case and the loops.
#include "script/stmt/skip.h"

#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

// A '!' where a token would start is part of a reference: pass over it quietly.
Token NextSkippedToken() {
  EngineStateRecord& s = EngineState;
  if (s.PushedToken != 0) return NextToken();
  // Looked at in place: blanks, then a '!' that is passed over, again and again.
  const char* text = s.ScriptText;
  const unsigned end = text != nullptr ? s.ScriptLength : 0;
  unsigned pos = s.ReadPos;
  for (;;) {
    unsigned p = pos;
    while (p < end && text[p] != '\n' && IsSpaceChar(static_cast<unsigned char>(text[p]))) ++p;
    if (p >= end || text[p] != '!') break;
    pos = p + 1;
  }
  s.ReadPos = static_cast<std::uint16_t>(pos);
  return NextToken();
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
  while (!(t == TokEndOfStatement && EngineState.EndKind == 1) && t != TokEndOfText &&
         EngineState.ErrorFlag == 0)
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
// A letter before the line break makes the single-line form; a comment or a
// line break first makes the block form. Letters inside a string literal count
// (the literal is a statement's text), its apostrophes open no comment.
bool IfLineIsSingle() {
  const EngineStateRecord& s = EngineState;
  // Read in place; the reader does not move.
  const char* text = s.ScriptText;
  const unsigned end = text != nullptr ? s.ScriptLength : 0;
  bool inString = false;
  for (unsigned p = s.ReadPos; p < end; ++p) {
    const int c = static_cast<unsigned char>(text[p]);
    if (c == '\n') break;
    if (IsLetterChar(c)) return true;
    if (c == '"') {
      inString = !inString;
    } else if (c == '\'' && !inString) {
      break;
    }
  }
  return false;
}
