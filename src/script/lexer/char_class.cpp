// The character-class table of the script language: the usual ASCII classes,
// one byte of class bits per character code. Codes 128..255 belong to no class.
#include <array>
#include <cstdint>

#include "script/lexer/tokens.h"

namespace {

constexpr std::uint8_t U = ClassUpper | ClassHex;  // A..F
constexpr std::uint8_t V = ClassUpper;             // G..Z
constexpr std::uint8_t L = ClassLower | ClassHex;  // a..f
constexpr std::uint8_t M = ClassLower;             // g..z
constexpr std::uint8_t D = ClassDigit | ClassHex;
constexpr std::uint8_t S = ClassSpace | ClassControl;  // tab, line feed, 11, 12, carriage return
constexpr std::uint8_t B = ClassSpace | ClassBlank;    // the space character
constexpr std::uint8_t P = ClassPunct;
constexpr std::uint8_t C = ClassControl;

}  // namespace

// clang-format off
const std::array<std::uint8_t, 256> CharClassTable = {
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
