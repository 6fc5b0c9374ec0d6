#include "input/number_syntax.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace outline_extrude {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a decimal digit; above 9 for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// from_chars reports overflow and underflow alike; an underflow reads as the nearest
// representable value, an overflow is no number. Rare, so the "C" locale is made here.
bool ReadOutOfRangeReal(const char* begin, const char* end, double& magnitude) {
  const std::string text(begin, end);
  locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  if (!classic) return false;
  const double value = strtod_l(text.c_str(), nullptr, classic);
  freelocale(classic);
  if (std::isinf(value)) return false;
  magnitude = value;
  return true;
}

// The common case, read fast: digits with an optional ".", no exponent, at most 19
// digits worth at most 2^53, and at most 22 of them after the ".". Then the digits and
// the power of ten are exact doubles and their quotient is the correctly rounded value,
// the one from_chars gives. False, reading nothing, for anything else.
bool ParseShortDecimal(const char* p, const char* end, double& magnitude, const char*& next) {
  const char* const start = p;
  std::uint64_t digits = 0;  // wraps harmlessly past 19 digits: refused below
  unsigned digit = 0;
  for (; p < end && (digit = DigitValue(*p)) <= 9; ++p) digits = digits * 10 + digit;
  const char* point = p;
  if (p < end && *p == '.') {
    for (++p; p < end && (digit = DigitValue(*p)) <= 9; ++p) digits = digits * 10 + digit;
  } else {
    point = nullptr;
  }
  const long fractionDigits = point ? p - point - 1 : 0;
  const long digitCount = (p - start) - (point ? 1 : 0);
  constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if ((p < end && (*p == 'e' || *p == 'E')) || digitCount > 19 ||
      digits > (std::uint64_t{1} << 53) || fractionDigits > 22) {
    return false;
  }
  magnitude = static_cast<double>(digits) / PowersOfTen[fractionDigits];
  next = p;
  return true;
}

}  // namespace

const char* ParseReal(const char* begin, const char* end, double& value) {
  const char* p = begin;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const bool startsNumber = p < end && (IsDigit(*p) || (*p == '.' && p + 1 < end && IsDigit(p[1])));
  if (!startsNumber) return nullptr;
  double magnitude = 0;
  const char* shortEnd = nullptr;
  if (ParseShortDecimal(p, end, magnitude, shortEnd)) {
    value = negative ? -magnitude : magnitude;
    return shortEnd;
  }
  const auto [next, error] = std::from_chars(p, end, magnitude, std::chars_format::general);
  if (error == std::errc::invalid_argument) return nullptr;
  if (next < end && (*next == 'e' || *next == 'E')) return nullptr;  // "1e", "2E+"
  if (error == std::errc::result_out_of_range && !ReadOutOfRangeReal(p, next, magnitude)) {
    return nullptr;
  }
  value = negative ? -magnitude : magnitude;
  return next;
}

const char* ParseInteger(const char* begin, const char* end, std::int32_t& value) {
  const char* p = begin;
  const bool plusSign = p < end && *p == '+';
  if (plusSign) ++p;
  // DoubleSignInIntegerIsMalformed: after a "+" no "-" may follow ("+-7" is no integer).
  const bool negative = !plusSign && p < end && *p == '-';
  if (negative) ++p;
  if (p >= end || !IsDigit(*p)) return nullptr;
  // Out of range as soon as the digits so far are: beyond 32 bits is malformed.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (unsigned digit = 0; p < end && (digit = DigitValue(*p)) <= 9; ++p) {
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return nullptr;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return p;
}

}  // namespace outline_extrude
