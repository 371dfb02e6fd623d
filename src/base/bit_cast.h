// The bits of one type as another of the same size, as std::bit_cast, which
// not every standard library the program is built with has (the browser
// build's lacks it); both compilers have the builtin it is made from.
#pragma once

#include <type_traits>

namespace truss {

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace truss
