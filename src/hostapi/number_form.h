// The language's text form of a number, and the rounding of a measure as a
// script reads it: one rule for the interpreter and for the designer, which
// shows values as a script would see them. Written out instead of left to
// sprintf, which depends on the C locale (a decimal comma).
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The length of a buffer that holds any number's text form.
inline constexpr std::size_t MaxNumberTextLength = 32;

namespace number_form_detail {

inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly 2 * pairs digits of v backwards, ending before end; returns where they start.
inline char* WriteDigitPairs(char* end, std::uint32_t v, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const std::uint32_t pair = (v % 100) * 2;
    v /= 100;
    *--end = DigitPairs[pair + 1];
    *--end = DigitPairs[pair];
  }
  return end;
}

// Writes the digits of v (at least one) backwards, ending before end; returns where they start.
inline char* WriteDigits(char* end, std::uint32_t v) {
  while (v >= 100) {
    const std::uint32_t pair = (v % 100) * 2;
    v /= 100;
    *--end = DigitPairs[pair + 1];
    *--end = DigitPairs[pair];
  }
  if (v >= 10) {
    *--end = DigitPairs[v * 2 + 1];
    *--end = DigitPairs[v * 2];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

}  // namespace number_form_detail

// The text form of a number: "%.15g", an exponent of at least three digits, no leading 0 before the point.
inline std::size_t FormatNumberTo(double x, char* out) {
  using namespace number_form_detail;
  // Zero, a negative zero included, is written 0.
  if (x == 0) {
    out[0] = '0';
    return 1;
  }
  // A whole number below 1e15 has at most 15 digits: "%.15g" writes it in full,
  // with no point and no exponent.
  if (std::fabs(x) < 1e15) {
    const auto whole = static_cast<std::int64_t>(x);  // in range below 1e15
    if (static_cast<double>(whole) == x) {
      std::uint64_t n = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
      // The digits are written straight into place, from the last one back;
      // their count comes from the number's bit width (log10 2 ~ 1233 / 4096).
      static constexpr std::uint64_t PowersOfTen[] = {1,
                                                      10,
                                                      100,
                                                      1000,
                                                      10000,
                                                      100000,
                                                      1000000,
                                                      10000000,
                                                      100000000,
                                                      1000000000,
                                                      10000000000,
                                                      100000000000,
                                                      1000000000000,
                                                      10000000000000,
                                                      100000000000000,
                                                      1000000000000000};
      const auto t = static_cast<std::size_t>((std::bit_width(n) * 1233) >> 12);
      const std::size_t digits = t - (n < PowersOfTen[t] ? 1 : 0) + 1;
      const std::size_t length = digits + (whole < 0 ? 1 : 0);
      char* p = out + length;
      // Eight low digits at a time in 32 bits, which divide faster.
      if (n >= 100000000) {
        p = WriteDigitPairs(p, static_cast<std::uint32_t>(n % 100000000), 4);
        n /= 100000000;
      }
      p = WriteDigits(p, static_cast<std::uint32_t>(n));
      if (whole < 0) *--p = '-';
      return length;
    }
  }
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  char* end = res.ptr;  // 15 digits, a sign, a point and an exponent always fit

  // The exponent is written with its sign and at least three digits.
  char* e = static_cast<char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
  if (e != nullptr) {
    char* digits = e + 2;  // behind the sign
    const std::ptrdiff_t count = end - digits;
    if (count < 3) {
      const std::ptrdiff_t pad = 3 - count;
      std::memmove(digits + pad, digits, static_cast<std::size_t>(count));
      std::memset(digits, '0', static_cast<std::size_t>(pad));
      end += pad;
    }
  }

  // "0." loses its 0, and so does "-0.".
  const char* begin = buf;
  std::size_t length = 0;
  if (end - begin >= 2 && begin[0] == '0' && begin[1] == '.') {
    ++begin;
  } else if (end - begin >= 3 && begin[0] == '-' && begin[1] == '0' && begin[2] == '.') {
    out[length++] = '-';
    begin += 2;
  }
  const auto rest = static_cast<std::size_t>(end - begin);
  std::memcpy(out + length, begin, rest);
  return length + rest;
}

// A measure rounded to the nearest thousandth, so that the noise of single
// precision never shows in its text. The remainder by 0.001 is taken of the
// magnitude: taken of a negative value it would cut -100 to -99.999 (0.001 is
// not exact in binary), and a script that sets a measure to itself would move
// the control a thousandth each time. A value that is not finite stays as it is.
inline double MeasureToThousandths(double x) {
  if (!std::isfinite(x)) return x;
  const double m = std::fabs(x);
  const double r = std::fmod(m, 0.001);
  const double rounded = r < 0.0005 ? m - r : m - r + 0.001;
  return x < 0 ? -rounded : rounded;
}
