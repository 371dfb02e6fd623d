// What follows an item written to the screen or to a structure file: the print
// zones of the screen, nothing, or a line end.
#pragma once

namespace truss {

enum class Sep {
  Zone,     // at least one blank, up to the next zone start (columns 1, 15, 29, 43, 57, 71)
  Join,     // nothing
  EndLine,  // on the screen column 1 of the next row; in a file CR LF
};

}  // namespace truss
