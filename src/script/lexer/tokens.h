// Token codes, the keyword table and the character classes of the script language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using Token = std::int16_t;

// Keywords: the code is the position in KeywordTable, from 1. ORDER RESERVED:
// the codes are part of the language's definition and must not move.
// clang-format off
#define QM_KEYWORDS(X)                                                                                   \
  X(Dim, "dim") X(As, "as") X(Variant, "variant") X(Control, "control") X(Mod, "mod") X(And, "and")      \
  X(Or, "or") X(Int, "int") X(Fix, "fix") X(Round, "round") X(Len, "len") X(Mid, "mid") X(Left, "left")  \
  X(Right, "right") X(Trim, "trim") X(LTrim, "ltrim") X(RTrim, "rtrim") X(Abs, "abs") X(Sgn, "sgn")      \
  X(RGB, "rgb") X(Beep, "beep") X(MsgBox, "msgbox") X(InputBox, "inputbox") X(If, "if") X(Then, "then")  \
  X(EndIf, "endif") X(End, "end") X(Else, "else") X(ElseIf, "elseif") X(True, "true") X(False, "false")  \
  X(While, "while") X(Wend, "wend") X(Do, "do") X(Until, "until") X(Exit, "exit") X(Loop, "loop")        \
  X(Is, "is") X(Not, "not") X(TypeOf, "typeof") X(Select, "select") X(Case, "case") X(To, "to")          \
  X(Option, "option") X(Compare, "compare") X(Binary, "binary") X(Text, "text")                         \
  X(IsSelected, "isselected") X(For, "for") X(Next, "next") X(Step, "step") X(IsNumeric, "isnumeric")    \
  X(Script, "script")
// clang-format on

enum KeywordToken : Token {
  KwNone = 0,
#define QM_KW_ENUM(id, text) Kw##id,
  QM_KEYWORDS(QM_KW_ENUM)
#undef QM_KW_ENUM
      KwCount_  // one past the last keyword
};

// Lower-case keyword texts by code; entry 0 is unused and the table ends with an empty entry.
inline constexpr std::array<std::string_view, KwCount_ + 1> KeywordTable = {"",
#define QM_KW_TEXT(id, text) text,
                                                                            QM_KEYWORDS(QM_KW_TEXT)
#undef QM_KW_TEXT
                                                                                ""};
static_assert(KwCount_ == 54, "the language has 53 keywords");
static_assert(KwDim == 1 && KwMsgBox == 22 && KwInputBox == 23 && KwIsSelected == 48 && KwIsNumeric == 52 &&
              KwScript == 53);

// Operators.
inline constexpr Token TokComma = 100;
inline constexpr Token TokPlus = 101;
inline constexpr Token TokMinus = 102;
inline constexpr Token TokTimes = 103;
inline constexpr Token TokDivide = 104;
inline constexpr Token TokEqual = 105;
inline constexpr Token TokLess = 106;
inline constexpr Token TokLessEqual = 107;
inline constexpr Token TokGreater = 108;
inline constexpr Token TokGreaterEqual = 109;
inline constexpr Token TokNotEqual = 110;
inline constexpr Token TokPower = 111;
// 112 is unused.
inline constexpr Token TokIntDivide = 113;
inline constexpr Token TokConcat = 114;
inline constexpr Token TokLParen = 115;
inline constexpr Token TokRParen = 116;

// Names and literals.
inline constexpr Token TokVariable = 200;
inline constexpr Token TokControl = 201;
inline constexpr Token TokNewName = 202;
inline constexpr Token TokNumber = 203;
inline constexpr Token TokString = 204;
inline constexpr Token TokProperty = 205;

// Status tokens.
inline constexpr Token TokInvalid = 0;
inline constexpr Token TokEndOfText = -1;
inline constexpr Token TokFailed = -2;
inline constexpr Token TokEndOfStatement = -3;

// Character classes.
inline constexpr std::uint8_t ClassUpper = 0x01;
inline constexpr std::uint8_t ClassLower = 0x02;
inline constexpr std::uint8_t ClassDigit = 0x04;
inline constexpr std::uint8_t ClassSpace = 0x08;
inline constexpr std::uint8_t ClassPunct = 0x10;
inline constexpr std::uint8_t ClassControl = 0x20;
inline constexpr std::uint8_t ClassBlank = 0x40;
inline constexpr std::uint8_t ClassHex = 0x80;

// The character-class table of the script language: the usual ASCII classes,
// one byte of class bits per character code. Codes 128..255 belong to no class.
namespace char_class_detail {
constexpr std::uint8_t U = ClassUpper | ClassHex;  // A..F
constexpr std::uint8_t V = ClassUpper;             // G..Z
constexpr std::uint8_t L = ClassLower | ClassHex;  // a..f
constexpr std::uint8_t M = ClassLower;             // g..z
constexpr std::uint8_t D = ClassDigit | ClassHex;
constexpr std::uint8_t S = ClassSpace | ClassControl;  // tab, line feed, 11, 12, carriage return
constexpr std::uint8_t B = ClassSpace | ClassBlank;    // the space character
constexpr std::uint8_t P = ClassPunct;
constexpr std::uint8_t C = ClassControl;

// clang-format off
inline constexpr std::array<std::uint8_t, 256> Table = {
    /* 0x00 */ C, C, C, C, C, C, C, C, C, S, S, S, S, S, C, C,
    /* 0x10 */ C, C, C, C, C, C, C, C, C, C, C, C, C, C, C, C,
    /* 0x20 */ B, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P,
    /* 0x30 */ D, D, D, D, D, D, D, D, D, D, P, P, P, P, P, P,
    /* 0x40 */ P, U, U, U, U, U, U, V, V, V, V, V, V, V, V, V,
    /* 0x50 */ V, V, V, V, V, V, V, V, V, V, V, P, P, P, P, P,
    /* 0x60 */ P, L, L, L, L, L, L, M, M, M, M, M, M, M, M, M,
    /* 0x70 */ M, M, M, M, M, M, M, M, M, M, M, P, P, P, P, C,
    /* 0x80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x90 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xA0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xB0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xC0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xD0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xE0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xF0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on
}  // namespace char_class_detail
inline constexpr const std::array<std::uint8_t, 256>& CharClassTable = char_class_detail::Table;

inline bool IsLetterChar(int c) {
  return c >= 0 && c < 256 && (CharClassTable[c] & (ClassUpper | ClassLower));
}
inline bool IsDigitChar(int c) { return c >= 0 && c < 256 && (CharClassTable[c] & ClassDigit); }
inline bool IsIdentChar(int c) { return IsLetterChar(c) || IsDigitChar(c) || c == '_'; }
inline bool IsSpaceChar(int c) { return c >= 0 && c < 256 && (CharClassTable[c] & ClassSpace); }

// The end-of-text marker of NextChar and PeekChar.
inline constexpr int EndOfTextChar = -1;

// Limits of the language.
inline constexpr int MaxNameLength = 41;   // names live in 42-byte buffers
inline constexpr int MaxTextLength = 201;  // literals live in 202-byte buffers

// The first eight characters of a name folded to small letters, one per byte
// from the lowest; names of identifier characters only. Setting bit 5 maps the
// two cases of a letter onto one another and leaves digits as they are; the
// underscore becomes 0x7F, which is no identifier character, so two names fold
// alike exactly when they are equal letter case aside.
constexpr std::uint64_t FoldedNameKey(const char* name, std::size_t length) {
  std::uint64_t key = 0;
  const std::size_t n = length < 8 ? length : 8;
  for (std::size_t i = 0; i < n; ++i)
    key |= std::uint64_t{static_cast<unsigned char>(name[i]) | 0x20u} << (8 * i);
  return key;
}
