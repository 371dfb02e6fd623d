// The C library's decimal conversions, which stand in for the floating-point
// std::to_chars and std::from_chars where the standard library lacks them,
// against those on many random numbers: the same digits, the same floats, the
// same ranges.

#include "base/printed_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace truss {
namespace {

TEST(PrintedDecimal, ScientificDigitsAreToCharsDigits) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const int digits = static_cast<int>(random() % 30);
    char expected[800], printed[800];
    const auto end = std::to_chars(expected, expected + sizeof expected, value,
                                   std::chars_format::scientific, digits);
    const std::size_t length = PrintScientific(value, digits, printed, sizeof printed);
    ASSERT_EQ(std::string(printed, length), std::string(expected, end.ptr)) << value;
  }
}

TEST(PrintedDecimal, ShortestDecimalIsToCharsShortest) {
  std::mt19937 random(11);
  const float made[] = {0.1f,           1.0f,        2.1E+11f, 0.001f,         1E-45f,
                        3.4028235E+38f, 16777216.0f, -7.5f,    1.17549435E-38f};
  auto check = [](float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    double expected = 0;
    std::from_chars(text, end.ptr, expected);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ShortestDecimalAsDouble(value)),
              std::bit_cast<std::uint64_t>(expected))
        << value;
  };
  for (const float value : made) check(value);
  // Below a power of two the floats are twice as dense as above it.
  for (int k = -149; k <= 127; ++k) {
    check(std::ldexp(1.0f, k));
    check(-std::ldexp(1.0f, k));
  }
  for (int i = 0; i < 200000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) check(value);
  }
}

TEST(PrintedDecimal, ReadFloatIsFromChars) {
  std::mt19937_64 random(13);
  const char* made[] = {"0",     "0.0",          "1e-46",          "1e-45",
                        "7e-46", "3.4028235e38", "3.4028236e38",   "1e39",
                        "0e999", "123.456e-3",   "1.17549435e-38", "0.000000000000000000001"};
  auto check = [](const std::string& text) {
    float expected = -1, read = -1;
    const auto standard = std::from_chars(text.data(), text.data() + text.size(), expected);
    const std::errc error = ReadFloat(text, read);
    ASSERT_EQ(error, standard.ec) << text;
    if (error == std::errc()) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(expected)) << text;
    }
  };
  for (const char* text : made) check(text);
  for (int i = 0; i < 200000; ++i) {
    // Random digits with a point and an exponent over the whole float range and beyond.
    std::string text = std::to_string(random() % 100000000);
    text.insert(random() % (text.size() + 1), ".");
    if (text == ".") text = "0";
    text += "e" + std::to_string(static_cast<int>(random() % 100) - 60);
    check(text);
  }
}

}  // namespace
}  // namespace truss
