// The 10-byte IEEE-754 extended real that records of the suite store (sign bit, 15-bit
// exponent biased by 16383, explicit integer bit, 64-bit mantissa; bytes 0..7 the mantissa
// little-endian, bytes 8..9 exponent and sign). Written from the bit layout alone: it does not
// use the compiler's long double, which is not 80 bits wide on every target. Used by the record
// builders of the data files.
//
// Besides the conversions from and to double, a decimal number converts to the extended and
// back exactly, with integer arithmetic only, so every build stores the same bytes for a text.
//
// Contract that is easy to get wrong:
//  * Encoding is exact for every double: subnormal doubles become normal extendeds, signed
//    zeros, infinities and NaN keep their sign (NaN is written quiet, payload kept).
//  * Decoding rounds to nearest, ties to even, including into the double's subnormal range;
//    values beyond the double's range become infinities, values below it signed zeros. The
//    bytes come from files and are untrusted: every pattern decodes without fault, and
//    malformed ones (an exponent with no integer bit, "unnormals") decode as NaN.
//  * DecimalToReal80 rounds the exact decimal value once to the 64-bit significand (nearest,
//    ties to even), through the denormal range; there is no detour through a double, so
//    0.1 is cdcccccccccccccc fb3f, not the widened double 00d0cccccccccccc fb3f.
//  * IsReal80Zero is true for the two zero patterns only (exponent field and significand 0):
//    the smallest denormal is not zero, and neither is a pattern a double cannot hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace util {

constexpr int kReal80Size = 10;

void EncodeReal80(double value, uint8_t out[kReal80Size]);
double DecodeReal80(const uint8_t in[kReal80Size]);

// The extended nearest to (negative ? -1 : 1) * digits * 10^exponent, rounded once, ties to
// even. `digits` are ASCII decimal digits, any number of them (leading and trailing zeros
// allowed; none reads as 0). A value too small for the smallest denormal gives a zero of the
// sign; a value that rounds beyond the largest finite extended returns false and leaves
// `out` untouched.
bool DecimalToReal80(bool negative, std::string_view digits, int64_t exponent,
                     uint8_t out[kReal80Size]);

namespace internal {
// The general path of DecimalToReal80, on integers of any size. DecimalToReal80 takes a 64-bit
// path for short numbers; tests check the two against each other.
bool DecimalToReal80Exact(bool negative, std::string_view digits, int64_t exponent,
                          uint8_t out[kReal80Size]);
}  // namespace internal

// The exact decimal value of a finite extended: *digits without leading or trailing zeros
// ("0" for a zero) and *exponent such that the value is digits * 10^exponent. Returns false
// for infinities, NaNs and the patterns the processor refuses as operands (a non-zero
// exponent field without the integer bit).
bool Real80ToDecimal(const uint8_t in[kReal80Size], bool* negative, std::string* digits,
                     int64_t* exponent);

// Whether the bytes hold +0 or -0.
bool IsReal80Zero(const uint8_t in[kReal80Size]);

}  // namespace util
