/*
 * Finds the places in Visual Basic source where a renamed form or control is named, and rewrites
 * them. Source bytes become tokens that hold offsets, an analysis pass groups them into statements
 * and records what the module and its procedures declare, and a search pass turns matching names
 * into uses with a position, a replacement and an action. The caller passes those uses to the
 * apply step, which produces new text if none of them is refused. Two further functions scan
 * project files line by line, without the tokenizer. Offsets index the caller's bytes, so the same
 * buffer must serve from search to apply.
 */
#include "designer/code_names.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/text.h"

namespace designer {

// A bracketed token's span covers both brackets, so the text starts one byte in and is two
// shorter: "[My Var]" has len 8 and yields the 6 bytes "My Var". The result is a view into bytes,
// which must be the buffer that was tokenized.
std::string_view CodeToken::Text(std::string_view bytes) const {
  if (kind == CodeTokenKind::Bracketed) return bytes.substr(off + 1, len >= 2 ? len - 2 : 0);
  return bytes.substr(off, len);
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A name starts with a letter (of the code page too) and goes on with letters, digits and '_'.
bool NameStartAt(std::string_view s, std::size_t i, int codePage) {
  // Bytes from 0x80 up depend on the code page, so the decision goes to the common helper; below
  // that, plain ASCII rules apply and '_' cannot start a name.
  if (static_cast<unsigned char>(s[i]) >= 0x80) return common::IsCodePageLetterAt(s, i, codePage);
  return IsAsciiLetter(s[i]);
}
bool NameCharAt(std::string_view s, std::size_t i, int codePage) {
  return NameStartAt(s, i, codePage) || IsDigit(s[i]) || s[i] == '_';
}

// Splits code into tokens in one pass. Step consumes something on each call and keeps i_, line_,
// lineStart_ and statementStart_ in step with one another. Run moves the result out, so an
// instance serves for one run.
class Tokenizer {
 public:
  Tokenizer(std::string_view s, std::size_t start, CodeDialect dialect, int codePage)
      : s_(s), i_(start), dialect_(dialect), codePage_(codePage) {
    // Lines before start are counted though not tokenized, so the positions reported refer to the
    // whole file and not to the code section.
    for (std::size_t k = 0; k < start && k < s.size(); ++k)
      if (s[k] == '\n') {
        ++line_;
        lineStart_ = k + 1;
      }
  }

  std::vector<CodeToken> Run() {
    while (i_ < s_.size()) Step();
    return std::move(out_);
  }

 private:
  // Uses the line state as it stands at the call, so a token must be pushed before NewLine moves
  // that state on. Columns are 1-based byte counts from lineStart_.
  void Push(CodeTokenKind kind, std::size_t off, std::size_t len) {
    CodeToken t;
    t.kind = kind;
    t.off = static_cast<std::uint32_t>(off);
    t.len = static_cast<std::uint32_t>(len);
    t.line = line_;
    t.column = static_cast<std::uint32_t>(off - lineStart_ + 1);
    out_.push_back(t);
    // Only an End token opens a new statement; this flag is what lets Step tell a Rem comment from
    // the same word further along in a statement.
    statementStart_ = kind == CodeTokenKind::End;
  }

  // Past the line end at i (CR LF, LF or a lone CR); returns its length.
  std::size_t LineEndLength(std::size_t i) const {
    if (s_[i] == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') return 2;
    return 1;
  }
  // Takes the offset just past the line end, from which the columns of the new line are counted.
  void NewLine(std::size_t next) {
    ++line_;
    lineStart_ = next;
  }

  // A '_' after a blank (or at the line's start) with nothing but blanks behind it
  // continues the statement on the next line.
  bool ContinuationAt(std::size_t i, std::size_t& lineEnd) const {
    // In "total_" the underscore follows a letter and belongs to the name, while in "total _" it
    // follows a blank and may continue the line.
    if (s_[i] != '_' || (i > lineStart_ && !IsBlank(s_[i - 1]))) return false;
    std::size_t j = i + 1;
    while (j < s_.size() && IsBlank(s_[j])) ++j;
    if (j < s_.size() && !IsLineEnd(s_[j])) return false;
    lineEnd = j;
    return true;
  }

  // A comment runs to its line's end; a comment line that ends in " _" goes on
  // over the next line, as the code editor reads it.
  void Comment(std::size_t from) {
    // The loop below may call NewLine, so the starting position is saved here; a comment over
    // three lines is reported at its first line. For the same reason the token is built by hand
    // and not through Push.
    const std::uint32_t line = line_;
    const std::size_t lineStart = lineStart_;
    std::size_t j = from;
    for (;;) {
      while (j < s_.size() && !IsLineEnd(s_[j])) ++j;
      std::size_t k = j;
      while (k > from && IsBlank(s_[k - 1])) --k;
      // The test k > from + 1 keeps the read of s_[k - 2] inside the comment. At the end of the
      // text there is no next line to take in, hence the check on j.
      const bool goesOn = k > from + 1 && s_[k - 1] == '_' && IsBlank(s_[k - 2]) && j < s_.size();
      if (!goesOn) break;
      j += LineEndLength(j);
      NewLine(j);
    }
    CodeToken t;
    t.kind = CodeTokenKind::Comment;
    t.off = static_cast<std::uint32_t>(from);
    t.len = static_cast<std::uint32_t>(j - from);
    t.line = line;
    t.column = static_cast<std::uint32_t>(from - lineStart + 1);
    out_.push_back(t);
    statementStart_ = false;
    // Stops on the line end and does not consume it, so the next Step pushes the End token that
    // closes the statement in front of the comment.
    i_ = j;
  }

  // Consumes one token, one skipped character or one continuation at i_. The order of the tests
  // matters: the last one takes whatever is left as punctuation, so the special forms have to be
  // tried first.
  void Step() {
    const char c = s_[i_];
    if (IsLineEnd(c)) {
      const std::size_t n = LineEndLength(i_);
      // The End token belongs to the line it closes, so it is pushed before NewLine.
      Push(CodeTokenKind::End, i_, n);
      i_ += n;
      NewLine(i_);
      return;
    }
    if (IsBlank(c) || c == '\f' || c == '\0' || c == '\x1A') {
      ++i_;
      return;
    }
    std::size_t lineEnd = 0;
    // No End token is pushed here, so the tokens of both physical lines fall into one statement;
    // "Form1. _" followed by "Text1" on the next line still reads as a member access.
    if (ContinuationAt(i_, lineEnd)) {
      i_ = lineEnd;
      if (i_ < s_.size()) {
        i_ += LineEndLength(i_);
        NewLine(i_);
      }
      return;
    }
    if (c == '\'') {
      Comment(i_);
      return;
    }
    if (c == '"') {
      std::size_t j = i_ + 1;
      while (j < s_.size() && !IsLineEnd(s_[j])) {
        if (s_[j] == '"') {
          // A doubled quote stands for a quote inside the string: "a""b" is one token of six
          // bytes. A string left open ends at the line end, so it cannot swallow the following
          // lines.
          if (j + 1 < s_.size() && s_[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        // Moves by whole characters of the code page, so the second byte of a double-byte
        // character is not examined as if it were a character of its own.
        j += common::CharLengthAt(s_, j, codePage_);
      }
      // Keeps the token inside the buffer when the last character's length reaches past the end of
      // the text.
      if (j > s_.size()) j = s_.size();
      Push(CodeTokenKind::String, i_, j - i_);
      i_ = j;
      return;
    }
    if (NameStartAt(s_, i_, codePage_)) {
      std::size_t j = i_;
      while (j < s_.size() && NameCharAt(s_, j, codePage_)) j += common::CharLengthAt(s_, j, codePage_);
      if (j > s_.size()) j = s_.size();
      const std::string_view word = s_.substr(i_, j - i_);
      // Rem counts as a comment only as a whole word at the start of a statement; "Remark" is read
      // in full before the comparison and stays a name.
      if (statementStart_ && common::EqualsAsciiNoCase(word, "Rem")) {
        Comment(i_);
        return;
      }
      Push(CodeTokenKind::Name, i_, j - i_);
      i_ = j;
      return;
    }
    if (c == '[' && dialect_ == CodeDialect::Brackets) {
      std::size_t j = i_ + 1;
      while (j < s_.size() && s_[j] != ']' && !IsLineEnd(s_[j])) ++j;
      // Empty brackets, or brackets not closed on the same line, do not make a name; the '[' then
      // falls through and becomes punctuation.
      if (j < s_.size() && s_[j] == ']' && j > i_ + 1) {
        Push(CodeTokenKind::Bracketed, i_, j + 1 - i_);
        i_ = j + 1;
        return;
      }
    }
    const bool hexOrOctal =
        c == '&' && i_ + 1 < s_.size() &&
        (s_[i_ + 1] == 'H' || s_[i_ + 1] == 'h' || s_[i_ + 1] == 'O' || s_[i_ + 1] == 'o');
    if (IsDigit(c) || hexOrOctal || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) {
      std::size_t j = i_ + (hexOrOctal ? 2 : 1);
      while (j < s_.size()) {
        const char d = s_[j];
        // Letters are taken in along with digits, which covers hex digits, exponents and type
        // suffixes without checking that the number is well formed.
        if (IsDigit(d) || IsAsciiLetter(d) || d == '.') {
          // A sign belongs to the number only straight after an exponent letter: "1E+5" is one
          // token. In "&H1E+5" the E is a hex digit, so the number ends before the '+'.
          ++j;
        } else if ((d == '+' || d == '-') && !hexOrOctal &&
                   (s_[j - 1] == 'E' || s_[j - 1] == 'e' || s_[j - 1] == 'D' || s_[j - 1] == 'd')) {
          ++j;
        } else {
          break;
        }
      }
      // The '&' that closes a hex or octal literal is its type suffix; taken in here, "&HFF&" is
      // one token and leaves no stray operator.
      if (hexOrOctal && j < s_.size() && s_[j] == '&') ++j;
      Push(CodeTokenKind::Number, i_, j - i_);
      i_ = j;
      return;
    }
    if (c == ':') {
      // ":=" passes a named argument and must stay one token, since the search looks for it after
      // a name. A lone ':' separates statements and gives the same End token as a line end.
      if (i_ + 1 < s_.size() && s_[i_ + 1] == '=') {
        Push(CodeTokenKind::Punct, i_, 2);
        i_ += 2;
      } else {
        Push(CodeTokenKind::End, i_, 1);
        ++i_;
      }
      return;
    }
    const std::size_t n = std::min(common::CharLengthAt(s_, i_, codePage_), s_.size() - i_);
    Push(CodeTokenKind::Punct, i_, n);
    i_ += n;
  }

  std::string_view s_;
  std::size_t i_;
  CodeDialect dialect_;
  int codePage_;
  std::uint32_t line_ = 1;
  std::size_t lineStart_ = 0;
  bool statementStart_ = true;
  std::vector<CodeToken> out_;
};

// ---------------------------------------------------------------------------
// Scopes: which names the module declares and which each procedure declares.

struct Declared {
  std::size_t token;  // index into the tokens
  enum class Kind : std::uint8_t { Variable, Parameter, Procedure, Type } kind;
};

// Names stand in the order of their declaration and duplicates are kept: a Property Get and its
// Property Let enter the same name twice. A lookup takes the first match.
struct Scope {
  std::vector<Declared> names;
};

// The per-token vectors run parallel to tokens. Comments are dropped beforehand so that neighbours
// in the list are neighbours in the code, which the look-back at i - 1 and i - 2 depends on.
struct Analysis {
  std::vector<CodeToken> tokens;  // without comments
  std::vector<int> scopeOf;       // per token: 0 the module, k the k-th procedure
  std::vector<Scope> scopes;      // [0] the module
  std::vector<std::pair<std::size_t, std::size_t>> statements;  // token ranges
  std::vector<std::size_t> statementOf;                         // per token
  std::vector<bool> member;  // per token: a line inside Type ... End Type, whose names are its fields
};

// Walks the statements in source order, carrying the current procedure and any open Type or Enum
// block from one to the next. Tokens must already be in the Analysis; Run fills in the rest.
class Analyzer {
 public:
  Analyzer(std::string_view s, Analysis& a) : s_(s), a_(a) {}

  void Run() {
    a_.scopes.resize(1);
    a_.scopeOf.assign(a_.tokens.size(), 0);
    a_.statementOf.assign(a_.tokens.size(), 0);
    a_.member.assign(a_.tokens.size(), false);
    std::size_t b = 0;
    // Runs one step past the last token so that a final statement without a line end is still
    // handled. Empty statements, as between two line ends, get no entry.
    for (std::size_t i = 0; i <= a_.tokens.size(); ++i) {
      if (i < a_.tokens.size() && a_.tokens[i].kind != CodeTokenKind::End) continue;
      if (i > b) Statement(b, i);
      if (i < a_.tokens.size()) {
        a_.scopeOf[i] = scope_;
        a_.statementOf[i] = a_.statements.size();
      }
      b = i + 1;
    }
  }

 private:
  // The bound e keeps look-ahead inside the statement: asking for a word past its end gives false,
  // so callers may test b + 1 or p + 2 without checking first. A bracketed [End] is not a keyword
  // and does not match.
  bool Is(std::size_t i, std::size_t e, std::string_view word) const {
    return i < e && a_.tokens[i].kind == CodeTokenKind::Name &&
           common::EqualsAsciiNoCase(a_.tokens[i].Text(s_), word);
  }
  bool IsName(std::size_t i, std::size_t e) const {
    return i < e &&
           (a_.tokens[i].kind == CodeTokenKind::Name || a_.tokens[i].kind == CodeTokenKind::Bracketed);
  }
  bool IsPunct(std::size_t i, std::size_t e, char c) const {
    return i < e && a_.tokens[i].kind == CodeTokenKind::Punct && a_.tokens[i].len == 1 &&
           s_[a_.tokens[i].off] == c;
  }
  // Takes a scope index and not a reference, because opening a procedure grows the scopes vector
  // and may move its elements.
  void Declare(int scope, std::size_t token, Declared::Kind kind) {
    a_.scopes[static_cast<std::size_t>(scope)].names.push_back({token, kind});
  }

  // Declared names of a list "a As T, b(3) As U = 1": the first name of each item.
  void DeclareList(std::size_t q, std::size_t e, Declared::Kind kind) {
    int depth = 0;
    bool expect = true;
    for (; q < e; ++q) {
      if (IsPunct(q, e, '(')) ++depth;
      if (IsPunct(q, e, ')')) --depth;
      // A comma inside parentheses does not start a new item: "a(2, 3) As Long, b" declares a and
      // b, and the bounds are passed over at depth 1.
      if (depth == 0 && IsPunct(q, e, ',')) {
        expect = true;
        continue;
      }
      if (expect && depth == 0) {
        while (Is(q, e, "WithEvents") || Is(q, e, "Shared") || Is(q, e, "Optional") || Is(q, e, "ByVal") ||
               Is(q, e, "ByRef") || Is(q, e, "ParamArray"))
          ++q;
        if (IsName(q, e)) Declare(scope_, q, kind);
        // Once an item has given its first name, the rest of it, such as "As Long" or a default
        // value, is ignored until the next comma at depth 0.
        expect = false;
      }
    }
  }

  // Classifies the tokens from b up to but not including e by their leading words, enters what
  // they declare, then stamps them with scope and statement.
  void Statement(std::size_t b, std::size_t e) {
    const std::size_t index = a_.statements.size();
    a_.statements.emplace_back(b, e);
    // A line that ends a procedure still belongs to it, so the return to module scope waits until
    // its tokens have been stamped.
    int scopeAfter = scope_;
    std::size_t p = b;
    // Worked out before block_ changes below, so neither the "Type Name" line nor "End Type"
    // counts as a member line.
    const bool member = block_ == Block::Type && !(Is(b, e, "End") && Is(b + 1, e, "Type"));
    if (block_ != Block::None) {
      if (Is(b, e, "End") && (Is(b + 1, e, "Type") || Is(b + 1, e, "Enum"))) {
        block_ = Block::None;
      } else if (block_ == Block::Enum && IsName(b, e)) {
        // Enum members are visible throughout the module, so they go into scope 0 and can shadow
        // or clash with a renamed name. Fields of a Type are not declared at all.
        Declare(0, b, Declared::Kind::Variable);
      }
    } else if (Is(b, e, "End") &&
               (Is(b + 1, e, "Sub") || Is(b + 1, e, "Function") || Is(b + 1, e, "Property"))) {
      scopeAfter = 0;
    } else {
      bool modifier = false;
      while (Is(p, e, "Private") || Is(p, e, "Public") || Is(p, e, "Friend") || Is(p, e, "Static") ||
             Is(p, e, "Global")) {
        // Modifiers are skipped to reach the deciding word. If none of the forms below follows,
        // the modifier itself marks a variable declaration, as in "Private count As Long".
        ++p;
        modifier = true;
      }
      std::size_t nameAt = e;
      if (Is(p, e, "Sub") || Is(p, e, "Function")) {
        nameAt = p + 1;
      } else if (Is(p, e, "Property") &&
                 (Is(p + 1, e, "Get") || Is(p + 1, e, "Let") || Is(p + 1, e, "Set"))) {
        nameAt = p + 2;
      }
      if (nameAt < e && IsName(nameAt, e) && scope_ == 0) {
        // The name is declared in the module, but scope_ changes before the tokens are stamped, so
        // the whole header line, name included, lies in the new procedure's scope. Parameters then
        // shadow module names from the header on.
        Declare(0, nameAt, Declared::Kind::Procedure);
        a_.scopes.emplace_back();
        scope_ = static_cast<int>(a_.scopes.size() - 1);
        scopeAfter = scope_;
        if (IsPunct(nameAt + 1, e, '(')) {
          std::size_t close = nameAt + 2;
          for (int depth = 1; close < e; ++close) {
            if (IsPunct(close, e, '(')) ++depth;
            // Finds the parenthesis that closes the parameter list, so array marks such as "a() As
            // Long" do not end it early. A list that is never closed runs to e.
            if (IsPunct(close, e, ')') && --depth == 0) break;
          }
          DeclareList(nameAt + 2, close, Declared::Kind::Parameter);
        }
      } else if (Is(p, e, "Declare")) {
        // In "Declare Function Name Lib ..." the name is the third word, two tokens after Declare.
        if (IsName(p + 2, e)) Declare(0, p + 2, Declared::Kind::Procedure);
      } else if ((Is(p, e, "Type") || Is(p, e, "Enum")) && IsName(p + 1, e) && scope_ == 0) {
        Declare(0, p + 1, Declared::Kind::Type);
        block_ = Is(p, e, "Type") ? Block::Type : Block::Enum;
      } else if (Is(p, e, "Event") && IsName(p + 1, e)) {
        Declare(0, p + 1, Declared::Kind::Procedure);
      } else if (Is(p, e, "Dim") || Is(p, e, "Const") || modifier) {
        // Steps over the keywords left in front of the names: "Private Const A = 1" arrives here
        // at Const, "Dim a" at Dim, and "Private a" already at the name.
        if (Is(p, e, "Dim") || Is(p, e, "Const")) ++p;
        if (Is(p, e, "Const")) ++p;
        DeclareList(p, e, Declared::Kind::Variable);
      }
    }
    for (std::size_t i = b; i < e; ++i) {
      a_.scopeOf[i] = scope_;
      a_.statementOf[i] = index;
      a_.member[i] = member;
    }
    scope_ = scopeAfter;
  }

  enum class Block : std::uint8_t { None, Type, Enum };
  std::string_view s_;
  Analysis& a_;
  int scope_ = 0;
  Block block_ = Block::None;
};

const char* KindText(Declared::Kind kind) {
  switch (kind) {
    case Declared::Kind::Variable: return "variable";
    case Declared::Kind::Parameter: return "parameter";
    case Declared::Kind::Procedure: return "procedure";
    case Declared::Kind::Type: return "type";
  }
  return "name";
}

// ---------------------------------------------------------------------------
// Events of the intrinsic classes.

using Events = std::vector<std::string_view>;

// Keys are lower-case class names without the "VB." prefix. A class with an empty list, such as
// "line", differs from a class that is absent: the first is known to have no events, the second is
// unknown. The table is built once, on first use, so references into it stay valid.
const std::map<std::string, Events, std::less<>>& EventTable() {
  static const std::map<std::string, Events, std::less<>> table = [] {
    const Events drag = {"DragDrop", "DragOver"};
    const Events mouse = {"MouseDown", "MouseMove", "MouseUp"};
    const Events keys = {"KeyDown", "KeyPress", "KeyUp", "GotFocus", "LostFocus", "Validate"};
    const Events ole = {"OLECompleteDrag", "OLEDragDrop", "OLEDragOver",
                        "OLEGiveFeedback", "OLESetData",  "OLEStartDrag"};
    const Events link = {"LinkClose", "LinkError", "LinkNotify", "LinkOpen"};
    auto join = [](std::initializer_list<Events> parts) {
      Events out;
      for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
      return out;
    };
    std::map<std::string, Events, std::less<>> t;
    t["commandbutton"] = join({{"Click"}, drag, mouse, keys, ole});
    t["textbox"] = join({{"Change", "Click", "DblClick"}, drag, mouse, keys, ole, link});
    t["label"] = join({{"Change", "Click", "DblClick"}, drag, mouse, ole, link});
    t["checkbox"] = join({{"Click"}, drag, mouse, keys, ole});
    t["optionbutton"] = join({{"Click", "DblClick"}, drag, mouse, keys, ole});
    t["frame"] = join({{"Click", "DblClick"}, drag, mouse, ole});
    t["picturebox"] =
        join({{"Change", "Click", "DblClick", "Paint", "Resize"}, drag, mouse, keys, ole, link});
    t["image"] = join({{"Click", "DblClick"}, drag, mouse, ole});
    t["listbox"] = join({{"Click", "DblClick", "ItemCheck", "Scroll"}, drag, mouse, keys, ole});
    t["combobox"] = join({{"Change", "Click", "DblClick", "DropDown", "Scroll"}, drag, keys, ole});
    t["hscrollbar"] = join({{"Change", "Scroll"}, drag, keys});
    t["vscrollbar"] = t["hscrollbar"];
    t["timer"] = {"Timer"};
    t["drivelistbox"] = join({{"Change", "Scroll"}, drag, keys, ole});
    t["dirlistbox"] = join({{"Change", "Click", "Scroll"}, drag, mouse, keys, ole});
    t["filelistbox"] =
        join({{"Click", "DblClick", "PathChange", "PatternChange", "Scroll"}, drag, mouse, keys, ole});
    t["shape"] = {};
    t["line"] = {};
    t["menu"] = {"Click"};
    t["data"] = join({{"Error", "Reposition", "Resize", "Validate"}, drag, mouse, ole});
    t["ole"] = join({{"Click", "DblClick", "ObjectMove", "Resize", "Updated"}, drag, mouse, keys});
    return t;
  }();
  return table;
}

bool Equal(std::string_view a, std::string_view b, int codePage) {
  return common::EqualsCodePageNoCase(a, b, codePage);
}

// Walks the analyzed tokens and collects uses of the old name. It holds references to the file,
// the rename and the analysis, which must outlive it, and Run moves the result out.
class Finder {
 public:
  Finder(const CodeFile& f, const CodeRename& r, const Analysis& a) : f_(f), r_(r), a_(a) {}

  std::vector<CodeUse> Run() {
    // Either form name marks the module as the form's own, so the search works whether ownForm
    // already holds the new name or still the old one.
    ownCode_ = !f_.ownForm.empty() &&
               (Equal(f_.ownForm, r_.formNew, f_.codePage) || Equal(f_.ownForm, r_.formOld, f_.codePage));
    if (r_.what == CodeRename::What::Control && !ownCode_ && !QualifiedAnywhere()) return {};
    for (std::size_t i = 0; i < a_.tokens.size(); ++i) Token(i);
    return std::move(out_);
  }

 private:
  const CodeToken& T(std::size_t i) const { return a_.tokens[i]; }
  std::string_view Text(std::size_t i) const { return T(i).Text(f_.bytes); }
  bool IsName(std::size_t i) const {
    return i < a_.tokens.size() &&
           (T(i).kind == CodeTokenKind::Name || T(i).kind == CodeTokenKind::Bracketed);
  }
  bool IsPunct(std::size_t i, std::string_view p) const {
    return i < a_.tokens.size() && T(i).kind == CodeTokenKind::Punct &&
           f_.bytes.substr(T(i).off, T(i).len) == p;
  }
  // End tokens carry a statement index too, the one due next, so the index alone would join a line
  // end to the statement after it; the kind check keeps them apart.
  bool SameStatement(std::size_t i, std::size_t j) const {
    return i < a_.tokens.size() && j < a_.tokens.size() && a_.statementOf[i] == a_.statementOf[j] &&
           T(i).kind != CodeTokenKind::End && T(j).kind != CodeTokenKind::End;
  }
  // The token before i in its statement is '.' or '!': i is a member of something.
  bool IsMember(std::size_t i) const {
    // The statement check stops a '.' at the end of an earlier statement from turning this name
    // into a member.
    return i > 0 && SameStatement(i - 1, i) && (IsPunct(i - 1, ".") || IsPunct(i - 1, "!"));
  }
  bool IsFormName(std::string_view n) const {
    return Equal(n, r_.formOld, f_.codePage) || Equal(n, r_.formNew, f_.codePage);
  }
  // Whether the file names a form of the rename at all (a quick way out for other modules).
  bool QualifiedAnywhere() const {
    for (std::size_t i = 0; i < a_.tokens.size(); ++i)
      if (IsName(i) && IsFormName(Text(i))) return true;
    return false;
  }

  // The declaration of `name` that rules at token i: its procedure's, else the module's.
  std::optional<Declared> DeclarationAt(std::size_t i, std::string_view name) const {
    const int scope = a_.scopeOf[i];
    // The procedure is searched before the module, so a local name wins over a module-level one.
    // Position plays no part: a Dim further down in the procedure also rules at an earlier token.
    for (int s : {scope, 0}) {
      for (const Declared& d : a_.scopes[static_cast<std::size_t>(s)].names)
        if (Equal(Text(d.token), name, f_.codePage)) return d;
      if (scope == 0) break;
    }
    return std::nullopt;
  }

  CodeUse Use(std::size_t i, std::size_t off, std::size_t len, std::string what) const {
    CodeUse u;
    u.off = off;
    u.len = len;
    u.line = T(i).line;
    // For a bracketed name the use starts one byte after the token, so the column moves by the
    // same amount; the brackets stay in the text and only the name between them is replaced.
    u.column = static_cast<std::uint32_t>(T(i).column + (off - T(i).off));
    u.replacement = r_.newName;
    u.what = std::move(what);
    return u;
  }
  std::size_t NameOff(std::size_t i) const {
    return T(i).kind == CodeTokenKind::Bracketed ? T(i).off + 1 : T(i).off;
  }

  // An unqualified use: left when a declaration shadows it, refused when the new name is taken there.
  void Unqualified(std::size_t i, const std::string& what) {
    // In "Move Text1:=5" the word names a parameter of the called procedure, not the control or
    // form being renamed.
    if (IsPunct(i + 1, ":=") && SameStatement(i, i + 1)) return;  // a named argument
    CodeUse u = Use(i, NameOff(i), Text(i).size(), what);
    // The old name is looked up first: where a declaration hides the control or form, the token
    // means something else and a clash with the new name is of no concern.
    if (const auto d = DeclarationAt(i, r_.oldName)) {
      u.action = CodeAction::Leave;
      u.why =
          std::string(d->token == i ? "declares" : "means") + " the " +
          (a_.scopeOf[d->token] == 0 || d->kind == Declared::Kind::Procedure ? "module-level " : "local ") +
          KindText(d->kind) + " " + std::string(Text(d->token)) + " of line " +
          std::to_string(T(d->token).line);
    } else if (const auto c = DeclarationAt(i, r_.newName)) {
      u.action = CodeAction::Refuse;
      u.why = r_.newName + " is already declared there, as the " + KindText(c->kind) + " of line " +
              std::to_string(T(c->token).line);
    }
    out_.push_back(std::move(u));
  }

  // Decides what one token means for a rename. For a control, an event procedure name is tried
  // first, then a qualified member, then a bare name, which counts only in the form's own module.
  void Token(std::size_t i) {
    if (a_.member[i]) return;  // a field of a Type
    if (r_.what == CodeRename::What::Form) {
      FormToken(i);
      return;
    }
    if (!IsName(i)) return;
    const std::string_view text = Text(i);
    if (ownCode_ && T(i).kind == CodeTokenKind::Name && EventProcedure(i, text)) return;
    if (!Equal(text, r_.oldName, f_.codePage)) return;
    if (IsMember(i)) {
      // For i below 2 this wraps around, which does no harm because the i >= 2 test comes first in
      // the condition below.
      const std::size_t q = i - 2;
      // Accepts "Form1.Text1", "Form1!Text1" and, in the form's own code, "Me.Text1". The
      // qualifier must not be a member itself: in "x.Form1.Text1" the Form1 belongs to x, so the
      // name is left out.
      const bool ok = i >= 2 && SameStatement(q, i) && IsName(q) && !IsMember(q) &&
                      ((ownCode_ && Equal(Text(q), "Me", f_.codePage)) || IsFormName(Text(q)));
      if (ok)
        out_.push_back(Use(i, NameOff(i), text.size(),
                           "reference " + std::string(Text(q)) +
                               std::string(f_.bytes.substr(T(i - 1).off, 1)) + std::string(text)));
      return;
    }
    if (ownCode_) Unqualified(i, "reference " + std::string(text));
  }

  // Old_Event, the name of an event procedure of the control that this module declares.
  bool EventProcedure(std::size_t i, std::string_view text) {
    // Only the prefix is replaced. With old name Text1, n is 5; "Text1_Click" has '_' at index 5
    // and the event "Click", so the use covers the first 5 bytes and "_Click" remains as written.
    const std::size_t n = r_.oldName.size();
    if (text.size() <= n + 1 || text[n] != '_' || !Equal(text.substr(0, n), r_.oldName, f_.codePage))
      return false;
    const std::string_view event = text.substr(n + 1);
    const Events& events = EventsOfClass(r_.fileClass);
    const bool known = EventTable().count(ClassKey(r_.fileClass)) != 0;
    // A class in the table must list the event. For other classes, such as those of added
    // controls, a suffix without a further '_' is accepted: "Grid1_RowChange" passes,
    // "Grid1_Row_Change" does not.
    const bool isEvent =
        known ? std::any_of(events.begin(), events.end(),
                            [&](std::string_view e) { return common::EqualsAsciiNoCase(e, event); })
              : event.find('_') == std::string_view::npos;
    if (!isEvent) return false;
    const auto d = DeclarationAt(i, text);
    // The name must resolve to a procedure of this module; a variable that happens to be called
    // Text1_Click is left alone. Calls to the handler resolve in the same way, so they are renamed
    // along with its declaration.
    if (!d || d->kind != Declared::Kind::Procedure) return false;
    if (IsMember(i) && !(i >= 2 && Equal(Text(i - 2), "Me", f_.codePage))) return false;
    CodeUse u = Use(i, T(i).off, n, "event procedure " + std::string(text));
    const std::string renamed = r_.newName + "_" + std::string(event);
    // A procedure already bearing the new handler name would collide after the rename, so the use
    // is refused, which in turn makes ApplyCodeUses reject the whole set.
    for (const Declared& other : a_.scopes[0].names)
      if (Equal(Text(other.token), renamed, f_.codePage)) {
        u.action = CodeAction::Refuse;
        u.why = "a " + std::string(KindText(other.kind)) + " " + renamed + " is already declared at line " +
                std::to_string(T(other.token).line);
      }
    out_.push_back(std::move(u));
    return true;
  }

  void FormToken(std::size_t i) {
    // Attribute VB_Name = "Old": the form's own name in its code section.
    if (ownCode_ && T(i).kind == CodeTokenKind::String && i >= 3 && IsPunct(i - 1, "=") &&
        Equal(Text(i - 2), "VB_Name", f_.codePage) && Equal(Text(i - 3), "Attribute", f_.codePage)) {
      // A String token keeps its quotes, so the name inside starts one byte later and is two bytes
      // shorter.
      const std::string_view inside = f_.bytes.substr(T(i).off + 1, T(i).len >= 2 ? T(i).len - 2 : 0);
      if (Equal(inside, r_.oldName, f_.codePage))
        out_.push_back(Use(i, T(i).off + 1, inside.size(), "the form's attribute VB_Name"));
      return;
    }
    // A member that merely shares the form's name, as in "x.Form1", belongs to something else and
    // is skipped.
    if (!IsName(i) || !Equal(Text(i), r_.oldName, f_.codePage) || IsMember(i)) return;
    Unqualified(i, "reference " + std::string(Text(i)));
  }

  // Has to normalize just as EventsOfClass does, or the "known" test and the event list could
  // disagree about a class: "VB.TextBox" and "TextBox" both become "textbox".
  static std::string ClassKey(std::string_view fileClass) {
    if (fileClass.size() > 3 && common::EqualsAsciiNoCase(fileClass.substr(0, 3), "VB."))
      fileClass.remove_prefix(3);
    std::string key(fileClass);
    for (char& c : key) c = common::AsciiLower(c);
    return key;
  }

  const CodeFile& f_;
  const CodeRename& r_;
  const Analysis& a_;
  bool ownCode_ = false;
  std::vector<CodeUse> out_;
};

}  // namespace

// A start beyond the text is clamped to its end, which gives an empty token list. Comments are
// included here; FindCodeUses removes them.
std::vector<CodeToken> TokenizeCode(std::string_view bytes, std::size_t start, CodeDialect dialect,
                                    int codePage) {
  if (start > bytes.size()) start = bytes.size();
  return Tokenizer(bytes, start, dialect, codePage).Run();
}

// Returns a reference to static data, so the caller may keep it. An unknown class gives the same
// empty list as a known class without events.
const std::vector<std::string_view>& EventsOfClass(std::string_view fileClass) {
  static const Events none;
  if (fileClass.size() > 3 && common::EqualsAsciiNoCase(fileClass.substr(0, 3), "VB."))
    fileClass.remove_prefix(3);
  std::string key(fileClass);
  for (char& c : key) c = common::AsciiLower(c);
  const auto& table = EventTable();
  const auto at = table.find(key);
  return at == table.end() ? none : at->second;
}

// An empty old or new name gives no uses. The steps depend on their order: the analyzer needs the
// tokens without comments, and the finder needs the declarations of the whole module.
std::vector<CodeUse> FindCodeUses(const CodeFile& file, const CodeRename& rename) {
  if (rename.oldName.empty() || rename.newName.empty()) return {};
  Analysis a;
  for (CodeToken& t : TokenizeCode(file.bytes, file.start, file.dialect, file.codePage))
    if (t.kind != CodeTokenKind::Comment) a.tokens.push_back(t);
  Analyzer(file.bytes, a).Run();
  return Finder(file, rename, a).Run();
}

// Rewrites all or nothing: on false, out is untouched, and uses on overlong lines have been turned
// to Refuse with a reason. The bytes must not be a view of out, which is cleared before the
// copying starts.
bool ApplyCodeUses(std::string_view bytes, std::vector<CodeUse>& uses, std::string& out) {
  std::vector<CodeUse*> order;
  for (CodeUse& u : uses)
    if (u.action == CodeAction::Rewrite && u.off + u.len <= bytes.size()) order.push_back(&u);
  // Both the grouping by line and the copying below go forward through the text once, so they need
  // the uses in ascending offset.
  std::sort(order.begin(), order.end(), [](const CodeUse* a, const CodeUse* b) { return a->off < b->off; });
  // Each changed line's new length, against the longest the code editor keeps.
  bool fits = true;
  for (std::size_t k = 0; k < order.size();) {
    const std::size_t lineStart = [&] {
      // The search starts one byte before the use and finds the line end in front of it; the first
      // line has none and starts at 0.
      const std::size_t at = bytes.rfind('\n', order[k]->off == 0 ? 0 : order[k]->off - 1);
      return at == std::string_view::npos || order[k]->off == 0 ? std::size_t{0} : at + 1;
    }();
    std::size_t lineEnd = bytes.find_first_of("\r\n", order[k]->off);
    if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
    std::size_t length = lineEnd - lineStart;
    const std::size_t first = k;
    // Adds up all uses on one line, since each may fit alone but not together. A line of 40 with
    // two uses of Text1 changed to txtName grows by 2 twice, to 44. A use must start before its
    // line's end, as a name does, for k to move on.
    for (; k < order.size() && order[k]->off < lineEnd; ++k)
      length = length + order[k]->replacement.size() - order[k]->len;
    if (length > MaxCodeLineLength) {
      fits = false;
      for (std::size_t m = first; m < k; ++m) {
        order[m]->action = CodeAction::Refuse;
        order[m]->why = "the line would be " + std::to_string(length) + " characters long, more than the " +
                        std::to_string(MaxCodeLineLength) + " a code line may hold";
      }
    }
  }
  if (!fits) return false;
  // Catches refusals made by the search as well, which are not in order; they are checked after
  // the length test so that the caller sees both kinds of reason at once.
  if (std::any_of(uses.begin(), uses.end(), [](const CodeUse& u) { return u.action == CodeAction::Refuse; }))
    return false;
  out.clear();
  out.reserve(bytes.size() + 64);
  std::size_t at = 0;
  for (const CodeUse* u : order) {
    if (u->off < at) continue;  // two renames of one place: the first stands
    out.append(bytes.substr(at, u->off - at));
    out += u->replacement;
    at = u->off + u->len;
  }
  out.append(bytes.substr(at));
  return true;
}

// Only a form can be named as a project's startup or icon form, so a control rename gives nothing.
std::vector<CodeUse> FindProjectUses(const CodeFile& project, const CodeRename& rename) {
  std::vector<CodeUse> out;
  if (rename.what != CodeRename::What::Form) return out;
  const std::string_view bytes = project.bytes;
  // The UTF-8 byte order mark is skipped by moving pos, not by cutting the view, so offsets still
  // count from the start of the file.
  std::size_t pos = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (std::uint32_t lineNo = 1; pos < bytes.size(); ++lineNo) {
    const std::size_t nl = bytes.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    const std::string_view line = bytes.substr(pos, end - pos);
    const std::size_t at = pos;
    pos = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
    while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
    if (!common::EqualsAsciiNoCase(key, "Startup") && !common::EqualsAsciiNoCase(key, "IconForm")) continue;
    std::size_t v = eq + 1;
    while (v < line.size() && IsBlank(line[v])) ++v;
    // In Startup="Form1" the '=' is at 7 and the quote at 8, so v becomes 9 and e 14: the use
    // covers the five bytes of the name, and the quotes stay in place.
    const bool quoted = v < line.size() && line[v] == '"';
    if (quoted) ++v;
    std::size_t e = v;
    while (e < line.size() && line[e] != '"' && line[e] != '\r' && !(!quoted && IsBlank(line[e]))) ++e;
    if (!common::EqualsCodePageNoCase(line.substr(v, e - v), rename.oldName, project.codePage)) continue;
    CodeUse u;
    u.off = at + v;
    u.len = e - v;
    u.line = lineNo;
    u.column = static_cast<std::uint32_t>(v + 1);
    u.replacement = rename.newName;
    u.what = "the project's " + std::string(key);
    out.push_back(std::move(u));
  }
  return out;
}

// Lists the files of standard and class modules in the order of the project file, as written
// there; paths are not resolved and duplicates are kept.
std::vector<std::string> ProjectModules(std::string_view bytes) {
  bytes = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
  std::vector<std::string> out;
  std::size_t pos = 0;
  auto endsWith = [](std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && common::EqualsAsciiNoCase(s.substr(s.size() - tail.size()), tail);
  };
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line =
        bytes.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    while (!line.empty() && (line.back() == '\r' || IsBlank(line.back()))) line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    std::string_view file;
    // "Module=Main; src\Main.bas" gives the part after the semicolon, "src\Main.bas". Without a
    // semicolon, the whole value after '=' is the file.
    if (line.size() > 7 && (common::EqualsAsciiNoCase(line.substr(0, 7), "Module=") ||
                            common::EqualsAsciiNoCase(line.substr(0, 6), "Class="))) {
      const std::size_t semi = line.find(';');
      file = semi == std::string_view::npos ? line.substr(line.find('=') + 1) : line.substr(semi + 1);
      while (!file.empty() && IsBlank(file.front())) file.remove_prefix(1);
    } else if (line.find('=') == std::string_view::npos &&
               (endsWith(line, ".bas") || endsWith(line, ".cls") || endsWith(line, ".glb"))) {
      file = line;
    }
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    if (!file.empty()) out.emplace_back(file);
  }
  return out;
}

}  // namespace designer
