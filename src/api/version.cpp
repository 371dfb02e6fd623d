/*
 * Gives the library's version, the text that TRUSS_VERSION_STRING stands for.
 */
#include "truss/version.h"

namespace truss {

const char* Version() {
  return TRUSS_VERSION_STRING;
}

}  // namespace truss
