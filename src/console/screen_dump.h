// The screen written to files for tests, bug reports and screenshots: the text
// grid as text, the colour of each text cell, and the picture as a PNG in the
// standard 16-colour palette.  Platform-free apart from libpng.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/screen.h"

namespace truss {

// A dump that could not be written; the message names the file and the reason.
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

// The 640 x 480 picture as an indexed PNG with the standard palette.
std::string PngBytes(const Screen& screen);

// Writes `contents` to `path` whole or not at all: a failure leaves no partial
// file behind (an earlier file of that name stays as it was).  A link to a file
// is followed and stays a link; a device or a pipe is written into, never
// replaced, and a pipe that no process reads is refused at once rather than
// waited for.  Throws DumpError.
void WriteDumpFile(const std::filesystem::path& path, const std::string& contents);

// PngBytes written with WriteDumpFile.
void WritePng(const Screen& screen, const std::filesystem::path& path);

}  // namespace truss
