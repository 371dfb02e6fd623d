#include "base/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "base/bit_cast.h"
#include "base/printed_decimal.h"

namespace truss {

namespace {

// Whether the standard library has std::to_chars and std::from_chars for
// floating point; the C library's printf and strtof stand in where not.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define TRUSS_FLOAT_CHARCONV 1
#else
#define TRUSS_FLOAT_CHARCONV 0
#endif

constexpr int kSignificantDigits = 7;

bool IsBlank(char c) {
  return c == ' ';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Without std::to_chars for floating point the exact digits are made here.
#if !TRUSS_FLOAT_CHARCONV
std::size_t Scientific(double value, int digitsAfterPoint, char* buffer, std::size_t size) {
  return PrintScientific(value, digitsAfterPoint, buffer, size);
}

// The decimal digits of `magnitude` (> 0) when they are few: a magnitude that is
// an integer below 2^74 or an integer over 2^k with k <= 27 (1.5, 0.375, 30000)
// is m x 5^k / 10^k with m x 5^k below 2^128.  Sets `firstExponent` to the power
// of ten of the first digit.
bool ShortDigits(double magnitude, std::string& all, int& firstExponent) {
  int binaryExponent = 0;
  const double fraction = std::frexp(magnitude, &binaryExponent);
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int e = binaryExponent - 53;
  while ((m & 1) == 0 && e < 0) {
    m >>= 1;
    ++e;
  }
  unsigned __int128 value = m;
  int decimalShift = 0;  // value x 10^-decimalShift is the magnitude
  if (e >= 0) {
    if (e > 74) return false;
    value <<= e;
  } else {
    if (e < -27) return false;
    for (int k = 0; k < -e; ++k) value *= 5;
    decimalShift = -e;
  }
  all.clear();
  while (value != 0) {
    all += static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  std::reverse(all.begin(), all.end());
  firstExponent = static_cast<int>(all.size()) - 1 - decimalShift;
  return true;
}

// The first `count` significant decimal digits of the exact value of
// `magnitude` (> 0), truncated, and the power of ten of the first of them.
std::string LeadingDigits(double magnitude, int count, int& firstExponent) {
  const auto wanted = static_cast<std::size_t>(count);
  std::string all;
  auto truncated = [&] {
    all.resize(std::max(all.size(), wanted), '0');
    all.resize(wanted);
    return all;
  };
  if (ShortDigits(magnitude, all, firstExponent)) return truncated();
  // Correctly rounded to many more digits, the leading ones are the exact
  // value's unless the rounding carried into them, which leaves only zeros
  // after them; then the exact decimal is printed (glibc prints a double
  // exactly when asked for enough digits: a double's exact decimal value never
  // has more than 767 significant digits).
  constexpr int kRounded = 24;
  char buffer[800];
  std::string_view printed(buffer, Scientific(magnitude, kRounded, buffer, sizeof buffer));
  auto collect = [&] {
    all.clear();
    const std::size_t e = printed.find('e');
    for (std::size_t i = 0; i < e; ++i) {
      if (IsDigit(printed[i])) all += printed[i];
    }
    std::size_t at = e + 1;
    if (printed[at] == '+') ++at;
    std::from_chars(printed.data() + at, printed.data() + printed.size(), firstExponent);
  };
  collect();
  if (all.find_first_not_of('0', wanted) == std::string::npos) {
    const int written = std::snprintf(buffer, sizeof buffer, "%.780e", magnitude);
    printed = std::string_view(buffer, static_cast<std::size_t>(written));
    collect();
  }
  return truncated();
}

// The magnitude's decimal digits rounded to 7 significant digits, half up on
// the first dropped digit, without trailing zeros; `exponent` is the power of ten
// of the last digit kept (value = digits x 10^exponent).
std::string RoundedDigits(double magnitude, int& exponent) {
  int firstExponent = 0;  // of the first digit
  const std::string all = LeadingDigits(magnitude, kSignificantDigits + 1, firstExponent);
  std::string digits = all.substr(0, kSignificantDigits);
  if (all[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // 9999999.5 becomes 1E+07: one more digit in front.
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++firstExponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exponent = firstExponent - static_cast<int>(digits.size()) + 1;
  return digits;
}
#endif

#if TRUSS_FLOAT_CHARCONV
// Whether `magnitude` (> 0) is exactly digits x 10^exponent, for an eight-digit
// odd `digits` (one ending in 5).  Only a magnitude m x 2^e (m odd) with e in
// [-11, 22] can be: such a decimal is an odd multiple of 5^q x 2^-q with
// 5^q below 10^8 (q <= 11), or of 5^k x 2^k with 5^k below 2^53 (k <= 22).
bool IsExactly(double magnitude, std::uint64_t digits, int exponent) {
  // The bits of the double: a normal one is (2^52 + field) x 2^(stored - 1075),
  // a subnormal one field x 2^-1074 (far below any such decimal).
  const auto bits = BitCast<std::uint64_t>(magnitude);
  const auto stored = static_cast<int>(bits >> 52);
  if (stored == 0) return false;
  auto m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int e = stored - 1075;
  const int zeros = __builtin_ctzll(m);  // m is not 0
  m >>= zeros;
  e += zeros;
  if (e < -11 || e > 22) return false;
  using Wide = unsigned __int128;
  if (exponent >= 0) {
    if (exponent > 22 || e < 0) return false;
    Wide power = 1;
    for (int k = 0; k < exponent; ++k) power *= 10;
    return (Wide{m} << e) == Wide{digits} * power;
  }
  const int q = -exponent;
  if (q > 11 || e + q < 0) return false;
  Wide scaled = m;
  for (int k = 0; k < q; ++k) scaled *= 5;
  return (scaled << (e + q)) == Wide{digits};
}
#endif

// The magnitude's (> 0) decimal digits rounded to 7 significant digits, half up
// on the first dropped digit, without trailing zeros, written to `digits`; their
// count is returned and `exponent` is the power of ten of the last digit kept
// (value = digits x 10^exponent).
int RoundedDigitChars(double magnitude, char* digits, int& exponent) {
#if TRUSS_FLOAT_CHARCONV
  // std::to_chars rounds the exact value correctly, to even on a tie; a tie
  // rounded down to an even last digit is the one place where half up differs.
  char printed[32];
  const auto end = std::to_chars(printed, printed + sizeof printed, magnitude,
                                 std::chars_format::scientific, kSignificantDigits - 1)
                       .ptr;
  // "d.dddddde+XX"
  digits[0] = printed[0];
  std::copy(printed + 2, printed + kSignificantDigits + 1, digits + 1);
  int firstExponent = 0;
  const char* at = printed + kSignificantDigits + 2;
  if (*at == '+') ++at;
  std::from_chars(at, end, firstExponent);
  exponent = firstExponent - (kSignificantDigits - 1);
  if ((digits[kSignificantDigits - 1] - '0') % 2 == 0) {
    std::uint64_t whole = 0;
    for (int i = 0; i < kSignificantDigits; ++i) {
      whole = whole * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    if (IsExactly(magnitude, whole * 10 + 5, exponent - 1)) {
      // An even last digit is never a 9: no carry.
      ++digits[kSignificantDigits - 1];
    }
  }
  int count = kSignificantDigits;
  while (count > 1 && digits[count - 1] == '0') {
    --count;
    ++exponent;
  }
  return count;
#else
  const std::string rounded = RoundedDigits(magnitude, exponent);
  rounded.copy(digits, rounded.size());
  return static_cast<int>(rounded.size());
#endif
}

// The longest text: a sign, seven digits, a point, "E-308" and the blank.
constexpr std::size_t kLongestText = 24;

std::size_t SignificantChars(double value, char* text) {
  char* out = text;
  if (value == 0) return std::string_view(" 0 ").copy(text, 3);
  // Never stored by the program; shown rather than crashing if it ever is.
  if (std::isnan(value)) return std::string_view(" NaN ").copy(text, 5);
  *out++ = std::signbit(value) ? '-' : ' ';
  if (std::isinf(value)) {
    return static_cast<std::size_t>(out - text) + std::string_view("INF ").copy(out, 4);
  }
  char digits[kSignificantDigits] = {};
  int e = 0;
  const int k = RoundedDigitChars(std::fabs(value), digits, e);
  auto put = [&out](const char* from, int count) {
    for (int i = 0; i < count; ++i) *out++ = from[i];
  };
  if (e >= -7 && e + k <= 7) {
    if (e >= 0) {
      put(digits, k);
      for (int i = 0; i < e; ++i) *out++ = '0';
    } else if (k + e > 0) {
      put(digits, k + e);
      *out++ = '.';
      put(digits + k + e, -e);
    } else {
      *out++ = '.';
      for (int i = 0; i < -(k + e); ++i) *out++ = '0';
      put(digits, k);
    }
  } else {
    *out++ = digits[0];
    if (k > 1) {
      *out++ = '.';
      put(digits + 1, k - 1);
    }
    const int shown = e + k - 1;
    *out++ = 'E';
    *out++ = shown < 0 ? '-' : '+';
    const int size = std::abs(shown);
    if (size >= 100) *out++ = static_cast<char>('0' + size / 100);
    *out++ = static_cast<char>('0' + size / 10 % 10);
    *out++ = static_cast<char>('0' + size % 10);
  }
  *out++ = ' ';
  return static_cast<std::size_t>(out - text);
}

}  // namespace

void AppendSignificantText(std::string& out, double value) {
  char text[kLongestText];
  out.append(text, SignificantChars(value, text));
}

void AppendNumberText(std::string& out, float value) {
  AppendSignificantText(out, static_cast<double>(value));
}

void AppendFigureText(std::string& out, double value) {
  if (std::isfinite(value) && std::abs(value) <= FLT_MAX) {
    AppendNumberText(out, static_cast<float>(value));
    return;
  }
  char buffer[40];
  const int written =
      std::snprintf(buffer, sizeof buffer, "% .7G ", value);  // blank sign position as above
  out.append(buffer, static_cast<std::size_t>(std::max(written, 0)));
}

std::string NumberText(float value) {
  return SignificantText(static_cast<double>(value));
}

double WrittenValue(float value) {
  if (!std::isfinite(value)) return value;
#if TRUSS_FLOAT_CHARCONV
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double result = 0;
  std::from_chars(buffer, written.ptr, result);
  return result;
#else
  return ShortestDecimalAsDouble(value);
#endif
}

std::string SignificantText(double value) {
  char text[kLongestText];
  return std::string(text, SignificantChars(value, text));
}

float ScanNumber(std::string_view text, std::size_t& length, bool& overflow) {
  length = 0;
  overflow = false;
  std::size_t i = 0;
  std::string number;  // what std::from_chars is given: no '+', E for D
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    if (negative) number += '-';
    ++i;
  }
  // The decimal magnitude of the first nonzero digit tells an overflow from an
  // underflow when the value is beyond float.
  long long pointPosition = 0;  // digits before the point
  long long firstNonzero = -1;  // index of the first nonzero digit
  long long digitCount = 0;
  while (i < text.size() && IsDigit(text[i])) {
    if (firstNonzero < 0 && text[i] != '0') firstNonzero = digitCount;
    number += text[i++];
    ++digitCount;
  }
  pointPosition = digitCount;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      if (firstNonzero < 0 && text[i] != '0') firstNonzero = digitCount;
      number += text[i++];
      ++digitCount;
    }
  }
  if (digitCount == 0) return 0;  // "+", ".", "-." are no number
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // The exponent belongs to the number only when a digit follows.
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      negativeExponent = text[j] == '-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      number += 'e';
      if (negativeExponent) number += '-';
      while (j < text.size() && IsDigit(text[j])) {
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j] - '0');
        number += text[j++];
      }
      if (negativeExponent) exponent = -exponent;
      i = j;
    }
  }
  length = i;

  float value = 0;
  std::errc error{};
#if TRUSS_FLOAT_CHARCONV
  error = std::from_chars(number.data(), number.data() + number.size(), value).ec;
#else
  error = ReadFloat(number, value);
#endif
  if (error == std::errc::result_out_of_range) {
    // Beyond float: an overflow when the value is at least 1, else it becomes 0.
    const long long magnitude = pointPosition - firstNonzero + exponent;
    if (firstNonzero >= 0 && magnitude > 0) overflow = true;
    return negative ? -0.0f : 0.0f;
  }
  if (error != std::errc()) return 0;
  return value;
}

NumberEntry ParseNumberEntry(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size()) return {EntryStatus::Ok, 0};
  std::size_t length = 0;
  bool overflow = false;
  const float value = ScanNumber(line.substr(i), length, overflow);
  if (length == 0) return {EntryStatus::Redo, 0};
  i += length;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i != line.size()) return {EntryStatus::Redo, 0};
  if (overflow) return {EntryStatus::Overflow, 0};
  return {EntryStatus::Ok, value};
}

TextEntry ParseTextEntry(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // The text ends at a comma, and a comma after the one item asks for a second
  // one: the line is refused, whatever follows the comma.
  if (line.find(',', i) != std::string_view::npos) return {EntryStatus::Redo, {}};
  std::string_view text = line.substr(i);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return {EntryStatus::Ok, std::string(text)};
}

std::string FigureText(double value) {
  std::string text;
  AppendFigureText(text, value);
  return text;
}

}  // namespace truss
