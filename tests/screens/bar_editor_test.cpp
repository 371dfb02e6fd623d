// The bar editor screen: its rows after set-up, the keys it ignores, leaving it
// with F10, ending with F12, saving with Ctrl+S (also to a pipe or a device), and
// its two refusals (a full bar table, no bars to go on with).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bar_editor_run.h"
#include "support/play.h"

namespace truss::testing {
namespace {

constexpr std::string_view kNewStructure = "F3 15 Enter 8 Enter Enter Enter";

std::string After(std::string_view keys) {
  return std::string(kNewStructure) + " " + std::string(keys);
}

// The status row at rest for a new structure: every value in colour 12.
std::string RestingStatus(const std::string& n) {
  return RowWith(std::string(kStatusLabels),
                 {{13, " " + n + " "}, {32, " 0 "}, {44, " 2.1E+11 "}, {66, " 1 "}});
}

TEST(BarEditorScreen, SetUpShowsHelpAndStatusRows) {
  const PlayResult run = Play(kNewStructure, FreshDirectory("bars-setup"));
  ASSERT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << run.EndLine();
  const Screen& s = run.screen;
  EXPECT_EQ(s.Row(1), kHelpRow);
  EXPECT_EQ(s.ColourRow(1), std::string(80, '9'));
  EXPECT_EQ(s.Row(2), std::string(80, ' '));
  EXPECT_EQ(s.ColourRow(2), std::string(80, '.'));
  EXPECT_EQ(s.Row(3), RestingStatus("0"));
  // Labels in colour 10 over 79 cells, the four values in colour 12.
  EXPECT_EQ(s.ColourRow(3),
            ColourRowWith('.', {{1, 79, 10}, {13, 3, 12}, {32, 3, 12}, {44, 9, 12}, {66, 3, 12}}));
  EXPECT_EQ(s.Row(4), std::string(80, ' '));
}

TEST(BarEditorScreen, SetUpShowsTheDefaultsOfTheDialog) {
  const PlayResult run =
      Play("F3 15 Enter 8 Enter 7.5E+10 Enter .25 Enter", FreshDirectory("bars-defaults"));
  EXPECT_EQ(run.screen.Row(3),
            RowWith(std::string(kStatusLabels),
                    {{13, " 0 "}, {32, " 0 "}, {44, " 7.5E+10 "}, {66, " .25 "}}));
}

// Keys that mean nothing on the editor screen, and F3 / F5 with no bars, leave
// the screen exactly as set-up left it (text, colours and pixels).
TEST(BarEditorScreen, IgnoredKeysChangeNothing) {
  const Screen baseline = Play(kNewStructure, FreshDirectory("bars-ignored")).screen;
  const char* cases[] = {"Enter",
                         "Esc",
                         "Up Down Left Right",
                         "a x 7 Space",
                         "F1 F4 F6 F7 F8 F9 F11",
                         "Ctrl+X Ctrl+Y Backspace",
                         "F3",
                         "F5",
                         "F3 Esc F5 Enter"};
  for (const char* keys : cases) {
    const PlayResult run = Play(After(keys), FreshDirectory("bars-ignored"));
    EXPECT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << keys;
    for (int row = 1; row <= Screen::kRows; ++row) {
      EXPECT_EQ(run.screen.Row(row), baseline.Row(row)) << keys << ", row " << row;
      EXPECT_EQ(run.screen.ColourRow(row), baseline.ColourRow(row)) << keys << ", row " << row;
    }
    EXPECT_TRUE(run.screen.pixels == baseline.pixels) << keys;
  }
  // Still the editor: F2 opens an insertion after all of them.
  const PlayResult run = Play(After("Enter Esc Up a F3 F5 F2"), FreshDirectory("bars-ignored"));
  EXPECT_EQ(run.screen.Row(4).substr(0, 11), "        X1:");
}

// Numbers go back onto the status row exactly where they stood, with only the
// fillers the commands write: a three-digit bar number leaves its last digit
// beside the 0 of the resting row, and the blanks after a long A run on into
// row 4 as any text past column 80 does.
TEST(BarEditorScreen, StatusValuesAreWrittenOverWithOnlyTheirFillers) {
  std::vector<BarValues> chain;
  for (int i = 0; i < 100; ++i) chain.push_back({float(i), 0, float(i + 1), 0, 5, 1});
  chain.back().A = 3.14159E-03f;  // shown as " 3.14159E-03 ", 13 characters
  struct Case {
    int bars;
    const char* keys;
    std::string active;    // row 3 from column 32, five cells
    std::string colours4;  // row 4 from column 1, seven cells
  };
  const Case cases[] = {
      {100, "F3", " 100 ", "......."},
      {100, "F3 Left Up", " 100 ", "cccccc."},  // 8 blanks after A: 79, 80, then 1..6
      {100, "F5 Left Right", " 100 ", "cccccc."},
      {100, "F3 Esc", " 0 0 ", "......."},
      {100, "F5 Esc", " 0 0 ", "......."},
      {99, "F2 Esc", " 0 0 ", "9999999"},  // the insertion was bar 100
  };
  for (const Case& c : cases) {
    EditorRun run =
        EditorRun::Loaded(std::vector<BarValues>(chain.begin(), chain.begin() + c.bars));
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.keys;
    EXPECT_EQ(run.GetScreen().Row(3).substr(31, 5), c.active) << c.keys;
    EXPECT_EQ(run.GetScreen().ColourRow(4).substr(0, 7), c.colours4) << c.keys;
  }
}

TEST(BarEditorScreen, F12EndsAtOnceEvenWithUnsavedBars) {
  const std::filesystem::path dir = FreshDirectory("bars-f12");
  const PlayResult run = Play(After("F2 F4 F12 F2"), dir);
  EXPECT_EQ(run.end.reason, ProgramEnd::Reason::Ended) << run.EndLine();
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing may be saved";
  // The bar was stored and shown before the end: F12 asked no question.
  EXPECT_EQ(run.screen.Row(3), RestingStatus("1"));
}

TEST(BarEditorScreen, F10HandsOverOnlyWithBars) {
  struct Case {
    const char* name;
    std::vector<BarValues> bars;
    const char* keys;
    EditorEnd end;
  };
  const BarValues bar{0, 0, 4, 3, 2.1E+11f, 1};
  const Case cases[] = {
      {"one bar", {bar}, "F10", EditorEnd::Returned},
      {"one bar, keys before", {bar}, "Enter Esc F3 Esc F10", EditorEnd::Returned},
      {"no bars", {}, "F10", EditorEnd::KeysUsedUp},
      {"no bars, F10 again", {}, "F10 F10 F10", EditorEnd::KeysUsedUp},
      {"no bars, then F12", {}, "F10 F12", EditorEnd::Ended},
  };
  for (const Case& c : cases) {
    EditorRun run = c.bars.empty() ? EditorRun::NewStructure(15, 8) : EditorRun::Loaded(c.bars);
    EXPECT_EQ(run.Run(c.keys), c.end) << c.name;
    EXPECT_EQ(run.State().activeBar, 0) << c.name;
  }
}

// F10 with no bars is refused on row 4 in colour 12; the next key wipes the
// message and then does what it always does.
TEST(BarEditorScreen, F10WithoutBarsShowsAMessageUntilTheNextKey) {
  const std::string message = "Konstrukce nema zadny prut";
  struct Case {
    const char* keys;
    std::string row4;
    std::string colours4;
  };
  const Case cases[] = {
      {"F10", RowWith("", {{1, message}}), ColourRowWith('.', {{1, 26, 12}})},
      {"F10 F10", RowWith("", {{1, message}}), ColourRowWith('.', {{1, 26, 12}})},
      {"F10 Enter", std::string(80, ' '), ColourRowWith('.', {{1, 26, 12}})},
      {"F10 F3", std::string(80, ' '), ColourRowWith('.', {{1, 26, 12}})},
  };
  for (const Case& c : cases) {
    const PlayResult run = Play(After(c.keys), FreshDirectory("bars-f10"));
    EXPECT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << c.keys;
    EXPECT_EQ(run.screen.Row(4), c.row4) << c.keys;
    EXPECT_EQ(run.screen.ColourRow(4), c.colours4) << c.keys;
    EXPECT_EQ(run.screen.Row(3), RestingStatus("0")) << c.keys;
  }
  // The key after the message acts: F2 opens the insertion, F12 ends.
  const PlayResult insert = Play(After("F10 F2"), FreshDirectory("bars-f10"));
  EXPECT_EQ(insert.screen.Row(4).substr(0, 13), "        X1:*0");
  EXPECT_EQ(insert.screen.Row(3).substr(31, 3), " 1 ");
  EXPECT_EQ(Play(After("F10 F12"), FreshDirectory("bars-f10")).end.reason,
            ProgramEnd::Reason::Ended);
}

TEST(BarEditorScreen, F10WithBarsGoesOnToTheNodeStage) {
  // Back in the editor, F2 would show the draft on row 4; after F10 it must not.
  const PlayResult run = Play(After("F2 F4 F10 F2"), FreshDirectory("bars-f10-on"));
  EXPECT_EQ(run.screen.Row(4).find("X1:"), std::string::npos) << run.screen.Row(4);
}

TEST(BarEditorSave, CtrlSWritesTheStructureAndTheEditorGoesOn) {
  struct Case {
    const char* keys;
    const char* file;
    std::string content;
  };
  const Case cases[] = {
      {"Ctrl+S novy Enter", "novy.kce", " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"},
      {"Ctrl+S Enter", "input.kce", " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"},
      {"F2 F4 Ctrl+S jeden Enter", "jeden.kce",
       " 2.1E+11 \r\n 1 \r\n 1 \r\n 0 , 0 , 15 , 8 , 2.1E+11 , 1 \r\n 0 \r\n 0 \r\n 0 \r\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path dir = FreshDirectory("bars-save");
    const PlayResult run = Play(After(c.keys), dir);
    EXPECT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << c.keys;
    ASSERT_TRUE(std::filesystem::exists(dir / c.file)) << c.keys;
    EXPECT_EQ(ReadFile(dir / c.file), c.content) << c.keys;
    EXPECT_EQ(run.screen.Char(4, 72), '*') << c.keys;
  }
  // After saving the editor's keys work as before.
  const PlayResult run = Play(After("Ctrl+S a Enter F2 F4"), FreshDirectory("bars-save"));
  EXPECT_EQ(run.screen.Row(3), RestingStatus("1"));
}

// A structure saved to a pipe or a device named NAME.kce is written into it, and
// a pipe that no process reads is refused on row 5 at once: the program never
// hangs on it and goes on.
TEST(BarEditorSave, APipeOrADeviceIsWrittenIntoWithoutWaiting) {
  const std::string structure = " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
  enum class Made { DeafPipe, ReadPipe, LinkToDevNull };
  struct Case {
    const char* name;
    Made made;
    const char* row5;  // the refusal, nullptr for a save that works
    bool intoThePipe;  // the structure is read from the pipe afterwards
  };
  const Case cases[] = {
      {"pipe nobody reads", Made::DeafPipe, "Device I/O error", false},
      {"pipe with a reader", Made::ReadPipe, nullptr, true},
      {"link to /dev/null", Made::LinkToDevNull, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = FreshDirectory("bars-save-pipe");
    const std::filesystem::path file = dir / "x.kce";
    if (c.made == Made::LinkToDevNull) {
      std::filesystem::create_symlink("/dev/null", file);
    } else {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    const int reader = c.made == Made::ReadPipe ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const std::filesystem::file_type type = std::filesystem::status(file).type();

    const PlayResult run = Play(After("Ctrl+S x Enter"), dir);
    EXPECT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << run.EndLine();
    EXPECT_EQ(run.screen.Row(5), RowWith("", {{1, c.row5 != nullptr ? c.row5 : ""}}));
    EXPECT_EQ(run.screen.Char(4, 72), c.row5 != nullptr ? ' ' : '*');
    EXPECT_EQ(std::filesystem::status(file).type(), type);
    EXPECT_EQ(std::filesystem::is_symlink(file), c.made == Made::LinkToDevNull);
    if (reader >= 0) {
      std::string received(200, '\0');
      const ssize_t got = ::read(reader, received.data(), received.size());
      ::close(reader);
      received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      EXPECT_EQ(received, c.intoThePipe ? structure : "");
    }
  }
}

TEST(BarEditorInsertion, FullTableIsRefusedWithAMessageUntilTheNextKey) {
  const std::string message = "Tabulka prutu je plna";
  const std::vector<BarValues> two = {{0, 0, 4, 0, 5, 1}, {4, 0, 4, 3, 6, 2}};
  struct Case {
    const char* keys;
    std::string row4;
  };
  const Case cases[] = {
      {"F2", RowWith("", {{1, message}})},
      {"F2 F2", RowWith("", {{1, message}})},
      {"F2 F4", std::string(80, ' ')},  // a key that means nothing here still wipes it
      {"F2 Enter", std::string(80, ' ')},
      {"F2 F3", RowWith("", {{68, "ESC - navrat"}})},  // the message gone, editing open
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(two, /*capacity=*/2);
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.keys;
    EXPECT_EQ(run.GetScreen().Row(4), c.row4) << c.keys;
    if (c.row4.starts_with(message)) {
      EXPECT_EQ(run.GetScreen().ColourRow(4).substr(0, 21), std::string(21, 'c')) << c.keys;
    }
    const BarTable& bars = run.Bars();
    EXPECT_EQ(bars.n, 2) << c.keys;
    EXPECT_EQ(bars.x1.size(), 3u) << c.keys;
    EXPECT_EQ(bars.E[2], 6) << c.keys;
  }
  // One slot short of full: the insertion runs and fills it; then F2 is refused.
  EditorRun run = EditorRun::Loaded(two, /*capacity=*/3);
  EXPECT_EQ(run.Run("F2 Right Right Enter 2 Enter F4 F2"), EditorEnd::KeysUsedUp);
  EXPECT_EQ(run.Bars().n, 3);
  EXPECT_EQ(run.Bars().x2[3], 2);
  EXPECT_EQ(run.GetScreen().Row(4), RowWith("", {{1, message}}));
  EXPECT_EQ(run.GetScreen().Row(3).substr(12, 3), " 3 ");
}

}  // namespace
}  // namespace truss::testing
