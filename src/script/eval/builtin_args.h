// Argument-list reading shared by the built-in functions (builtins.cpp, inputbox.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/lexer/tokens.h"

inline constexpr const char* MsgOpenParenMissing = "\"(\" missing in function call";
inline constexpr const char* MsgCommaMissing = "\",\" missing in function call";
inline constexpr const char* MsgCloseParenMissing = "\")\" missing in function call";
inline constexpr const char* MsgIllegalArgument = "Illegal function argument";

// Reads the next token; reports `message` and returns false when it is not t.
[[nodiscard]] bool ExpectArgumentToken(Token t, const char* message);
// Evaluates a number argument into out; reports "Illegal function argument" for any other kind.
[[nodiscard]] bool ReadNumberArgument(double& out);
// Evaluates an argument of any kind and copies at most `limit` characters of its text.
[[nodiscard]] bool ReadTextArgument(std::string& out, std::size_t limit);
// x truncated towards zero into a signed 16-bit integer; false when it does not fit or is not finite.
[[nodiscard]] bool TruncateToInt16(double x, std::int16_t& out);
// The low `bits` bits (at most 31) of x truncated towards zero; false when x is not finite.
[[nodiscard]] bool LowBitsOf(double x, int bits, std::uint32_t& out);
