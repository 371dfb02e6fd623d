// The results screen in whole program runs from a structure file: the entry
// screen and every bar against truss-solve's solution of the same file and
// against values worked out by hand, stepping that holds at both ends, every
// field blanked and shown again on each step, the highlight, F6, and the keys
// that do nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/number_text.h"
#include "console/console.h"
#include "console/front_end.h"
#include "console/key_table.h"
#include "console/script_front_end.h"
#include "draw/viewport.h"
#include "program/program.h"
#include "support/play.h"
#include "support/results_screen.h"

namespace truss {
namespace {

using truss::testing::FreshDirectory;
using truss::testing::kResultsLabels;
using truss::testing::Play;
using truss::testing::PlayResult;
using truss::testing::ResultsField;
using truss::testing::ResultsFields;
using truss::testing::ShowsResultsOf;
using truss::testing::SolveWithTrussSolve;

namespace fs = std::filesystem;

const fs::path kTrussSolve = fs::path(TRUSS_BINARY_DIR) / "truss-solve";

// Bar 1 (4,0)->(0,0) and bar 3 (4,3)->(0,0) are entered right to left, bar 2
// (4,0)->(4,3) upwards; nodes 1 (4,0), 2 (0,0), 3 (4,3).  Node 2 is fixed in x
// and y, node 3 in x; -1000 in y at node 1, whose arrow runs up along bar 2.
// By the method of joints: at node 1 bar 1 carries 0 and bar 2 +1000 (tension);
// at node 3 bar 3 carries -1000 / 0.6 (compression).  With EA = 2.1E+11 bar 3
// shortens by 1666.67 * 5 / EA, which is 0.6 of the drop of node 3.
const std::string kFrame =
    " 2.1E+11 \r\n 1 \r\n 3 \r\n"
    " 4 , 0 , 0 , 0 , 2.1E+11 , 1 \r\n"
    " 4 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n"
    " 4 , 3 , 0 , 0 , 2.1E+11 , 1 \r\n"
    " 1 \r\n 2 \r\n 2 \r\n 3 \r\n 1 \r\n 2 \r\n 0 \r\n 1 \r\ny, 1 ,-1000 \r\n";
const double kFrameForce3 = -1000 / 0.6;
const double kFrameDrop3 = kFrameForce3 * 5 / 2.1e11 / 0.6;

// From the start menu to the results: F4, the file, the bar editor and the node
// editor left with F10.
const std::string kToResults = "F4 frame Enter F10 F10";

fs::path WriteStructure(const fs::path& dir, const std::string& name, const std::string& text) {
  const fs::path file = dir / (name + ".kce");
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string Repeat(const std::string& token, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += " " + token;
  return keys;
}

struct Pixel {
  int x, y;
};
// The frame's pixels: the loader fits the viewport to x 0..4, y 0..3.
Pixel FramePixel(float x, float y) {
  const Viewport view = ComputeViewport(4, 3);
  return {static_cast<int>(std::nearbyint(view.ToPixelX(x))),
          static_cast<int>(std::nearbyint(view.ToPixelY(y)))};
}

// The colours other than 0 among the 3 x 3 pixels around `p`.
std::set<int> ColoursAround(const Screen& screen, Pixel p) {
  std::set<int> colours;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (const int c = screen.Pixel(p.x + dx, p.y + dy); c != 0) colours.insert(c);
    }
  }
  return colours;
}

// How each bar of the frame is drawn, judged at its middle (clear of the other
// bars and the symbols): 'S' highlighted (colour 12 only), 'N' normal (3 only).
std::string FrameHighlights(const Screen& screen) {
  const Pixel middles[] = {FramePixel(2, 0), FramePixel(4, 1.5f), FramePixel(2, 1.5f)};
  std::string shown;
  for (const Pixel middle : middles) {
    const std::set<int> colours = ColoursAround(screen, middle);
    shown += colours == std::set<int>{12} ? 'S' : colours == std::set<int>{3} ? 'N' : '?';
  }
  return shown;
}

// Rows 3 to 6 as text and colour digits, for building what a step must leave.
struct Rows {
  std::string text[4];
  std::string colour[4];

  Rows(const std::string& base, char baseColour) {
    for (int r = 0; r < 4; ++r) {
      text[r] = base.empty() ? kResultsLabels[r] : base;
      colour[r] = std::string(80, baseColour);
    }
  }
  void Put(int row, int column, const std::string& what, char colourDigit) {
    const auto at = static_cast<std::size_t>(column - 1);
    text[row - 3].replace(at, what.size(), what);
    colour[row - 3].replace(at, what.size(), what.size(), colourDigit);
  }
  void ExpectOn(const Screen& screen, const std::string& name) const {
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(screen.Row(3 + r), text[r]) << name << ", row " << 3 + r;
      EXPECT_EQ(screen.ColourRow(3 + r), colour[r]) << name << ", colours of row " << 3 + r;
    }
  }
};

// What a step leaves over `rows`: each field blanked in colour 12 with its
// filler, the bar number in colour 13 and the other values in colour 12.
void PutStep(Rows& rows, const std::vector<ResultsField>& fields) {
  struct Filler {
    int row, column, blanks;
  };
  const Filler fillers[] = {{3, 32, 5},  {3, 44, 13}, {3, 66, 13}, {4, 66, 13},
                            {5, 13, 14}, {5, 37, 14}, {6, 13, 14}, {6, 37, 14},
                            {4, 13, 7},  {4, 25, 7},  {4, 37, 7},  {4, 49, 7}};
  for (const Filler& f : fillers) rows.Put(f.row, f.column, std::string(f.blanks, ' '), 'c');
  for (std::size_t i = 1; i < fields.size(); ++i) {
    rows.Put(fields[i].row, fields[i].column, fields[i].text, i == 1 ? 'd' : 'c');
  }
}

// The screen as the results viewer first shows bar 1: labels in colour 10,
// every value (bar count and bar number too) in colour 12.
Rows EntryRows(const std::vector<ResultsField>& fields) {
  Rows rows("", 'a');
  for (const ResultsField& field : fields) rows.Put(field.row, field.column, field.text, 'c');
  return rows;
}

// A keyboard from tokens, with two actions between keys that let a test see
// what the next key draws: "#scribble" writes '#' in colour 5 over rows 3 to 6,
// "#clear" clears the whole screen.  The text colour is left as it was.
class MarkingFrontEnd : public FrontEnd {
 public:
  explicit MarkingFrontEnd(const std::vector<std::string>& tokens) {
    const KeyTable keys = BuildKeyTable();
    for (const std::string& token : tokens) {
      if (token[0] == '#') {
        steps_.push_back(token);
      } else {
        for (std::string& key : KeyStringsFromTokens({token}, keys)) steps_.push_back(key);
      }
    }
  }
  void Attach(Console& console) { console_ = &console; }

  std::string PollKey() override {
    for (; next_ < steps_.size(); ++next_) {
      const std::string& step = steps_[next_];
      if (step == "#scribble") {
        const int colour = console_->TextColour();
        console_->SetTextColour(5);
        for (int row = 3; row <= 6; ++row) {
          console_->MoveCursor(row, 1);
          console_->WriteText(std::string(80, '#'), Sep::Join);
        }
        console_->SetTextColour(colour);
      } else if (step == "#clear") {
        console_->ClearScreen();
      } else {
        return steps_[next_++];
      }
    }
    throw ProgramEnd{ProgramEnd::Reason::KeysUsedUp, ""};
  }
  std::string WaitKey() override { return PollKey(); }
  void Show(const Screen&) override {}

 private:
  std::vector<std::string> steps_;
  std::size_t next_ = 0;
  Console* console_ = nullptr;
};

Screen PlayMarked(const std::string& tokens, const fs::path& dir) {
  std::vector<std::string> split;
  std::size_t at = 0;
  while ((at = tokens.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = tokens.find(' ', at);
    split.push_back(tokens.substr(at, end - at));
    at = end;
  }
  MarkingFrontEnd frontEnd(split);
  Console console(frontEnd, dir);
  frontEnd.Attach(console);
  const ProgramEnd end = RunProgram(console);
  EXPECT_EQ(end.reason, ProgramEnd::Reason::KeysUsedUp) << tokens;
  return console.GetScreen();
}

class ResultsViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("results-viewer");
    solved_ = SolveWithTrussSolve(kTrussSolve, WriteStructure(dir_, "frame", kFrame));
    ASSERT_TRUE(solved_.contains("bars"));
  }
  PlayResult Run(const std::string& keys) const { return Play(kToResults + " " + keys, dir_); }

  fs::path dir_;
  nlohmann::json solved_;
};

TEST_F(ResultsViewerTest, EntryScreenShowsBarOneAsTrussSolveSolvesIt) {
  const PlayResult run = Run("");
  const Screen& screen = run.screen;
  EXPECT_EQ(run.EndLine(), "end: keys used up");

  // The cleared screen: the key help ending at column 80, row 2 empty, the
  // labels with bar 1's values, nothing below.
  EXPECT_EQ(screen.Row(1), std::string(71, ' ') + "F12-konec");
  EXPECT_EQ(screen.ColourRow(1), std::string(80, '9'));
  EXPECT_EQ(screen.ColourRow(2), std::string(80, '.'));
  EXPECT_TRUE(ShowsResultsOf(screen, solved_, 1));
  EntryRows(ResultsFields(solved_, 1)).ExpectOn(screen, "entry");
  for (int row = 7; row <= 30; ++row) {
    EXPECT_EQ(screen.ColourRow(row), std::string(80, '.')) << "row " << row;
  }
  // The bar count is 3; bar 1 carries no force; node 2, the end of bar 1 at
  // (0, 0), is fixed both ways.
  EXPECT_EQ(screen.Row(3).substr(12, 3), " 3 ");
  EXPECT_EQ(screen.Row(3).substr(43, 3), " 0 ");
  EXPECT_EQ(screen.Row(6).substr(12, 3), " 0 ");
  EXPECT_EQ(screen.Row(6).substr(36, 3), " 0 ");

  // Bar 1 alone highlighted; the supports and the load arrow drawn.
  EXPECT_EQ(FrameHighlights(screen), "SNN");
  const Pixel node3 = FramePixel(4, 3), node1 = FramePixel(4, 0);
  EXPECT_EQ(screen.Pixel(node3.x + 7, node3.y), 15) << "x support of node 3";
  EXPECT_EQ(screen.Pixel(node1.x - 5, node1.y - 13), 10) << "barb of the load arrow";
}

TEST_F(ResultsViewerTest, BarEnteredRightToLeftShowsItsLeftEndAsU1) {
  const Screen screen = Run("Up Up").screen;
  EXPECT_TRUE(ShowsResultsOf(screen, solved_, 3));
  auto field = [&](int row, int column, std::size_t length) {
    return screen.Row(row).substr(static_cast<std::size_t>(column - 1), length);
  };
  auto number = [&](int row, int column) { return std::stod(field(row, column, 14)); };

  // Rows 5 and 6 and the coordinates keep the order of entry: end 1 is (4, 3),
  // fixed in x, end 2 is (0, 0), fixed both ways; a supported direction shows 0.
  EXPECT_EQ(field(4, 13, 3), " 4 ");
  EXPECT_EQ(field(4, 25, 3), " 3 ");
  EXPECT_EQ(field(4, 37, 3), " 0 ");
  EXPECT_EQ(field(4, 49, 3), " 0 ");
  EXPECT_EQ(field(5, 13, 3), " 0 ");
  EXPECT_EQ(field(6, 13, 3), " 0 ");
  EXPECT_EQ(field(6, 37, 3), " 0 ");
  EXPECT_NEAR(number(5, 37), kFrameDrop3, std::abs(kFrameDrop3) * 1e-5);
  // On the right, u1 is the left end, (0, 0): it does not move.  u2 is the
  // right end, (4, 3), along the bar from the left end: 0.6 of its drop.
  EXPECT_EQ(field(3, 66, 3), " 0 ");
  EXPECT_NEAR(number(4, 66), 0.6 * number(5, 37), std::abs(number(5, 37)) * 1e-6);
  // Compression is negative.
  EXPECT_NEAR(number(3, 44), kFrameForce3, std::abs(kFrameForce3) * 1e-5);
}

TEST_F(ResultsViewerTest, SteppingHoldsAtBarOneAndAtTheLastBar) {
  struct Case {
    const char* keys;
    int bar;
    const char* highlights;
  };
  const Case cases[] = {
      {"Down", 1, "SNN"},
      {"Left Left", 1, "SNN"},
      {"Up", 2, "NSN"},
      {"Right Right", 3, "NNS"},
      {"Up Up Up", 3, "NNS"},
      {"Right Right Right Right", 3, "NNS"},
      {"Up Up Up Down", 2, "NSN"},
      {"Up Right Right Left Left Left", 1, "SNN"},
  };
  for (const Case& c : cases) {
    const Screen screen = Run(c.keys).screen;
    EXPECT_TRUE(ShowsResultsOf(screen, solved_, c.bar)) << c.keys;
    EXPECT_EQ(screen.ColourRow(3).substr(31, 5), "dddcc") << c.keys;
    EXPECT_EQ(FrameHighlights(screen), c.highlights) << c.keys;
  }
}

TEST_F(ResultsViewerTest, EveryStepBlanksAndShowsEveryFieldAgain) {
  // The rows are covered with '#' just before the key: what the key leaves of
  // them is exactly what it wrote.  The bar count and the labels stay covered.
  struct Case {
    const char* keys;
    int bar;
  };
  const Case cases[] = {
      {"#scribble Down", 1},        {"#scribble Left", 1}, {"Up Up #scribble Up", 3},
      {"Up Up #scribble Right", 3}, {"#scribble Up", 2},   {"Up Up #scribble Down", 2},
  };
  for (const Case& c : cases) {
    const Screen screen = PlayMarked(kToResults + " " + c.keys, dir_);
    Rows expected(std::string(80, '#'), '5');
    PutStep(expected, ResultsFields(solved_, c.bar));
    expected.ExpectOn(screen, c.keys);
    EXPECT_EQ(screen.Row(1), std::string(71, ' ') + "F12-konec") << c.keys;
  }
}

TEST_F(ResultsViewerTest, F6PutsTheActiveBarBackOnTopOfTheSymbols) {
  // The load arrow at node 1 runs up along bar 2: whichever is drawn last shows.
  const Pixel node1 = FramePixel(4, 0);
  const Pixel onArrow{node1.x, node1.y - 9};
  struct Case {
    const char* keys;
    int colour;  // at `onArrow`
    const char* highlights;
  };
  const Case cases[] = {
      {"", 10, "SNN"},            // the scene, then bar 1 highlighted
      {"Up", 12, "NSN"},          // bar 2 highlighted over the arrow
      {"Up Down", 3, "SNN"},      // bar 2 back to normal over the arrow
      {"Up Down F6", 10, "SNN"},  // the scene again: the arrow over bar 2
      {"Up F6", 12, "NSN"},       // the scene, then bar 2 highlighted again
      {"Up Up F6", 10, "NNS"},
  };
  for (const Case& c : cases) {
    const Screen screen = Run(c.keys).screen;
    EXPECT_EQ(screen.Pixel(onArrow.x, onArrow.y), c.colour) << c.keys;
    EXPECT_EQ(FrameHighlights(screen), c.highlights) << c.keys;
  }

  // F6 on a cleared screen draws the whole structure again and no text.
  const Screen redrawn = PlayMarked(kToResults + " Up #clear F6", dir_);
  const Screen reference = Run("Up F6").screen;
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(redrawn.ColourRow(row), std::string(80, '.')) << "row " << row;
  }
  int differing = 0, textPixels = 0;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      if (y < 6 * 16) {
        textPixels += redrawn.Pixel(x, y) != 0;
      } else {
        differing += redrawn.Pixel(x, y) != reference.Pixel(x, y);
      }
    }
  }
  EXPECT_EQ(textPixels, 0);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(FrameHighlights(redrawn), "NSN");
}

TEST_F(ResultsViewerTest, OnlyTheArrowsF6AndF12Act) {
  const Screen entry = Run("").screen;
  const PlayResult ignored =
      Run("Esc Enter Space F1 F2 F3 F4 F5 F10 F11 x y 1 Ctrl+S Ctrl+X Ctrl+Y");
  EXPECT_EQ(ignored.EndLine(), "end: keys used up");
  EXPECT_TRUE(ignored.screen.text == entry.text);
  EXPECT_TRUE(ignored.screen.colour == entry.colour);
  EXPECT_TRUE(ignored.screen.pixels == entry.pixels);

  // F12 ends the program at once: the keys after it are not read.
  const PlayResult ended = Run("F12 Up Up");
  EXPECT_EQ(ended.EndLine(), "end: program ended");
  EXPECT_TRUE(ShowsResultsOf(ended.screen, solved_, 1));
  EXPECT_TRUE(ended.screen.pixels == entry.pixels);
}

// One bar whose coordinates print as 14 characters each: every coordinate runs
// into the next field, and the next value, printed after it, covers its tail; so
// at the entry and on every step.
TEST(ResultsViewerLongTexts, ValuesOverlapInTheOrderTheyArePrinted) {
  const fs::path dir = FreshDirectory("results-long");
  const fs::path file =
      WriteStructure(dir, "tiny",
                     " 2.1E+11 \r\n 1 \r\n 1 \r\n"
                     " 1.234567E-05 , 2.345678E-05 , 3.456789E-05 , 2.345678E-05 , 2.1E+11 , 1 \r\n"
                     " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 2 \r\n 1 \r\n 0 \r\nx, 2 , 1000 \r\n");
  const nlohmann::json solved = SolveWithTrussSolve(kTrussSolve, file);
  for (const char* keys : {"", " Up", " Down"}) {
    const Screen screen = Play(std::string("F4 tiny Enter F10 F10") + keys, dir).screen;
    EXPECT_EQ(screen.Row(4).substr(0, 62),
              "         x1: 1.234567E-0 2.345678E-0 3.456789E-0 2.345678E-05 ")
        << keys;
    EXPECT_TRUE(ShowsResultsOf(screen, solved, 1)) << keys;
  }
}

// Every bar of a larger truss, reached going up past the last bar and coming
// back down, and with Right and Left, shows what truss-solve gives for it.
TEST(ResultsViewerWarren, EveryBarShowsTrussSolvesNumbers) {
  const fs::path dir = FreshDirectory("results-warren");
  fs::copy_file(fs::path(TRUSS_SOURCE_DIR) / "examples" / "warren.kce", dir / "warren.kce");
  const nlohmann::json solved = SolveWithTrussSolve(kTrussSolve, dir / "warren.kce");
  ASSERT_TRUE(solved.contains("bars"));
  const int n = static_cast<int>(solved["bars"].size());
  ASSERT_EQ(n, 11);
  for (int bar = 1; bar <= n; ++bar) {
    for (const auto& [up, down] : {std::pair{"Up", "Down"}, std::pair{"Right", "Left"}}) {
      const std::string keys = Repeat(up, n + 1) + Repeat(down, n - bar);
      const PlayResult run = Play("F4 warren Enter F10 F10" + keys, dir);
      EXPECT_TRUE(ShowsResultsOf(run.screen, solved, bar)) << keys;
      EXPECT_EQ(run.screen.CellColour(3, 33), 13) << keys;
    }
  }
}

}  // namespace
}  // namespace truss
