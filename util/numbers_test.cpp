/*
 * Tests fix the behaviour of the lenient and strict number readers and of the fixed-point and
 * amount formatters, case by case, in tables whose loops print the input that failed. The lenient
 * readers return whatever they could read. The cell readers either accept one complete number or
 * refuse it, and a refusal must leave the output untouched, which the tests check by presetting
 * sentinel values. The 10-byte extended cases are written as 20 hex digits that Real80FromHex
 * turns into bytes, and a seeded random loop checks that Real80ToCellText and ParseCellReal80 read
 * random finite patterns back to the same bytes.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace util {
namespace {

// A minus sign survives only when reading stops at the end of the text: "-12abc" and "-5 " lose
// it, because any trailing character, even a space, drops the sign. Overflow stops before the
// digit that no longer fits.
TEST(ParseIntLenient, SignIsKeptOnlyWhenTheTextIsReadToItsEnd) {
  const struct {
    const char* in;
    int32_t out;
  } cases[] = {
      {"42", 42},
      {"  -17", -17},
      {"+7", 7},
      {"007", 7},
      {"12abc", 12},
      {"-12abc", 12},
      {"-5 ", 5},
      {"1.5", 1},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"   ", 0},
      {"+-5", 0},
      {"- 5", 0},
      {" 1 2", 1},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      // One more digit than the range allows: the digits before it, unsigned.
      {"2147483648", 214748364},
      {"-2147483649", 214748364},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIntLenient(c.in), c.out) << "'" << c.in << "'";
}

// The hexadecimal prefixes are "$", "0x" and "x" in either case. As with decimals, the sign is
// kept only when the text is read to its end: "-$10" gives -16 but "-$1G" gives 1.
TEST(ParseIntLenient, ReadsHexadecimalForms) {
  const struct {
    const char* in;
    int32_t out;
  } cases[] = {
      {"$1F", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"x1f", 31},
      {"X1F", 31},
      {"-$10", -16},
      {"$", 0},
      {"0x", 0},
      {"$1G", 1},
      {"-$1G", 1},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},           // wraps into the signed range
      {"$123456789", 0x12345678},  // the ninth digit would not fit
      {"01x", 1},                  // "0" then "1": decimal, stops at x
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIntLenient(c.in), c.out) << "'" << c.in << "'";
}

// Commas are stripped before the lenient reader runs, so the rest follows its rules: "12.50" stops
// at the point, and "-5x" loses its sign at the trailing x.
TEST(StrToIntNoCommas, RemovesCommasFirst) {
  const struct {
    const char* in;
    int32_t out;
  } cases[] = {
      {"1,234", 1234}, {"-1,000", -1000}, {"12.50", 12},     {"12x", 12},
      {"-5x", 5},      {",,,", 0},        {"1,5,0,0", 1500},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntNoCommas(c.in), c.out) << "'" << c.in << "'";
}

// When the text is not one complete number, the result is built from the mantissa digits alone,
// with the point and the sign ignored. For example, "12.5x" gives 125, "1.5e+" gives 15, and
// "1,234.5" stops at the comma, giving 1.
TEST(ParseFloatLenient, FallsBackToTheMantissaDigitsOnError) {
  const struct {
    const char* in;
    double out;
  } cases[] = {
      {"", 0.0},      {"1234.50", 1234.5}, {"  -0.25", -0.25}, {"+3", 3.0},      {"1.5e3", 1500.0},
      {"2E-2", 0.02}, {"5.", 5.0},         {".5", 0.5},        {"12.5x", 125.0}, {"-12.5x", 125.0},
      {"1e", 1.0},    {"1.5e+", 15.0},     {".", 0.0},         {"abc", 0.0},     {"1,234.5", 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFloatLenient(c.in), c.out) << "'" << c.in << "'";
  // StrToFloatNoCommas removes grouping commas first, so the same text that gave 1 above now reads
  // in full.
  EXPECT_EQ(StrToFloatNoCommas("1,234.5"), 1234.5);
  EXPECT_EQ(StrToFloatNoCommas("-1,000,000.25"), -1000000.25);
}

// Empty text and a lone "-" read as 0. Leading spaces pass but trailing ones are refused, as is a
// tab. Underflow to 0 is accepted, while an overflow such as 1e400 is refused.
TEST(ParseCellFloat, AcceptsOnlyOneCompleteNumber) {
  const struct {
    const char* in;
    bool ok;
    double out;
  } cases[] = {
      {"1234.50", true, 1234.5}, {"", true, 0.0},        {"-", true, 0.0},
      {"  7", true, 7.0},        {"-2.5", true, -2.5},   {"+2.5", true, 2.5},
      {"1e3", true, 1000.0},     {"1.5E-1", true, 0.15}, {"5.", true, 5.0},
      {".5", true, 0.5},         {"1e-400", true, 0.0},  {"1,234.50", false, 0},
      {"12 ", false, 0},         {"12x", false, 0},      {"+", false, 0},
      {"--1", false, 0},         {" ", false, 0},        {".", false, 0},
      {"1e", false, 0},          {"1e+", false, 0},      {"1e400", false, 0},
      {"0x10", false, 0},        {"1.2.3", false, 0},    {"\xF1", false, 0},  // a Thai digit
  };
  for (const auto& c : cases) {
    // -99 is a sentinel: any write by a refused parse would show up as a changed value.
    double v = -99.0;
    EXPECT_EQ(ParseCellFloat(c.in, &v), c.ok) << "'" << c.in << "'";
    if (c.ok) {
      EXPECT_EQ(v, c.out) << "'" << c.in << "'";
    } else {
      EXPECT_EQ(v, -99.0) << "a refused cell must not change the value: '" << c.in << "'";
    }
  }
}

// Long digit strings and the largest finite magnitude must round to the nearest double, not merely
// to a close one.
TEST(ParseCellFloat, ReadsTheNearestDouble) {
  double v = 0;
  ASSERT_TRUE(ParseCellFloat("0.1", &v));
  EXPECT_EQ(v, 0.1);
  ASSERT_TRUE(ParseCellFloat("123456789012345678901234567890", &v));
  EXPECT_EQ(v, 123456789012345678901234567890.0);
  ASSERT_TRUE(ParseCellFloat("-1.7976931348623157e308", &v));
  EXPECT_EQ(v, -std::numeric_limits<double>::max());
}

using Real80Bytes = std::array<uint8_t, kReal80Size>;

// hex must hold at least 2 * kReal80Size hex digits. Each pair becomes one byte in order, so the
// text lists byte 0 first.
Real80Bytes Real80FromHex(const char* hex) {
  Real80Bytes b{};
  for (int i = 0; i < kReal80Size; ++i) {
    b[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  }
  return b;
}

// The cell reader keeps the accepted forms of the double reader; only the value changes.
TEST(ParseCellReal80, AcceptsTheFormsOfACellNumberAndStoresTheExactExtended) {
  const struct {
    const char* in;
    const char* bytes;  // nullptr: refused
  } cases[] = {
      {"", "00000000000000000000"},
      {"-", "00000000000000000000"},
      {"  7", "00000000000000e00140"},
      {"1234.50", "000000000000509a0940"},
      {"0.1", "cdccccccccccccccfb3f"},
      {"+2.5E-2", "cdccccccccccccccf93f"},
      {"  -2.5e3", "000000000000409c0ac0"},
      {"5.", "00000000000000a00140"},
      {".5", "0000000000000080fe3f"},
      {"1e400", "e6f99fcbc83f76da2f45"},
      {"1e-400", "fafa1ec9077efe95ce3a"},
      {"-0", "00000000000000000080"},
      {"1e5000", nullptr},
      {"1,234.50", nullptr},
      {"12 ", nullptr},
      {"12x", nullptr},
      {"+", nullptr},
      {"--1", nullptr},
      {" ", nullptr},
      {".", nullptr},
      {"1e", nullptr},
      {"1e+", nullptr},
      {"0x10", nullptr},
      {"1.2.3", nullptr},
      {"\xF1", nullptr},
      {"\t1", nullptr},
  };
  for (const auto& c : cases) {
    // The bytes start filled with 0x99 so that a refused case can be checked to have written
    // nothing.
    Real80Bytes v = Real80FromHex("99999999999999999999");
    EXPECT_EQ(ParseCellReal80(c.in, v.data()), c.bytes != nullptr) << "'" << c.in << "'";
    EXPECT_EQ(v, Real80FromHex(c.bytes != nullptr ? c.bytes : "99999999999999999999"))
        << "'" << c.in << "'";
  }
}

TEST(Real80ToCellText, TheShortestTextThatReadsBackToTheSameBytes) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"cdccccccccccccccfb3f", "0.1"},
      // 0.1 as a widened double is another number, and needs its own digits.
      {"00d0ccccccccccccfb3f", "0.10000000000000000555"},
      {"00000000000000fa08c0", "-1000"},
      {"00000000000000000080", "-0"},
      {"35c26821a2da0fc90040", "3.1415926535897932385"},
      {"e6f99fcbc83f76da2f45", "1e+400"},
      {"fafa1ec9077efe95ce3a", "1e-400"},
      {"0000000000000080ee3f", "7.62939453125e-06"},
      {"01000000000000000000", "4e-4951"},
  };
  for (const auto& c : cases) {
    const Real80Bytes in = Real80FromHex(c.bytes);
    std::string text;
    ASSERT_TRUE(Real80ToCellText(in.data(), &text)) << c.bytes;
    EXPECT_EQ(text, c.text) << c.bytes;
  }
  // Random patterns of every finite class read back to themselves.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    Real80Bytes in{};
    uint64_t significand = rng();
    // Mostly the magnitudes of amounts; every tenth anywhere in the range.
    const uint16_t exponent =
        static_cast<uint16_t>(i % 10 == 0 ? rng() % 0x7FFF : 0x3FFF - 40 + rng() % 100);
    // Even iterations set the sign bit, so both signs are covered.
    const uint16_t top = static_cast<uint16_t>(exponent | (i % 2 == 0 ? 0x8000 : 0));
    // A non-zero exponent field needs the integer bit, since patterns without it are refused, as
    // the last loop checks; a zero field keeps a denormal significand as drawn.
    if ((top & 0x7FFF) != 0) significand |= 1ull << 63;
    // Every fifth pattern clears the low 32 significand bits, exercising values with many trailing
    // zero bits.
    if (i % 5 == 0) significand &= ~0xFFFFFFFFull;
    // Bytes 0..7 take the significand little-endian, and bytes 8..9 take the exponent and sign.
    for (int b = 0; b < 8; ++b) in[b] = static_cast<uint8_t>(significand >> (8 * b));
    in[8] = static_cast<uint8_t>(top);
    in[9] = static_cast<uint8_t>(top >> 8);
    std::string text;
    ASSERT_TRUE(Real80ToCellText(in.data(), &text)) << ::testing::PrintToString(in);
    Real80Bytes back{};
    ASSERT_TRUE(ParseCellReal80(text, back.data())) << text;
    ASSERT_EQ(back, in) << text;
  }
  // Nothing reads back to an infinity, a NaN or a significand without its integer bit.
  for (const char* bytes :
       {"0000000000000080ff7f", "000000000000c0ffff7f", "0000000000000040ff3f"}) {
    std::string text;
    EXPECT_FALSE(Real80ToCellText(Real80FromHex(bytes).data(), &text)) << bytes;
  }
}

// The most negative int32 must print in full, with no overflow from negating it.
TEST(IntToText, WritesPlainDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-17), "-17");
  EXPECT_EQ(IntToText(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToText(65535), "65535");
}

// Rounding applies to the double's exact binary value, once, so only exactly representable halves
// such as 0.125 or 2.5 round away from zero. Negative decimals act as 0, and infinity and NaN
// print as zero.
TEST(FloatToFixed, RoundsHalfAwayFromZeroAndDropsNegativeZero) {
  const struct {
    int decimals;
    double in;
    const char* out;
  } cases[] = {
      {2, 1234.5, "1234.50"},
      {2, -0.001, "0.00"},
      {2, -0.0, "0.00"},
      {2, 0.125, "0.13"},
      {2, -0.125, "-0.13"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {0, 0.4, "0"},
      {2, 999.995, "1000.00"},  // binary 999.99500000000000454...: carries into a new digit
      {2, 2.675, "2.67"},       // binary 2.67499999999999982236...
      {3, 1.0005, "1.000"},     // binary 1.000499999999999945...: rounded once, at the 3rd
      {2, 0.005, "0.01"},
      {4, -12.3, "-12.3000"},
      {-1, 7.6, "8"},
      {2, 1e15, "1000000000000000.00"},
      {2, 1e17, "100000000000000000.0"},  // cut to 20 characters
      {2, 123456789.125, "123456789.13"},
      {2, std::numeric_limits<double>::infinity(), "0.00"},
      {2, std::nan(""), "0.00"},
      {1, 5e-324, "0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToFixed(c.decimals, c.in), c.out) << c.decimals << " " << c.in;
  }
}

// Digits past the eighteenth significant one are rounded away and written as zeros before the
// point.
TEST(FloatToFixed, KeepsEighteenSignificantDigits) {
  // 2^60 = 1152921504606846976 has 19 digits: the 19th is rounded away.
  EXPECT_EQ(FloatToFixed(0, 1152921504606846976.0), "1152921504606846980");
  EXPECT_EQ(FloatToFixed(2, 0.1), "0.10");
  EXPECT_EQ(FloatToFixed(20, 0.1), "0.100000000000000006");  // 18 digits, cut to 20 chars
}

// The signbit check makes sure -0.004 rounds to +0, just as FloatToFixed drops the minus of a
// zero.
TEST(RoundToDecimals, RoundsThroughTheFixedText) {
  EXPECT_EQ(RoundToDecimals(1234.567, 2), 1234.57);
  EXPECT_EQ(RoundToDecimals(-0.004, 2), 0.0);
  EXPECT_FALSE(std::signbit(RoundToDecimals(-0.004, 2)));
  EXPECT_EQ(RoundToDecimals(2.5, 0), 3.0);
}

// The text is right-aligned in width. When the grouped form is too wide, the commas are dropped;
// when even that does not fit, width stars are written. Example: 1234567.891 takes 12 characters
// grouped, so width 10 gives the 10-character ungrouped form, and width 8 gives 8 stars.
TEST(FormatAmount, CommasStarsAndWidths) {
  const struct {
    int width;
    double in;
    const char* out;
  } cases[] = {
      {14, 1234567.891, "  1,234,567.89"},
      {12, 1234567.891, "1,234,567.89"},
      {10, 1234567.891, "1234567.89"},  // commas dropped to fit
      {8, 1234567.891, "********"},
      {12, -0.001, "        0.00"},
      {10, -1234.5, " -1,234.50"},
      {9, -1234.5, "-1,234.50"},
      {8, -1234.5, "-1234.50"},
      {7, 999.999, "1000.00"},
      {8, 999.999, "1,000.00"},
      {6, 999.99, "999.99"},
      {7, 100.0, " 100.00"},
      {15, -123456.0, "    -123,456.00"},
      {16, 1234567890.0, "1,234,567,890.00"},
      {20, 1e12, " 1000,000,000,000.00"},      // groups stop after three commas
      {30, 1.5, "                     1.50"},  // width capped at 25
      {0, 1.5, ""},
      {-3, 1.5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatAmount(c.width, c.in), c.out) << c.width << " " << c.in;
  }
}

// FormatWholeAmount truncates toward zero (1234.99 gives 1,234). Width 0 gives the grouped text
// with no padding, and a negative width gives empty text.
TEST(FormatAmount, WholeAndSpacelessForms) {
  EXPECT_EQ(FormatAmountNoSpaces(1234.5), "1,234.50");
  EXPECT_EQ(FormatAmountNoSpaces(-0.001), "0.00");
  const struct {
    int width;
    double in;
    const char* out;
  } cases[] = {
      {0, 1048576, "1,048,576"},
      {0, 1234.99, "1,234"},
      {0, 0, "0"},
      {0, 100000, "100,000"},
      {0, 50000, "50,000"},
      {8, 1234.99, "   1,234"},
      {2, 1234.0, "**"},  // FormatAmount(5) gives five stars, less the last three
      {-5, 1.0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatWholeAmount(c.width, c.in), c.out) << c.width << " " << c.in;
  }
}

}  // namespace
}  // namespace util

namespace util {
namespace {

// Extreme inputs, including signed zeros, the largest doubles, the smallest subnormal, infinity
// and NaN, must still give exactly width characters for every width up to kMaxAmountTextLength.
TEST(FormatAmount, AlwaysExactlyItsWidthWhateverTheValue) {
  const double big = std::numeric_limits<double>::max();
  const double values[] = {0.0,
                           -0.0,
                           0.004,
                           -0.005,
                           1e17,
                           -1e17,
                           1e20,
                           -1e20,
                           1e300,
                           big,
                           -big,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (double v : values) {
    for (int width = 1; width <= kMaxAmountTextLength; ++width) {
      EXPECT_EQ(FormatAmount(width, v).size(), static_cast<size_t>(width)) << v << " " << width;
    }
    // The fixed text must stay within kMaxFixedTextLength and the unpadded amount within 20
    // characters.
    EXPECT_LE(FloatToFixed(2, v).size(), static_cast<size_t>(kMaxFixedTextLength)) << v;
    EXPECT_LE(FormatAmountNoSpaces(v).size(), 20u) << v;
  }
}

}  // namespace
}  // namespace util
