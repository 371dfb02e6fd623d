// A stable sort of many (key, number) pairs by their 64-bit keys, in time linear
// in their count: for the sorts of places that no file may make slow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace truss {

using KeyedNumber = std::pair<std::uint64_t, std::size_t>;

// By key; pairs of one key keep their order.
void SortByKey(std::vector<KeyedNumber>& pairs);

// A float as a key that sorts as the floats compare (not a NaN), -0 as +0.
std::uint32_t OrderedKey(float value);

}  // namespace truss
