// The 8 x 16 bitmap console font the screen model draws text with: one glyph of
// 16 rows (bit 7 = leftmost pixel) for each character code.  Depends on nothing.
#pragma once

#include <array>
#include <cstdint>

namespace truss {

extern const std::array<std::array<std::uint8_t, 16>, 256> kConsoleFont;

}  // namespace truss
