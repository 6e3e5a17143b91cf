#include "util/real80.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace util {
namespace {

using Bytes = std::array<uint8_t, kReal80Size>;

Bytes Encode(double v) {
  Bytes b{};
  EncodeReal80(v, b.data());
  return b;
}

// Builds the 10 bytes from a mantissa and the sign/exponent word.
Bytes Make(uint64_t mantissa, uint16_t sign_exponent) {
  Bytes b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  b[8] = static_cast<uint8_t>(sign_exponent);
  b[9] = static_cast<uint8_t>(sign_exponent >> 8);
  return b;
}

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(EncodeReal80, KnownEncodings) {
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  const struct {
    double in;
    Bytes out;
  } cases[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      // 0.1 as a double (not as an extended): mantissa 0xCCCCCCCCCCCCD000, exponent -4.
      {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
      {1234.5, {0, 0, 0, 0, 0, 0, 0x50, 0x9A, 0x09, 0x40}},
      // The smallest subnormal double, 2^-1074, becomes a normal extended.
      {min_subnormal, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
      // The largest subnormal double, (2^52 - 1) * 2^-1074.
      {std::bit_cast<double>(0x000FFFFFFFFFFFFFull),
       {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3C}},
      {std::numeric_limits<double>::max(),
       {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
      {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
      {-std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.in;
}

TEST(Real80, EveryDoubleSurvivesTheRoundTrip) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    const double v = std::bit_cast<double>(rng());
    const Bytes b = Encode(v);
    const double back = DecodeReal80(b.data());
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(back));
      EXPECT_EQ(std::signbit(back), std::signbit(v));
    } else {
      ASSERT_EQ(Bits(back), Bits(v)) << v;
    }
  }
  for (uint64_t bits : {0x0000000000000001ull, 0x000FFFFFFFFFFFFFull, 0x0010000000000000ull,
                        0x8000000000000001ull, 0x7FEFFFFFFFFFFFFFull}) {
    const double v = std::bit_cast<double>(bits);
    EXPECT_EQ(Bits(DecodeReal80(Encode(v).data())), bits);
  }
}

TEST(DecodeReal80, RoundsToNearestEven) {
  const uint16_t one_exp = 0x3FFF;
  const double ulp1 = std::ldexp(1.0, -52);
  const struct {
    uint64_t mantissa;
    uint16_t sign_exponent;
    double out;
  } cases[] = {
      {0x8000000000000400ull, one_exp, 1.0},             // tie, even stays
      {0x8000000000000401ull, one_exp, 1.0 + ulp1},      // above the tie
      {0x8000000000000C00ull, one_exp, 1.0 + 2 * ulp1},  // tie, odd goes up
      {0x80000000000003FFull, one_exp, 1.0},             // below the tie
      {0xFFFFFFFFFFFFFC00ull, one_exp, 2.0},             // carry into the exponent
      {0xFFFFFFFFFFFFFFFFull, 0x43FE, std::numeric_limits<double>::infinity()},  // overflow
      {0x8000000000000000ull, 0x43FF, std::numeric_limits<double>::infinity()},  // 2^1024
      {0x8000000000000000ull, 0x3FFF - 1075, 0.0},  // half the least subnormal: even
      {0xC000000000000000ull, 0x3FFF - 1075, std::numeric_limits<double>::denorm_min()},
      {0x8000000000000000ull, 0x3FFF - 1074, std::numeric_limits<double>::denorm_min()},
      {0x8000000000000000ull, 0x3FFF - 1022, std::numeric_limits<double>::min()},
      // Just below the smallest normal, rounding up into it.
      {0xFFFFFFFFFFFFFFFFull, 0x3FFF - 1023, std::numeric_limits<double>::min()},
      {0x8000000000000000ull, 0x0001, 0.0},  // far below any double
      {0x0000000000000001ull, 0x0000, 0.0},  // denormal extended
      {0x0000000000000001ull, 0x8000, -0.0},
      {0x0000000000000000ull, 0x4000, 0.0},  // zero mantissa, any exponent
  };
  for (const auto& c : cases) {
    const Bytes b = Make(c.mantissa, c.sign_exponent);
    const double v = DecodeReal80(b.data());
    EXPECT_EQ(Bits(v), Bits(c.out)) << std::hex << c.mantissa << " " << c.sign_exponent;
  }
}

TEST(DecodeReal80, MalformedPatternsDecodeAsNaN) {
  const struct {
    uint64_t mantissa;
    uint16_t sign_exponent;
  } cases[] = {
      {0x4000000000000000ull, 0x3FFF},  // unnormal: exponent without the integer bit
      {0x7FFFFFFFFFFFFFFFull, 0x4000}, {0x0000000000000000ull, 0x7FFF},  // pseudo-infinity
      {0x4000000000000000ull, 0x7FFF},                                   // pseudo-NaN
      {0xC000000000000000ull, 0xFFFF},                                   // a real quiet NaN
  };
  for (const auto& c : cases) {
    const Bytes b = Make(c.mantissa, c.sign_exponent);
    EXPECT_TRUE(std::isnan(DecodeReal80(b.data()))) << std::hex << c.mantissa;
  }
  const Bytes inf = Make(0x8000000000000000ull, 0xFFFF);
  EXPECT_EQ(DecodeReal80(inf.data()), -std::numeric_limits<double>::infinity());
}

// Where the compiler's long double is the x87 extended format, it serves as an independent
// oracle for random bit patterns of every class.
TEST(DecodeReal80, AgreesWithTheHardwareExtendedWhereThereIsOne) {
  if constexpr (std::numeric_limits<long double>::digits != 64 || sizeof(long double) < 10) {
    GTEST_SKIP() << "no 80-bit long double on this target";
  } else {
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int> exponent(0x3FFF - 1100, 0x3FFF + 1100);
    for (int i = 0; i < 200000; ++i) {
      uint64_t mantissa = rng() | (1ull << 63);
      if (i % 4 == 0) mantissa &= ~0x3FFull;  // many exact ties
      if (i % 4 == 1) mantissa = (mantissa & ~0x7FFull) | 0x400;
      const uint16_t se = static_cast<uint16_t>(exponent(rng) | ((i & 8) != 0 ? 0x8000 : 0));
      const Bytes b = Make(mantissa, se);
      long double x = 0;
      std::memcpy(&x, b.data(), kReal80Size);
      const double expected = static_cast<double>(x);
      ASSERT_EQ(Bits(DecodeReal80(b.data())), Bits(expected)) << std::hex << mantissa << " " << se;
      Bytes again{};
      long double y = expected;
      std::memcpy(again.data(), &y, kReal80Size);
      ASSERT_EQ(Encode(expected), again);
    }
  }
}

// The bytes of a hex text in file order ("cdcc...fb3f").
Bytes FromHex(const char* hex) {
  Bytes b{};
  for (int i = 0; i < kReal80Size; ++i) {
    b[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  }
  return b;
}

// Splits a decimal text ("-12.5e3") into sign, digits and exponent for DecimalToReal80.
bool FromText(const std::string& text, Bytes* out) {
  size_t i = 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::string digits;
  int64_t exponent = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') continue;
    if (text.find('.') < i) --exponent;  // a fraction digit
    digits.push_back(text[i]);
  }
  if (i < text.size()) exponent += std::stoll(text.substr(i + 1));
  return DecimalToReal80(negative, digits, exponent, out->data());
}

// Expected bytes computed apart from this code, with exact rational arithmetic (the value
// scaled by a power of two and rounded half to even at the 64th significant bit).
TEST(DecimalToReal80, RoundsTheExactValueOnceToNearestEven) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"0.1", "cdccccccccccccccfb3f"},
      {"1234.55", "9a9999999999519a0940"},
      {"100.10", "33333333333333c80540"},
      {"99999.99", "1f85eb51b8fe4fc30f40"},
      {"0.3", "9a99999999999999fd3f"},
      {"+2.5E-2", "cdccccccccccccccf93f"},
      {"-1e3", "00000000000000fa08c0"},
      {"3.14159265358979323846264338327950288", "35c26821a2da0fc90040"},
      {"1e400", "e6f99fcbc83f76da2f45"},
      {"1e-400", "fafa1ec9077efe95ce3a"},
      {"123456789012345678901234567890", "77f0b961fb8774c75f40"},
      {"2.5", "00000000000000a00040"},
      {"-0", "00000000000000000080"},
      {"000", "00000000000000000000"},
      // Exact ties between two significands go to the even one; anything beyond goes up.
      {"18446744073709551617", "00000000000000803f40"},
      {"18446744073709551619", "02000000000000803f40"},
      {"18446744073709551617.000000000000000000000000000001", "01000000000000803f40"},
      {"0.99999999999999999997289", "fffffffffffffffffe3f"},
      {"0.999999999999999999972895", "0000000000000080ff3f"},
      // The largest finite extended, and the smallest normal.
      {"1.18973149535723176502e4932", "fffffffffffffffffe7f"},
      {"3.36210314311209350626e-4932", "00000000000000800100"},
      // Denormals: the smallest one, and half of it (a tie: down to an even zero).
      {"3.64519953188247460253e-4951", "01000000000000000000"},
      {"5.4677992978237119037e-4951", "01000000000000000000"},
      {"1.8225997659412373013e-4951", "01000000000000000000"},
      {"1.8225997659412373012e-4951", "00000000000000000000"},
      {"1e-4951", "00000000000000000000"},
      {"-1e-5000", "00000000000000000080"},
      {"1e-999999999999", "00000000000000000000"},
  };
  for (const auto& c : cases) {
    Bytes b{};
    ASSERT_TRUE(FromText(c.text, &b)) << c.text;
    EXPECT_EQ(b, FromHex(c.bytes)) << c.text;
  }
}

TEST(DecimalToReal80, RefusesWhatRoundsBeyondTheLargestExtended) {
  for (const char* text : {"1.18973149535723176508e4932", "1e4933", "-1e5000", "1e999999999999"}) {
    Bytes b = FromHex("11111111111111111111");
    EXPECT_FALSE(FromText(text, &b)) << text;
    EXPECT_EQ(b, FromHex("11111111111111111111")) << "refused, yet written: " << text;
  }
}

// 3 * 2^-16446 and 5 * 2^-16446 lie exactly halfway between two denormals; their decimal
// forms have more than 11,000 digits, so the ties are only seen when every digit counts.
TEST(DecimalToReal80, TiesBetweenDenormalsNeedEveryDigit) {
  const auto digits_of = [](uint32_t factor) {
    // factor * 5^16446 in base 10^9, most significant chunk last.
    std::vector<uint32_t> chunks{factor};
    for (int i = 0; i < 16446; ++i) {
      uint64_t carry = 0;
      for (uint32_t& c : chunks) {
        const uint64_t t = uint64_t{c} * 5 + carry;
        c = static_cast<uint32_t>(t % 1000000000);
        carry = t / 1000000000;
      }
      if (carry != 0) chunks.push_back(static_cast<uint32_t>(carry));
    }
    std::string text = std::to_string(chunks.back());
    for (size_t i = chunks.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(chunks[i]);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  };
  const std::string zeros(600, '0');  // past the digits that are read one by one
  const struct {
    uint32_t factor;
    std::string tail;  // digits appended after the exact tie
    uint8_t units;     // the denormal significand expected
  } cases[] = {
      {3, "", 2},   {3, "1", 2},   {5, "", 2},          {5, "000001", 3}, {1, "", 0},
      {1, "01", 1}, {5, zeros, 2}, {5, zeros + "1", 3}, {1, zeros, 0},    {1, zeros + "1", 1},
  };
  for (const auto& c : cases) {
    const std::string digits = digits_of(c.factor) + c.tail;
    const int64_t exponent = -16446 - static_cast<int64_t>(c.tail.size());
    Bytes b{};
    ASSERT_TRUE(DecimalToReal80(false, digits, exponent, b.data()));
    EXPECT_EQ(b, Make(c.units, 0)) << c.factor << " + " << c.tail.size() << " digits";
  }
}

// Where the C library reads text into an x87 extended, correctly rounded (glibc), it is an
// independent oracle for random decimal texts across the whole range.
TEST(DecimalToReal80, ShortNumbersGiveTheBytesOfTheGeneralPath) {
  // Short numbers (up to 19 significant digits, powers of ten within 10^+-27) take a 64-bit
  // path; every one must give the bytes of the general path. The cases cover the edges of
  // that path: 19 nines, 5^27, exact halves, trailing and leading zeros, products just inside
  // and just beyond 64 bits.
  const struct {
    const char* digits;
    int64_t exponent;
  } edges[] = {
      {"1", -1},
      {"5", -1},
      {"25", -2},
      {"1", -27},
      {"1", 27},
      {"9999999999999999999", -27},
      {"9999999999999999999", 27},
      {"9999999999999999999", 0},
      {"18446744073709551615", 0},
      {"18446744073709551617", 0},
      {"0012345", -2},
      {"1234500", -4},
      {"1000000000000000000000", -48},
      {"3", 19},
      {"18446744073709551616", -1},
      {"9223372036854775809", 0},
      {"36893488147419103235", -1},
      {"123456789012345678", -10},
      {"7450580596923828125", -27},
  };
  for (const auto& e : edges) {
    for (const bool negative : {false, true}) {
      Bytes fast{};
      Bytes exact{};
      const bool fast_ok = DecimalToReal80(negative, e.digits, e.exponent, fast.data());
      const bool exact_ok =
          internal::DecimalToReal80Exact(negative, e.digits, e.exponent, exact.data());
      ASSERT_EQ(fast_ok, exact_ok) << e.digits << "e" << e.exponent;
      EXPECT_EQ(fast, exact) << e.digits << "e" << e.exponent;
    }
  }
  std::mt19937_64 rng(874);
  for (int i = 0; i < 200000; ++i) {
    std::string digits;
    const int n = 1 + static_cast<int>(rng() % 21);
    for (int d = 0; d < n; ++d) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int64_t exponent = static_cast<int64_t>(rng() % 61) - 30;
    Bytes fast{};
    Bytes exact{};
    ASSERT_TRUE(DecimalToReal80(false, digits, exponent, fast.data()));
    ASSERT_TRUE(internal::DecimalToReal80Exact(false, digits, exponent, exact.data()));
    ASSERT_EQ(fast, exact) << digits << "e" << exponent;
  }
}

TEST(DecimalToReal80, AgreesWithTheCLibraryExtendedReaderWhereThereIsOne) {
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> exponent(-4990, 4960);
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    const int n = length(rng);
    for (int d = 0; d < n; ++d) digits.push_back(static_cast<char>('0' + rng() % 10));
    const int e = i % 3 == 0 ? exponent(rng) : static_cast<int>(rng() % 60) - 30;
    const std::string text = digits + "e" + std::to_string(e);
    const long double x = std::strtold(text.c_str(), nullptr);
    Bytes expected{};
    std::memcpy(expected.data(), &x, kReal80Size);
    Bytes b{};
    const bool finite = DecimalToReal80(false, digits, e, b.data());
    if ((expected[9] & 0x7F) == 0x7F && expected[8] == 0xFF) {
      EXPECT_FALSE(finite) << text;
    } else {
      ASSERT_TRUE(finite) << text;
      ASSERT_EQ(b, expected) << text;
    }
  }
#else
  GTEST_SKIP() << "no correctly rounded extended reader on this target";
#endif
}

TEST(Real80ToDecimal, GivesTheExactValue) {
  const struct {
    Bytes in;
    bool negative;
    const char* digits;
    int64_t exponent;
  } cases[] = {
      {FromHex("cdccccccccccccccfb3f"), false,
       "1000000000000000000013552527156068805425093160010874271392822265625", -67},
      {FromHex("00000000000000fa08c0"), true, "1", 3},
      {FromHex("00000000000000a00040"), false, "25", -1},
      {FromHex("00000000000000000080"), true, "0", 0},
      {Make(1, 0), false, "", -16445},  // 5^16445 * 10^-16445: only read back below
      {Make(0x8000000000000000ull, 0x403E), false, "9223372036854775808", 0},
  };
  for (const auto& c : cases) {
    bool negative = !c.negative;
    std::string digits;
    int64_t exponent = 0;
    ASSERT_TRUE(Real80ToDecimal(c.in.data(), &negative, &digits, &exponent));
    EXPECT_EQ(negative, c.negative);
    EXPECT_EQ(exponent, c.exponent);
    if (*c.digits != '\0') {
      EXPECT_EQ(digits, c.digits);
    }
    // Reading the exact digits back gives the same bytes.
    Bytes back{};
    ASSERT_TRUE(DecimalToReal80(negative, digits, exponent, back.data()));
    EXPECT_EQ(back, c.in) << digits << "e" << exponent;
  }
  // Infinities, NaNs and patterns without the integer bit have no decimal value.
  for (const Bytes& b : {Make(0x8000000000000000ull, 0x7FFF), Make(0xC000000000000000ull, 0xFFFF),
                         Make(0x4000000000000000ull, 0x3FFF), Make(0, 0x4000)}) {
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;
    EXPECT_FALSE(Real80ToDecimal(b.data(), &negative, &digits, &exponent));
  }
}

TEST(IsReal80Zero, OnlyTheTwoZeros) {
  const struct {
    Bytes in;
    bool zero;
  } cases[] = {
      {Make(0, 0), true},
      {Make(0, 0x8000), true},
      {Make(1, 0), false},                      // the smallest denormal
      {Make(0x8000000000000000ull, 1), false},  // the smallest normal
      {Make(0, 0x3FFF), false},                 // a zero significand under an exponent
      {Make(0, 0x7FFF), false},
      {Encode(7.0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReal80Zero(c.in.data()), c.zero) << ::testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace util
