// The screen written to files: the text grid, the cell colours and the PNG, and
// a file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/screen_dump.h"
#include "support/play.h"
#include "support/png_image.h"

namespace truss {
namespace {

namespace fs = std::filesystem;

// Exercises the dump code from cells to disk. Put marks single cells of a Screen, whose two dumps
// are then checked by size and, through Lines, row by row. The PNG bytes are decoded again and
// compared with the pixels they came from. WriteDumpFile runs against real files, links, pipes and
// devices in a directory prepared for each test, where a refusal must arrive as a DumpError naming
// the path. Two of these tests also list the directory afterwards, so a leftover file fails them
// as well.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Rows and columns count from 1 while the arrays are flat, row after row: row 30, column 80 lands
// at 29 * 80 + 79 = 2399, the last cell. The caller must stay within the grid, as the index is not
// checked.
void Put(Screen& screen, int row, int column, char c, int colour) {
  screen.text[(row - 1) * Screen::kColumns + column - 1] = c;
  screen.colour[(row - 1) * Screen::kColumns + column - 1] = static_cast<std::int8_t>(colour);
}

TEST(ScreenDump, TextAndColoursAreThirtyLinesOfEighty) {
  Screen screen;
  Put(screen, 1, 1, 'F', 9);
  Put(screen, 1, 2, '3', 15);
  Put(screen, 1, 4, ' ', 0);  // a blank written in colour 0 still counts as written
  Put(screen, 1, 5, 'a', 10);
  Put(screen, 30, 80, 'Z', 12);
  Put(screen, 15, 40, '#', 13);

  const std::string text = TextDump(screen);
  const std::string colours = ColourDump(screen);
  struct Case {
    const char* name;
    // A reference, so text and colours must be declared before the table and outlive it.
    const std::string& dump;
    std::string row1, row15, row30, blankRow;
  };
  // A colour is one hex digit (9 is 9, 10 is a, 15 is f) and a cell never written is a dot, which
  // keeps it apart from a written 0. The five marked cells and 75 fillers make 80.
  const Case cases[] = {
      {"text", text, "F3  a" + std::string(75, ' '),
       std::string(39, ' ') + "#" + std::string(40, ' '), std::string(79, ' ') + "Z",
       std::string(80, ' ')},
      {"colours", colours, "9f.0a" + std::string(75, '.'),
       std::string(39, '.') + "d" + std::string(40, '.'), std::string(79, '.') + "c",
       std::string(80, '.')},
  };
  for (const Case& c : cases) {
    // Each row is 80 characters and a newline, 2430 bytes in all. This and the line count are
    // ASSERTs because the loop below indexes by row.
    ASSERT_EQ(c.dump.size(), 30u * 81u) << c.name;
    const std::vector<std::string> lines = Lines(c.dump);
    ASSERT_EQ(lines.size(), 30u) << c.name;
    for (int row = 1; row <= 30; ++row) {
      const std::string& want = row == 1    ? c.row1
                                : row == 15 ? c.row15
                                : row == 30 ? c.row30
                                            : c.blankRow;
      EXPECT_EQ(lines[row - 1], want) << c.name << " row " << row;
      // Lines drops the newlines, so their places are checked in the raw dump: row 2 ends at 81 +
      // 80 = 161.
      EXPECT_EQ(c.dump[(row - 1) * 81 + 80], '\n') << c.name << " row " << row;
    }
  }
}

TEST(ScreenDump, PngHoldsEveryPixelInTheStandardPalette) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    int (*colourAt)(int x, int y);
  };
  // The stripes reach every colour within the first 48 pixels of the top row: x = 45 to 47 gives
  // 15 and x = 48 starts again at 0.
  const Case cases[] = {
      {"all black", [](int, int) { return 0; }},
      {"all sixteen colours in stripes", [](int x, int y) { return (x / 3 + y / 5) % 16; }},
      {"single white pixels in the corners",
       [](int x, int y) { return (x == 0 || x == 639) && (y == 0 || y == 479) ? 15 : 1; }},
  };
  for (const Case& c : cases) {
    Screen screen;
    for (int y = 0; y < Screen::kHeight; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) {
        screen.pixels[y * Screen::kWidth + x] = static_cast<std::uint8_t>(c.colourAt(x, y));
      }
    }
    const std::string png = PngBytes(screen);
    // The hex escape stops at P, which is no hex digit, so the literal is exactly the eight
    // signature bytes.
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.name;
    const testing::RgbImage image = testing::DecodePng(png);
    EXPECT_EQ(testing::FirstDifference(screen, image), "") << c.name;
  }
}

TEST(WriteDumpFile, WritesWholeFilesOrNothing) {
  const fs::path dir = testing::FreshDirectory("dump-file");
  fs::create_directory(dir / "a-folder");

  // A new file, and an old one replaced.
  WriteDumpFile(dir / "t.txt", "old contents\n");
  // Shorter than the first contents on purpose: overwriting without cutting the file would leave
  // "new\ncontents\n".
  WriteDumpFile(dir / "t.txt", "new\n");
  EXPECT_EQ(testing::ReadFile(dir / "t.txt"), "new\n");

  struct Case {
    const char* name;
    fs::path path;
  };
  const Case cases[] = {
      {"folder that does not exist", dir / "no-such-folder" / "t.txt"},
      {"name of a folder", dir / "a-folder"},
  };
  for (const Case& c : cases) {
    try {
      WriteDumpFile(c.path, "contents\n");
      // Reached only when the call returned without throwing; the loop still goes on to the next
      // case.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DumpError& error) {
      EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
  // Nothing half-written is left behind, and the folder is untouched.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a-folder", "t.txt"}));
  // The listing above does not descend into folders, so the inside of this one needs its own
  // check.
  EXPECT_TRUE(fs::is_empty(dir / "a-folder"));
}

// A link keeps linking: the file it ends at is replaced, or made when missing.
TEST(WriteDumpFile, LinksStayLinks) {
  const fs::path dir = testing::FreshDirectory("dump-links");
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "target.txt") << "old\n";
  fs::create_symlink(dir / "target.txt", dir / "link.txt");
  // A relative target is resolved from the folder holding the link, not from the working
  // directory, so this one means ghost.txt inside dir.
  fs::create_symlink("ghost.txt", dir / "dangling.txt");
  fs::create_symlink("sub/end.txt", dir / "second.txt");
  fs::create_symlink("second.txt", dir / "first.txt");
  // Points at itself, so following it never reaches a file.
  fs::create_symlink("loop.txt", dir / "loop.txt");
  struct Case {
    const char* link;
    const char* holder;  // the file that gets the contents; nullptr: refused
  };
  const Case cases[] = {
      {"link.txt", "target.txt"},
      {"dangling.txt", "ghost.txt"},
      {"first.txt", "sub/end.txt"},
      {"loop.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const fs::path link = dir / c.link;
    // read_symlink gives the stored target without following it, so it works for the dangling link
    // and the loop too.
    const fs::path before = fs::read_symlink(link);
    bool written = true;
    try {
      // The contents name the link, so each case looks for text no other case wrote.
      WriteDumpFile(link, std::string("through ") + c.link + "\n");
    } catch (const DumpError& error) {
      written = false;
      EXPECT_NE(std::string(error.what()).find(link.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(written, c.holder != nullptr);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), before);
    if (c.holder != nullptr) {
      EXPECT_EQ(testing::ReadFile(dir / c.holder), std::string("through ") + c.link + "\n");
    }
  }
  fs::remove_all(dir);
}

// A device or a pipe (as /dev/stdout often is) is written into, never replaced
// by a file of its name; a pipe that no process reads is refused at once.
TEST(WriteDumpFile, DevicesAndPipesAreWrittenInto) {
  const fs::path dir = testing::FreshDirectory("dump-special");
  const fs::path readPipe = dir / "read-pipe";
  const fs::path deafPipe = dir / "deaf-pipe";
  ASSERT_EQ(::mkfifo(readPipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(deafPipe.c_str(), 0600), 0);
  // The read end is open before the dump is written, so the pipe has a reader;
  // the contents fit in the pipe's buffer until they are read below.
  const int reader = ::open(readPipe.c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets the open return without a writer. A blocking open would hang here, since the
  // writer is this same thread further down.
  ASSERT_GE(reader, 0);

  struct Case {
    fs::path path;
    const char* error;  // the end of the message; nullptr: written
  };
  std::vector<Case> cases = {
      {"/dev/null", nullptr},
      {readPipe, nullptr},
      {deafPipe, ": no process reads the pipe"},
  };
  // Linux has this device, where each write fails for lack of space; elsewhere the case is left
  // out.
  if (fs::exists("/dev/full")) cases.push_back({"/dev/full", ": No space left on device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Taken before the write and compared after it, whether the write succeeded or was refused, so
    // a device swapped for a regular file shows up.
    const fs::file_type type = fs::status(c.path).type();
    try {
      WriteDumpFile(c.path, "into the device\n");
      EXPECT_EQ(c.error, nullptr) << "written";
    } catch (const DumpError& error) {
      // Must stop here when no error was expected, because the next line would append a null
      // pointer to a string.
      ASSERT_NE(c.error, nullptr) << error.what();
      EXPECT_EQ(std::string(error.what()), "cannot write " + c.path.string() + c.error);
    }
    EXPECT_EQ(fs::status(c.path).type(), type);
  }

  std::string received(100, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed read gives -1, which as a size would take in all 100 zero bytes; it counts as 0 and
  // compares as an empty string.
  EXPECT_EQ(received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0), "into the device\n");
  // Nothing else made beside the pipes.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"deaf-pipe", "read-pipe"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace truss
