/*
 * Turns a key into a selection step by comparing it with the key table.
 */
#include "screens/status_row.h"

namespace truss {

int ArrowStep(const KeyTable& keys, std::string_view key) {
  if (key == keys.up || key == keys.right) return +1;
  if (key == keys.down || key == keys.left) return -1;
  return 0;
}

}  // namespace truss
