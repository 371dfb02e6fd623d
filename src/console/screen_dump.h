// The screen as the contents of files for tests, bug reports and screenshots:
// the text grid as text, the colour of each text cell, and the picture as a PNG
// in the standard 16-colour palette.  Depends on the screen model and libpng
// only, and writes no file: truss-play writes them with the model's file writer.
#pragma once

#include <stdexcept>
#include <string>

#include "console/screen.h"

namespace truss {

// A picture that could not be encoded; the message says why.
class DumpError : public std::runtime_error {
 public:
  explicit DumpError(const std::string& message) : std::runtime_error(message) {}
};

// 30 lines of exactly 80 characters and a line feed: the character last written
// to each text cell, a blank where none stands.
std::string TextDump(const Screen& screen);

// 30 lines of 80 characters: the hex digit of the colour each cell's character
// was written in, '.' for a cell not written since the screen was last cleared.
std::string ColourDump(const Screen& screen);

// The 640 x 480 picture as an indexed PNG with the standard palette; DumpError
// when libpng cannot encode it.
std::string PngBytes(const Screen& screen);

}  // namespace truss
