#include "util/real80.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace util {
namespace {

constexpr int kExponentBias = 16383;
constexpr uint16_t kExponentMax = 0x7FFF;
constexpr uint64_t kIntegerBit = 1ull << 63;
constexpr int kMantissaOffset = 0;
constexpr int kExponentOffset = 8;

constexpr int kDoubleBias = 1023;
constexpr uint64_t kDoubleFractionMask = (1ull << 52) - 1;

void PutU64(uint8_t* buf, int off, uint64_t v) {
  for (int i = 0; i < 8; ++i) buf[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t GetU64(const uint8_t* buf, int off) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(buf[off + i]) << (8 * i);
  return v;
}
void PutU16(uint8_t* buf, int off, uint16_t v) {
  buf[off] = static_cast<uint8_t>(v);
  buf[off + 1] = static_cast<uint8_t>(v >> 8);
}
uint16_t GetU16(const uint8_t* buf, int off) {
  return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

// Rounds mantissa >> shift to nearest, ties to even (shift 1..64; 64 and more keep nothing).
uint64_t ShiftRoundEven(uint64_t mantissa, int shift) {
  if (shift <= 0) return mantissa;
  if (shift > 64) return 0;
  if (shift == 64) return mantissa > kIntegerBit ? 1 : 0;
  const uint64_t kept = mantissa >> shift;
  const uint64_t rest = mantissa & ((1ull << shift) - 1);
  const uint64_t half = 1ull << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) return kept + 1;
  return kept;
}

// An unsigned integer of any size in 32-bit limbs, least significant first, without leading
// zero limbs. Only what the decimal conversions need; every operation is exact.
class BigUnsigned {
 public:
  explicit BigUnsigned(uint64_t v = 0) {
    for (; v != 0; v >>= 32) limbs_.push_back(static_cast<uint32_t>(v));
  }

  bool IsZero() const { return limbs_.empty(); }

  int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    return 32 * static_cast<int64_t>(limbs_.size() - 1) + std::bit_width(limbs_.back());
  }

  // *this = *this * factor + add.
  void MulAdd(uint32_t factor, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& limb : limbs_) {
      const uint64_t t = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    Trim();
  }

  // *this *= 5^n.
  void MulPow5(int64_t n) {
    constexpr uint32_t kPow5_13 = 1220703125;  // the largest power of 5 in 32 bits
    for (; n >= 13; n -= 13) MulAdd(kPow5_13, 0);
    uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    if (rest != 1) MulAdd(rest, 0);
  }

  void ShiftLeft(int64_t bits) {
    if (limbs_.empty() || bits <= 0) return;
    const size_t whole = static_cast<size_t>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    if (part != 0) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        const uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  // *this /= divisor; returns the remainder.
  uint32_t DivSmall(uint32_t divisor) {
    uint64_t rem = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const uint64_t cur = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(cur / divisor);
      rem = cur % divisor;
    }
    Trim();
    return static_cast<uint32_t>(rem);
  }

  // Requires *this >= other.
  void Subtract(const BigUnsigned& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t t = static_cast<int64_t>(limbs_[i]) - borrow -
                  (i < other.limbs_.size() ? static_cast<int64_t>(other.limbs_[i]) : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += int64_t{1} << 32;
      limbs_[i] = static_cast<uint32_t>(t);
    }
    Trim();
  }

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

// Decimal digits beyond which only "is anything left" matters: no number halfway between two
// extendeds (nor any extended) has more significant digits than this, so the digits after it
// are replaced by one non-zero digit without changing the rounding.
constexpr size_t kMaxSignificantDigits = 11600;
// Decimal magnitudes (value < 10^magnitude) outside which the result is known without
// arithmetic: above 10^4933 nothing is finite; below 10^-4951 everything rounds to zero
// (half the smallest denormal, 2^-16446, is about 1.8e-4951).
constexpr int64_t kMaxMagnitude = 4933;
constexpr int64_t kMinMagnitude = -4950;
// The value of one unit of the significand at the denormal exponent: 2^-16445.
constexpr int64_t kDenormalUnitExponent = 1 - kExponentBias - 63;
// Exponents this far out are already beyond every magnitude above; clamping keeps the sums
// below from overflowing.
constexpr int64_t kExponentClamp = int64_t{1} << 40;

void PutExtended(uint8_t out[kReal80Size], bool negative, uint64_t significand, int field) {
  PutU64(out, kMantissaOffset, significand);
  PutU16(out, kExponentOffset,
         static_cast<uint16_t>(static_cast<uint16_t>(field) | (negative ? 0x8000 : 0)));
}

}  // namespace

void EncodeReal80(double value, uint8_t out[kReal80Size]) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint16_t sign = (bits >> 63) != 0 ? 0x8000 : 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & kDoubleFractionMask;
  uint16_t exp80 = 0;
  uint64_t mantissa = 0;
  if (exponent == 0x7FF) {
    exp80 = kExponentMax;
    // Infinity keeps only the integer bit; a NaN is written quiet with its payload.
    mantissa = kIntegerBit | (fraction << 11);
    if (fraction != 0) mantissa |= 1ull << 62;
  } else if (exponent == 0) {
    if (fraction != 0) {
      // Subnormal double: value = fraction * 2^-1074, normalised so the integer bit is set.
      const int lead = std::countl_zero(fraction);
      mantissa = fraction << lead;
      const int unbiased = (63 - lead) - 1074;
      exp80 = static_cast<uint16_t>(unbiased + kExponentBias);
    }
  } else {
    mantissa = kIntegerBit | (fraction << 11);
    exp80 = static_cast<uint16_t>(exponent - kDoubleBias + kExponentBias);
  }
  PutU64(out, kMantissaOffset, mantissa);
  PutU16(out, kExponentOffset, static_cast<uint16_t>(exp80 | sign));
}

double DecodeReal80(const uint8_t in[kReal80Size]) {
  uint64_t mantissa = GetU64(in, kMantissaOffset);
  const uint16_t top = GetU16(in, kExponentOffset);
  const uint64_t sign = (top & 0x8000) != 0 ? 1ull << 63 : 0;
  const int exp80 = top & kExponentMax;
  const uint64_t quiet_nan = 0x7FF8000000000000ull;
  const uint64_t infinity = 0x7FF0000000000000ull;

  if (exp80 == kExponentMax) {
    if ((mantissa & ~kIntegerBit) == 0) {
      // An infinity needs its integer bit; without it the pattern is malformed.
      return FromBits(sign | ((mantissa & kIntegerBit) != 0 ? infinity : quiet_nan));
    }
    if ((mantissa & kIntegerBit) == 0) return FromBits(sign | quiet_nan);
    const uint64_t payload = (mantissa >> 11) & kDoubleFractionMask;
    return FromBits(sign | infinity | payload | (1ull << 51));
  }
  if (mantissa == 0) return FromBits(sign);  // zero (also with a non-zero exponent)
  int unbiased;
  if (exp80 == 0) {
    // Denormal extended: mantissa * 2^(1 - bias - 63), far below any double.
    unbiased = 1 - kExponentBias;
  } else {
    if ((mantissa & kIntegerBit) == 0) return FromBits(sign | quiet_nan);  // unnormal
    unbiased = exp80 - kExponentBias;
  }
  // Normalise: value = mantissa * 2^(unbiased - 63) with the top bit set.
  const int lead = std::countl_zero(mantissa);
  mantissa <<= lead;
  unbiased -= lead;

  if (unbiased > kDoubleBias) return FromBits(sign | infinity);
  if (unbiased >= 1 - kDoubleBias) {
    uint64_t m53 = ShiftRoundEven(mantissa, 11);
    if (m53 == (1ull << 53)) {
      m53 >>= 1;
      ++unbiased;
      if (unbiased > kDoubleBias) return FromBits(sign | infinity);
    }
    const uint64_t biased = static_cast<uint64_t>(unbiased + kDoubleBias);
    return FromBits(sign | (biased << 52) | (m53 & kDoubleFractionMask));
  }
  // Subnormal double: units of 2^-1074. value = mantissa * 2^(unbiased - 63), so the count
  // of units is mantissa >> (63 - 1074 - unbiased) = mantissa >> (-1011 - unbiased).
  const long shift = -1011L - unbiased;
  const uint64_t units = ShiftRoundEven(mantissa, shift > 65 ? 65 : static_cast<int>(shift));
  // A carry into 2^52 yields the smallest normal, which the same bit pattern expresses.
  return FromBits(sign | units);
}

namespace {

// The general conversion below works on integers of any size, which costs a few microseconds
// a number. The numbers a CSV holds are short: up to 19 significant digits and a power of ten
// within 10^+-27, so that the digits and 5^|exp10| each fit 64 bits. For those the same
// single rounding is done in 64-bit arithmetic; internal::DecimalToReal80Exact stays the
// reference the tests hold it to.
constexpr int kFastMaxPow5 = 27;  // 5^27 < 2^63

// 5^n for n = 0..kFastMaxPow5.
uint64_t Pow5(int n) {
  uint64_t v = 1;
  for (int i = 0; i < n; ++i) v *= 5;
  return v;
}

// Rounds significand + (half, sticky) once to nearest, ties to even, and stores it; false
// (nothing stored) when the result is not a normal extended.
bool PutRounded(uint8_t out[kReal80Size], bool negative, uint64_t significand, int64_t unit,
                bool half, bool sticky) {
  if (half && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of 64 bits
      significand = kIntegerBit;
      ++unit;
    }
  }
  const int64_t field = unit + 63 + kExponentBias;
  if (field <= 0 || field >= kExponentMax) return false;
  PutExtended(out, negative, significand, static_cast<int>(field));
  return true;
}

// m * 10^exp10 for 0 < m < 10^19 and |exp10| <= kFastMaxPow5; false when the case needs the
// general path (a product beyond 64 bits).
bool ShortDecimalToReal80(bool negative, uint64_t m, int64_t exp10, uint8_t out[kReal80Size]) {
  if (exp10 >= 0) {
    // m * 5^e * 2^e: exact when the product fits 64 bits, then only normalised.
    uint64_t n = 0;
    if (__builtin_mul_overflow(m, Pow5(static_cast<int>(exp10)), &n)) return false;
    const int lead = std::countl_zero(n);
    return PutRounded(out, negative, n << lead, exp10 - lead, false, false);
  }
  // m / 5^k * 2^-k by long division, one quotient bit per step: the numerator is m shifted
  // up to its top bit, followed by zeros, until 65 quotient bits (the significand and the
  // half bit) are known; the remainder tells whether anything lies beyond.
  const int k = static_cast<int>(-exp10);
  const uint64_t q = Pow5(k);
  const int lz = std::countl_zero(m);
  const uint64_t numerator = m << lz;
  uint64_t r = 0;
  uint64_t significand = 0;
  int bits = 0;  // quotient bits kept, counted from the first 1
  bool half = false;
  int steps = 0;
  for (; bits < 65; ++steps) {
    const uint64_t next = steps < 64 ? (numerator >> (63 - steps)) & 1 : 0;
    r = (r << 1) | next;  // r < q < 2^63 before the shift, so no bit is lost
    const bool one = r >= q;
    if (one) r -= q;
    if (bits == 0 && !one) continue;
    if (bits < 64) {
      significand = (significand << 1) | (one ? 1 : 0);
    } else {
      half = one;
    }
    ++bits;
  }
  // The 65 bits are floor(numerator * 2^(steps - 64) / q); value = m * 2^-lz / q * 2^-k.
  const int64_t unit = 65 - static_cast<int64_t>(steps) - lz - k;
  return PutRounded(out, negative, significand, unit, half, r != 0);
}

}  // namespace

bool DecimalToReal80(bool negative, std::string_view digits, int64_t exponent,
                     uint8_t out[kReal80Size]) {
  const size_t first = digits.find_first_not_of('0');
  if (first != std::string_view::npos) {
    const size_t last = digits.find_last_not_of('0');
    const size_t count = last - first + 1;
    const int64_t trailing = static_cast<int64_t>(digits.size() - 1 - last);
    if (count <= 19 && exponent >= -kFastMaxPow5 - trailing &&
        exponent <= kFastMaxPow5 - trailing) {
      uint64_t m = 0;
      for (size_t i = first; i <= last; ++i) m = m * 10 + static_cast<uint64_t>(digits[i] - '0');
      if (ShortDecimalToReal80(negative, m, exponent + trailing, out)) return true;
    }
  }
  return internal::DecimalToReal80Exact(negative, digits, exponent, out);
}

namespace internal {

bool DecimalToReal80Exact(bool negative, std::string_view digits, int64_t exponent,
                          uint8_t out[kReal80Size]) {
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    PutExtended(out, negative, 0, 0);
    return true;
  }
  const size_t last = digits.find_last_not_of('0');
  std::string_view significant = digits.substr(first, last - first + 1);
  exponent = std::clamp(exponent, -kExponentClamp, kExponentClamp);
  int64_t exp10 = exponent + static_cast<int64_t>(digits.size() - 1 - last);
  const int64_t magnitude = static_cast<int64_t>(significant.size()) + exp10;
  if (magnitude > kMaxMagnitude) return false;
  if (magnitude < kMinMagnitude) {
    PutExtended(out, negative, 0, 0);
    return true;
  }
  // The significant digits end in a non-zero one, so a cut always drops something non-zero.
  bool sticky = false;
  if (significant.size() > kMaxSignificantDigits) {
    exp10 += static_cast<int64_t>(significant.size() - kMaxSignificantDigits);
    significant = significant.substr(0, kMaxSignificantDigits);
    sticky = true;
  }

  // value = p / q * 2^exp10, with 10^e split into 5^e * 2^e.
  BigUnsigned p;
  constexpr size_t kChunk = 9;
  for (size_t i = 0; i < significant.size(); i += kChunk) {
    const size_t n = std::min(kChunk, significant.size() - i);
    uint32_t chunk = 0;
    uint32_t scale = 1;
    for (size_t j = 0; j < n; ++j) {
      chunk = chunk * 10 + static_cast<uint32_t>(significant[i + j] - '0');
      scale *= 10;
    }
    p.MulAdd(scale, chunk);
  }
  if (sticky) {
    p.MulAdd(10, 1);
    --exp10;
  }
  BigUnsigned q(1);
  if (exp10 >= 0) {
    p.MulPow5(exp10);
  } else {
    q.MulPow5(-exp10);
  }

  // floor(log2(value)) is bits(p) - bits(q) + exp10, or one less.
  int64_t top = p.BitLength() - q.BitLength() + exp10;
  {
    BigUnsigned pp = p, qq = q;
    const int64_t s = exp10 - top;  // value >= 2^top  <=>  p * 2^s >= q
    if (s >= 0) {
      pp.ShiftLeft(s);
    } else {
      qq.ShiftLeft(-s);
    }
    if (Compare(pp, qq) < 0) --top;
  }
  // The value of the significand's last bit; one bit more is computed to round with.
  int64_t unit = std::max(top - 63, kDenormalUnitExponent);
  const int64_t shift = exp10 - unit + 1;
  if (shift >= 0) {
    p.ShiftLeft(shift);
  } else {
    q.ShiftLeft(-shift);
  }
  // The quotient p / q is below 2^65: its bits 64..1 are the significand, bit 0 the half.
  uint64_t significand = 0;
  bool half = false;
  for (int bit = 64; bit >= 0; --bit) {
    BigUnsigned d = q;
    d.ShiftLeft(bit);
    if (Compare(p, d) < 0) continue;
    p.Subtract(d);
    if (bit == 0) {
      half = true;
    } else {
      significand |= uint64_t{1} << (bit - 1);
    }
  }
  const bool beyond_half = !p.IsZero();
  if (half && (beyond_half || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of 64 bits
      significand = kIntegerBit;
      ++unit;
    }
  }
  // With the integer bit the number is normal; without it, a denormal (or zero).
  const int64_t field = (significand & kIntegerBit) != 0 ? unit + 63 + kExponentBias : 0;
  if (field >= kExponentMax) return false;
  PutExtended(out, negative, significand, static_cast<int>(field));
  return true;
}

}  // namespace internal

bool Real80ToDecimal(const uint8_t in[kReal80Size], bool* negative, std::string* digits,
                     int64_t* exponent) {
  const uint64_t significand = GetU64(in, kMantissaOffset);
  const uint16_t top = GetU16(in, kExponentOffset);
  const int field = top & kExponentMax;
  if (field == kExponentMax) return false;
  if (field != 0 && (significand & kIntegerBit) == 0) return false;
  *negative = (top & 0x8000) != 0;
  *exponent = 0;
  if (significand == 0) {
    *digits = "0";
    return true;
  }
  // value = significand * 2^unit; a denormal (field 0) has the exponent of field 1.
  const int64_t unit = (field == 0 ? 1 : field) - kExponentBias - 63;
  BigUnsigned n(significand);
  if (unit >= 0) {
    n.ShiftLeft(unit);
  } else {
    // significand * 2^unit = significand * 5^-unit * 10^unit
    n.MulPow5(-unit);
    *exponent = unit;
  }
  // Decimal digits, nine at a time from the low end.
  std::string reversed;
  while (!n.IsZero()) {
    uint32_t chunk = n.DivSmall(1000000000);
    for (int i = 0; i < 9; ++i) {
      reversed.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
    }
  }
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  size_t zeros = 0;
  while (zeros + 1 < reversed.size() && reversed[zeros] == '0') ++zeros;
  *exponent += static_cast<int64_t>(zeros);
  digits->assign(reversed.rbegin(), reversed.rend() - static_cast<std::ptrdiff_t>(zeros));
  return true;
}

bool IsReal80Zero(const uint8_t in[kReal80Size]) {
  return GetU64(in, kMantissaOffset) == 0 && (GetU16(in, kExponentOffset) & kExponentMax) == 0;
}

}  // namespace util
