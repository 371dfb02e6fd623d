// A Console on an opened screen, fed from a key list, for the tests that drive
// it directly.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "console/console.h"
#include "support/key_list.h"

namespace truss::testing {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : console(frontEnd) { console.OpenScreen(); }
  const Screen& screen() const { return console.GetScreen(); }
  using Pixels = std::set<std::pair<int, int>>;
  // Every pixel that is not colour 0.
  Pixels Lit() const {
    Pixels lit;
    for (int y = 0; y < Screen::kHeight; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) {
        if (screen().Pixel(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }
  KeyList frontEnd;
  Console console;
};

}  // namespace truss::testing
