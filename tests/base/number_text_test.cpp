// The number text form every number is shown and stored in, and the reading of
// numbers from typed lines and file items.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace truss {
namespace {

struct FormCase {
  const char* name;
  float value;
  const char* text;
};

TEST(NumberText, RoundsToSevenDigitsAndChoosesTheNotation) {
  const FormCase cases[] = {
      {"modulus", 2.1E+11f, " 2.1E+11 "},
      {"negative whole", -1000, "-1000 "},
      {"one", 1, " 1 "},
      {"half without a leading zero", 0.5f, " .5 "},
      {"quarter", 12.25f, " 12.25 "},
      {"zero", 0, " 0 "},
      {"negative zero", -0.0f, " 0 "},
      // 12345.677734375 exactly: the eighth digit 7 rounds up.
      {"more than seven digits", 12345.678f, " 12345.68 "},
      // 1234568.5 exactly: a first dropped digit of 5 rounds up, not to even.
      {"halfway rounds up", 1234568.5f, " 1234569 "},
      {"halfway rounds up, even neighbour", 1048576.5f, " 1048577 "},
      {"halfway negative rounds the magnitude up", -1048576.5f, "-1048577 "},
      // 9.99999993922529E-09 exactly: rounding carries into a new digit.
      {"carry into the exponent form", 1E-08f, " 1E-08 "},
      // 999999986991104 exactly: 9999999|87 carries to 1E+15.
      {"carry of a large value", 1E+15f, " 1E+15 "},
      {"eight digits", 12345678, " 1.234568E+07 "},
      {"seven digits stay plain", 1234567, " 1234567 "},
      {"a million stays plain", 1000000, " 1000000 "},
      {"ten million needs the exponent", 10000000, " 1E+07 "},
      {"seven digits shifted left", 12345670, " 1.234567E+07 "},
      // 1.00000001E-07 exactly: the last plain position.
      {"smallest plain", 1E-07f, " .0000001 "},
      // 1.50000005E-07 exactly: two digits with the last at 10^-8.
      {"past the plain range", 1.5E-07f, " 1.5E-07 "},
      {"two digits at the seventh place", 1.2E-06f, " .0000012 "},
      {"seven fractional digits", 0.1234567f, " .1234567 "},
      // 0.0123456698 exactly: seven digits ending at 10^-8.
      {"fraction too long for plain", 0.01234567f, " 1.234567E-02 "},
      {"a tenth", 0.1f, " .1 "},
      {"largest float", FLT_MAX, " 3.402823E+38 "},
      {"most negative float", -FLT_MAX, "-3.402823E+38 "},
      {"smallest normal float", FLT_MIN, " 1.175494E-38 "},
      {"smallest float", std::nextafter(0.0f, 1.0f), " 1.401298E-45 "},
      {"negative smallest float", -std::nextafter(0.0f, 1.0f), "-1.401298E-45 "},
      {"negative plain fraction", -0.75f, "-.75 "},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.name;
  }
}

struct NumberEntryCase {
  const char* line;
  EntryStatus status;
  float value;
};

TEST(ParseNumberEntry, TakesExactlyOneNumber) {
  const NumberEntryCase cases[] = {
      {"", EntryStatus::Ok, 0},
      {"    ", EntryStatus::Ok, 0},
      {"1.5", EntryStatus::Ok, 1.5f},
      {"  1.5  ", EntryStatus::Ok, 1.5f},
      {"-3", EntryStatus::Ok, -3},
      {"+2", EntryStatus::Ok, 2},
      {".5", EntryStatus::Ok, 0.5f},
      {"5.", EntryStatus::Ok, 5},
      {"2E11", EntryStatus::Ok, 2E11f},
      {"2e+11", EntryStatus::Ok, 2E11f},
      {"2D11", EntryStatus::Ok, 2E11f},
      {"2d-3", EntryStatus::Ok, 0.002f},
      {"0.1", EntryStatus::Ok, 0.1f},
      {"0.005", EntryStatus::Ok, 0.005f},
      // Halfway between two floats: to the even one.
      {"16777217", EntryStatus::Ok, 16777216},
      {"16777219", EntryStatus::Ok, 16777220},
      {"12345678901234567890", EntryStatus::Ok, 12345678901234567890.0f},
      {"3.4028235E38", EntryStatus::Ok, FLT_MAX},
      {"1E-50", EntryStatus::Ok, 0},
      {"-1E-50", EntryStatus::Ok, 0},
      {"1e-99999999999999999999", EntryStatus::Ok, 0},
      {"0e99999999999", EntryStatus::Ok, 0},
      {"1,5", EntryStatus::Redo, 0},
      {"15m", EntryStatus::Redo, 0},
      {"+", EntryStatus::Redo, 0},
      {"-", EntryStatus::Redo, 0},
      {".", EntryStatus::Redo, 0},
      {"1 2", EntryStatus::Redo, 0},
      {"1E", EntryStatus::Redo, 0},
      {"1E+", EntryStatus::Redo, 0},
      {"E5", EntryStatus::Redo, 0},
      {"nan", EntryStatus::Redo, 0},
      {"inf", EntryStatus::Redo, 0},
      {"1.2.3", EntryStatus::Redo, 0},
      {"--1", EntryStatus::Redo, 0},
      {"1,", EntryStatus::Redo, 0},
      {"1E39", EntryStatus::Overflow, 0},
      {"-1E39", EntryStatus::Overflow, 0},
      {"3.4028236E38", EntryStatus::Overflow, 0},
      {"1e99999999999999999999", EntryStatus::Overflow, 0},
      {"1E39x", EntryStatus::Redo, 0},
  };
  for (const NumberEntryCase& c : cases) {
    const NumberEntry entry = ParseNumberEntry(c.line);
    EXPECT_EQ(entry.status, c.status) << '"' << c.line << '"';
    if (c.status == EntryStatus::Ok) {
      EXPECT_EQ(entry.value, c.value) << '"' << c.line << '"';
    }
  }
}

struct TextEntryCase {
  const char* line;
  EntryStatus status;
  const char* text;
};

// The text ends at a comma; the comma after it asks for a second item, so any
// comma refuses the line, as it does after a number.
TEST(ParseTextEntry, DropsOuterBlanksAndRefusesAComma) {
  const TextEntryCase cases[] = {
      {"ab", EntryStatus::Ok, "ab"},    {"   ab   ", EntryStatus::Ok, "ab"},
      {"a b", EntryStatus::Ok, "a b"},  {"", EntryStatus::Ok, ""},
      {"    ", EntryStatus::Ok, ""},    {"a.kce", EntryStatus::Ok, "a.kce"},
      {"ab,", EntryStatus::Redo, ""},   {"ab ,  ", EntryStatus::Redo, ""},
      {",", EntryStatus::Redo, ""},     {"ab,cd", EntryStatus::Redo, ""},
      {"ab, ,", EntryStatus::Redo, ""}, {",x", EntryStatus::Redo, ""},
  };
  for (const TextEntryCase& c : cases) {
    const TextEntry entry = ParseTextEntry(c.line);
    EXPECT_EQ(entry.status, c.status) << '"' << c.line << '"';
    if (c.status == EntryStatus::Ok) {
      EXPECT_EQ(entry.text, c.text) << '"' << c.line << '"';
    }
  }
}

struct ScanCase {
  const char* text;
  std::size_t length;
  float value;
  bool overflow;
};

TEST(ScanNumber, TakesTheLeadingNumberOnly) {
  const ScanCase cases[] = {
      {"12abc", 2, 12, false},   {"abc", 0, 0, false},         {"", 0, 0, false},
      {"-.5x", 3, -0.5f, false}, {"1E5x", 3, 1E5f, false},     {"1Ex", 1, 1, false},
      {"1E+", 1, 1, false},      {"2.5D-1,", 6, 0.25f, false}, {"nan", 0, 0, false},
      {"inf", 0, 0, false},      {"+", 0, 0, false},           {"1E39", 4, 0, true},
      {"-1E39 ", 5, 0, true},    {"1E-60", 5, 0, false},
  };
  for (const ScanCase& c : cases) {
    std::size_t length = 99;
    bool overflow = !c.overflow;
    const float value = ScanNumber(c.text, length, overflow);
    EXPECT_EQ(length, c.length) << '"' << c.text << '"';
    EXPECT_EQ(overflow, c.overflow) << '"' << c.text << '"';
    if (!c.overflow) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

// Every float written in the number text form reads back as the float nearest
// to its 7-digit text, and the text of that is the same text again.
TEST(NumberText, ReadsBackToTheSameText) {
  const float values[] = {2.1E+11f,       12345.678f, -1000,   0.005f,     1E-08f,   3.3333333f,
                          -7.777777E-20f, FLT_MAX,    FLT_MIN, 1048576.5f, 123456.7f};
  for (float value : values) {
    const std::string text = NumberText(value);
    const NumberEntry entry = ParseNumberEntry(text);
    ASSERT_EQ(entry.status, EntryStatus::Ok) << text;
    EXPECT_EQ(NumberText(entry.value), text) << value;
  }
}

// The 7-digit form of a double from its exact decimal printed in full: the
// digits rounded half up on the eighth, then placed as NumberText places them
// (checked here on the float cases above).
std::string ExactSevenDigits(double value) {
  if (value == 0) return " 0 ";
  char buffer[900];
  std::snprintf(buffer, sizeof buffer, "%.800e", std::fabs(value));
  const std::string printed(buffer);
  std::string digits;
  for (std::size_t i = 0; i < printed.find('e'); ++i) {
    if (printed[i] != '.') digits += printed[i];
  }
  long long first = std::stoll(printed.substr(printed.find('e') + 1));
  long long kept = std::stoll(digits.substr(0, 7));
  if (digits[7] >= '5') ++kept;
  if (kept == 10000000) {
    kept = 1000000;
    ++first;
  }
  // The value as 7 digits times a power of ten; read back through a float
  // case's text when it is in float range with the same digits.
  std::string text = std::to_string(kept);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  const long long lastExponent = first - static_cast<long long>(text.size()) + 1;
  const long long k = static_cast<long long>(text.size());
  std::string out = std::signbit(value) ? "-" : " ";
  if (lastExponent >= -7 && lastExponent + k <= 7) {
    if (lastExponent >= 0) {
      out += text + std::string(static_cast<std::size_t>(lastExponent), '0');
    } else if (k + lastExponent > 0) {
      out += text.substr(0, static_cast<std::size_t>(k + lastExponent)) + "." +
             text.substr(static_cast<std::size_t>(k + lastExponent));
    } else {
      out += "." + std::string(static_cast<std::size_t>(-(k + lastExponent)), '0') + text;
    }
  } else {
    out += text.substr(0, 1);
    if (k > 1) out += "." + text.substr(1);
    char exponent[32];
    std::snprintf(exponent, sizeof exponent, "E%c%02lld", first < 0 ? '-' : '+', std::llabs(first));
    out += exponent;
  }
  return out + " ";
}

// Doubles in the same form, from their exact decimal: whole numbers, short
// binary fractions, values whose eighth digit is a 5 or a 4 followed by nines,
// the extremes, and random bit patterns.
TEST(SignificantText, IsTheExactDecimalToSevenDigits) {
  std::vector<double> values = {1.0 / 3,
                                2.1E+11,
                                0.001,
                                -6666.66748046875,
                                1.5,
                                0.375,
                                30000,
                                1234568.5,
                                1234567.4999999998,
                                12345675,
                                99999995,
                                9.9999995,
                                1E-300,
                                DBL_MAX,
                                DBL_MIN,
                                5E-324,
                                -2.5E-7,
                                1E+23,
                                4.35E+100,
                                0.1};
  std::mt19937_64 random(11);
  for (int k = 0; k < 20000; ++k) {
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(
        std::ldexp(static_cast<double>(random() % 1000000), static_cast<int>(random() % 80) - 40));
    // Floats, and values near an eighth digit of 5 with nothing after it: a
    // halfway case is rounded up, never to even.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(f)) values.push_back(f);
    values.push_back(
        std::ldexp(static_cast<double>(random() % 200000000), -static_cast<int>(random() % 13)));
    values.push_back(static_cast<double>(random() % 100000000) *
                     std::pow(10.0, static_cast<double>(random() % 24)));
  }
  for (const double v : values) {
    ASSERT_EQ(SignificantText(v), ExactSevenDigits(v)) << v;
  }
  for (const float v : {2.1E+11f, 1E-08f, 1E+15f, 1048576.5f, FLT_MAX, 0.01234567f, 1.2E-06f}) {
    EXPECT_EQ(SignificantText(v), NumberText(v)) << v;
    EXPECT_EQ(ExactSevenDigits(v), NumberText(v)) << v;
  }
}

// The number a float was most likely written as: its shortest decimal.
TEST(WrittenValue, IsTheShortestDecimalOfTheFloat) {
  struct Case {
    float value;
    double written;
  };
  const Case cases[] = {
      {.001f, 0.001},           {2.1E+11f, 2.1E+11},      {1.0f / 3, 0.33333334}, {-1000, -1000},
      {FLT_MAX, 3.4028235E+38}, {FLT_MIN, 1.1754944E-38}, {1E-45f, 1E-45},        {0, 0},
      {3.354102f, 3.354102},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrittenValue(c.value), c.written) << c.value;
    EXPECT_EQ(static_cast<float>(WrittenValue(c.value)), c.value) << c.value;
  }
}

}  // namespace
}  // namespace truss
