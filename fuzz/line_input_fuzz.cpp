// The line-input parser and the number text form: any typed line is either
// refused or gives a finite float, and every float's text reads back to the same
// value within its 7 significant digits.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace truss;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const NumberEntry number = ParseNumberEntry(line);
  if (number.status == EntryStatus::Ok) {
    if (!std::isfinite(number.value)) std::abort();
    const std::string text = NumberText(number.value);
    const NumberEntry again = ParseNumberEntry(text);
    if (again.status != EntryStatus::Ok) std::abort();
    const double relative =
        number.value == 0 ? std::abs(again.value) : std::abs(again.value / number.value - 1);
    if (relative > 6e-7) std::abort();
  }
  const TextEntry text = ParseTextEntry(line);
  if (text.status == EntryStatus::Ok && text.text.find(',') != std::string::npos) std::abort();
  std::size_t length = 0;
  bool overflow = false;
  const float scanned = ScanNumber(line, length, overflow);
  if (length > size || (!overflow && !std::isfinite(scanned))) std::abort();
  return 0;
}
