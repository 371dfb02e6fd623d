// Loading and saving structure files on the screen: the name prompts, the drawing
// after a load, the saved sign, a failed save that keeps the program and the old
// file, and whole runs that load a file and save it again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/front_end.h"
#include "console/script_front_end.h"
#include "draw/viewport.h"
#include "model/structure_file.h"
#include "screens/program_state.h"
#include "screens/structure_screens.h"
#include "support/example_file.h"
#include "support/play.h"

namespace truss {
namespace {

using truss::testing::Play;
using truss::testing::ReadFile;
using truss::testing::TestFolder;

namespace fs = std::filesystem;
using truss::testing::kExampleFile;
using truss::testing::kTwoBarLines;

const std::string kPromptOnLoad = "zadej jmeno souboru (bez pripony):";
const std::string kPromptOnSave = "Zadej jmeno souboru (bez pripony):";
const std::string kBlankRow(80, ' ');

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Every file of a folder with its content.
std::map<std::string, std::string> FolderContent(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "(folder)" : ReadFile(entry.path());
  }
  return files;
}

// Keys from a list; remembers text rows as the screen stood whenever a key was
// asked for, so a message shown while the program waits can be checked.
class RecordingFrontEnd : public FrontEnd {
 public:
  explicit RecordingFrontEnd(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  std::string PollKey() override { return Next(); }
  std::string WaitKey() override { return Next(); }
  void Show(const Screen& screen) override { shown_ = screen; }

  struct Seen {
    std::string row3, colours3, row5, colours5;
  };
  const std::vector<Seen>& seen() const { return seen_; }
  std::size_t KeysLeft() const { return keys_.size() - next_; }

 private:
  std::string Next() {
    seen_.push_back({shown_.Row(3), shown_.ColourRow(3), shown_.Row(5), shown_.ColourRow(5)});
    if (next_ == keys_.size()) throw ProgramEnd{ProgramEnd::Reason::KeysUsedUp, {}};
    return keys_[next_++];
  }
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  Screen shown_;
  std::vector<Seen> seen_;
};

std::vector<std::string> Keys(std::string_view tokens) {
  return KeyStringsFromTokens(TokensFromText(tokens), BuildKeyTable());
}

struct Rig {
  Rig(std::string_view tokens, const fs::path& dir)
      : frontEnd(Keys(tokens)),
        console(frontEnd, dir),
        state(std::make_unique<ProgramState>(console)) {}
  RecordingFrontEnd frontEnd;
  Console console;
  std::unique_ptr<ProgramState> state;
};

void SetExampleFromNodeEditor(ProgramState& state) {
  state.structure = ReadStructure(kExampleFile);
  state.structure.structureState = 2;
  NodeTable& t = state.nodes;
  t.nodeCount = 3;
  t.nodeX = {0, 0, 4, 8};
  t.nodeY = {0, 0, 3, 0};
  t.startNode = {0, 1, 2};
  t.endNode = {0, 2, 3};
  t.freeX = {0, 0, 1, 1};
  t.freeY = {0, 0, 1, 0};
  t.loadX = {0, 0, 0, 0};
  t.loadY = {0, 0, -1000, 0};
}

TEST(SaveStructure, WritesTheNamedFileAndShowsTheSavedSign) {
  struct Case {
    const char* name;
    const char* tokens;
    const char* file;
  } cases[] = {
      {"empty name", "Enter", "input.kce"},
      {"plain name", "most Enter", "most.kce"},
      {"name with the extension", "a.kce Enter", "a.kce.kce"},
      {"leading blanks skipped", "Space Space most Enter", "most.kce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir(std::string("save-") + c.file);
    // An existing file of that name is replaced.
    WriteFile(dir / c.file, "old content\r\n");
    Rig rig(c.tokens, dir);
    SetExampleFromNodeEditor(*rig.state);
    rig.console.SetTextColour(9);
    SaveStructure(*rig.state);

    EXPECT_EQ(kExampleFile, ReadFile(dir / c.file));
    EXPECT_EQ(1u, FolderContent(dir).size()) << "no other file is left behind";
    ASSERT_FALSE(rig.frontEnd.seen().empty());
    EXPECT_EQ((kPromptOnSave + kBlankRow).substr(0, 80), rig.frontEnd.seen()[0].row5);
    EXPECT_EQ(std::string(kPromptOnSave.size(), '3'),
              rig.frontEnd.seen()[0].colours5.substr(0, kPromptOnSave.size()));

    const Screen& screen = rig.console.GetScreen();
    EXPECT_EQ('*', screen.Char(4, 72));
    EXPECT_EQ(3, screen.CellColour(4, 72));
    EXPECT_EQ(kBlankRow, screen.Row(5)) << "prompt and name wiped";
    EXPECT_EQ(5, rig.console.CursorRow());
    EXPECT_EQ(1, rig.console.CursorColumn());
    EXPECT_EQ(3, rig.console.TextColour());
  }
}

TEST(SaveStructure, SavingTwiceWritesTheSameFile) {
  const TestFolder dir("save-twice");
  Rig rig("twice Enter twice Enter", dir);
  SetExampleFromNodeEditor(*rig.state);
  SaveStructure(*rig.state);
  const std::string first = ReadFile(dir / "twice.kce");
  SaveStructure(*rig.state);
  EXPECT_EQ(first, ReadFile(dir / "twice.kce"));
  EXPECT_EQ(kExampleFile, first);
}

TEST(SaveStructure, AFailedSaveIsShownAndLosesNothing) {
  struct Case {
    const char* name;
    std::string typed;
    bool folderMissing;  // the program's folder itself is gone
    const char* message;
  } cases[] = {
      {"name reaching into a folder", "missing/x", false, "Bad file name"},
      {"name reaching into an existing folder", "sub/x", false, "Bad file name"},
      {"name reaching upwards", "../x", false, "Bad file name"},
      {"folder that does not exist", "x", true, "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("save-fails");
    fs::create_directory(dir / "sub");
    WriteFile(dir / "x.kce", "old file\r\n");
    const auto before = FolderContent(dir);
    const fs::path programFolder = c.folderMissing ? dir / "gone" : dir;

    // The name, Enter, a key for the message, then a good name.
    Rig rig(c.typed + " Enter Space good Enter", programFolder);
    SetExampleFromNodeEditor(*rig.state);
    const std::string structureBefore = StructureFileText(rig.state->structure, rig.state->nodes);
    SaveStructure(*rig.state);

    // The message stood on row 5 in colour 3 while the program waited for a key.
    const auto& seen = rig.frontEnd.seen();
    ASSERT_FALSE(seen.empty());
    const std::string message = c.message;
    EXPECT_EQ((message + kBlankRow).substr(0, 80), seen.back().row5);
    EXPECT_EQ(std::string(message.size(), '3'), seen.back().colours5.substr(0, message.size()));

    const Screen& screen = rig.console.GetScreen();
    EXPECT_EQ(kBlankRow, screen.Row(5)) << "message wiped";
    EXPECT_NE('*', screen.Char(4, 72));
    EXPECT_EQ(before, FolderContent(dir)) << "old file untouched, nothing created";
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(structureBefore, StructureFileText(rig.state->structure, rig.state->nodes));
    EXPECT_EQ(std::string("good").size() + 1, rig.frontEnd.KeysLeft())
        << "one key taken for the message";

    // The program goes on: the next save with a good name works.
    if (!c.folderMissing) {
      SaveStructure(*rig.state);
      EXPECT_EQ(kExampleFile, ReadFile(dir / "good.kce"));
      EXPECT_EQ('*', screen.Char(4, 72));
    }
  }
}

TEST(LoadStructure, ReadsTheNamedFileFitsTheViewAndDrawsTheBars) {
  const TestFolder dir("load-draw");
  // Two sloping bars and a horizontal one along y = 0.
  WriteFile(dir / "roof.kce",
            " 2.1E+11 \r\n 1 \r\n 3 \r\n 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n"
            " 4 , 3 , 8 , 0 , 2.1E+11 , 1 \r\n 0 , 0 , 8 , 0 , 7E+10 , 2 \r\n"
            " 0 \r\n 0 \r\n 0 \r\n");
  Rig rig("roof Enter", dir);
  rig.console.SetTextColour(9);
  rig.console.WriteText("menu", Sep::EndLine);
  LoadStructure(*rig.state);

  const auto& seen = rig.frontEnd.seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ((kPromptOnLoad + kBlankRow).substr(0, 80), seen[0].row3);
  EXPECT_EQ(std::string(kPromptOnLoad.size(), '9'),
            seen[0].colours3.substr(0, kPromptOnLoad.size()));

  const ProgramState& state = *rig.state;
  EXPECT_EQ(3, state.structure.bars.n);
  EXPECT_EQ(13, state.structure.bars.capacity);
  EXPECT_EQ(7E+10f, state.structure.bars.E[3]);
  // The largest x is 8 and the largest y 3: 75 pixels a metre.
  EXPECT_EQ(75.0f, state.viewport.scale);
  EXPECT_EQ(8.0f, state.viewport.extentX);

  const Screen& screen = rig.console.GetScreen();
  for (int row = 1; row <= Screen::kRows; ++row) EXPECT_EQ(kBlankRow, screen.Row(row)) << row;
  struct Pixel {
    const char* what;
    int x, y, colour;
  } pixels[] = {
      {"end point (0, 0)", 20, 450, 12},   {"end point (4, 3)", 320, 225, 12},
      {"end point (8, 0)", 620, 450, 12},  {"middle of the horizontal bar", 320, 450, 3},
      {"away from the bars", 320, 300, 0},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(p.colour, screen.Pixel(p.x, p.y)) << p.what;
  // The menu and the prompt are gone from the picture, not only from the text grid.
  int litAbove = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) litAbove += screen.Pixel(x, y) != 0;
  }
  EXPECT_EQ(0, litAbove) << "pixels left on text rows 1 to 3";
}

TEST(LoadStructure, FailuresEndTheProgramWithTheirMessage) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* tokens;
    const char* endLine;
  } cases[] = {
      {"missing file", {}, "F4 nosuch Enter", "end: fatal: File not found"},
      {"empty name without input.kce",
       {{"other.kce", kExampleFile}},
       "F4 Enter",
       "end: fatal: File not found"},
      {"extension typed",
       {{"ex.kce", kExampleFile}},
       "F4 ex.kce Enter",
       "end: fatal: File not found"},
      {"file ending too soon",
       {{"short.kce", kTwoBarLines}},
       "F4 short Enter",
       "end: fatal: Input past end of file"},
      {"empty name reads input.kce",
       {{"input.kce", kExampleFile}},
       "F4 Enter",
       "end: keys used up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("load-fails");
    for (const auto& [file, content] : c.files) WriteFile(dir / file, content);
    EXPECT_EQ(c.endLine, Play(c.tokens, dir).EndLine());
  }
}

TEST(LoadAndSave, TheSavedFileHoldsTheStructure) {
  struct Case {
    const char* name;
    const char* tokens;
    std::string expected;
  } cases[] = {
      {"new structure saved in the bar editor", "F3 15 Enter 8 Enter Enter Enter Ctrl+S copy Enter",
       " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"},
      // The bar editor writes the lists as the file held them.
      {"saved in the bar editor", "F4 ex Enter Ctrl+S copy Enter", kExampleFile},
      // The node editor writes them from the nodes, with the flag 1.
      {"saved in the node editor", "F4 ex Enter F10 Ctrl+S copy Enter", kExampleFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("load-save");
    WriteFile(dir / "ex.kce", kExampleFile);
    const auto result = Play(c.tokens, dir);
    EXPECT_EQ("end: keys used up", result.EndLine());
    EXPECT_EQ(c.expected, ReadFile(dir / "copy.kce"));
    EXPECT_EQ('*', result.screen.Char(4, 72));
  }
}

TEST(LoadAndSave, AFailedSaveInTheBarEditorKeepsTheProgramRunning) {
  const TestFolder dir("save-fails-running");
  WriteFile(dir / "ex.kce", kExampleFile);
  const auto result = Play("F4 ex Enter Ctrl+S missing/x Enter Space Ctrl+S ok Enter", dir);
  EXPECT_EQ("end: keys used up", result.EndLine());
  EXPECT_EQ(kExampleFile, ReadFile(dir / "ex.kce"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(kExampleFile, ReadFile(dir / "ok.kce")) << "the second save worked";
  EXPECT_EQ('*', result.screen.Char(4, 72));
}

// A save the mode bits forbid (a file the user may not write, or one in a folder
// whose entries the user may not change) is refused on row 5 and leaves the old
// file as it was, by the bits alone, so also when the tests run as the
// superuser; a save the bits allow keeps the old file's mode.
TEST(LoadAndSave, ASaveKeepsToTheModeBitsOfTheFileAndItsFolder) {
  const std::string newStructure = " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
  struct Case {
    const char* name;
    fs::perms fileMode, folderMode;
    const char* message;  // on row 5, nullptr for a save that works
  } cases[] = {
      {"file the user may not write 0444", fs::perms(0444), fs::perms(0755), "Permission denied"},
      {"file in a read-only folder 0555", fs::perms(0644), fs::perms(0555), "Permission denied"},
      {"private file 0600", fs::perms(0600), fs::perms(0755), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder top("save-mode");
    const fs::path dir = top / "program";
    fs::create_directory(dir);
    const std::string oldFile = "old file\r\n";
    WriteFile(dir / "x.kce", oldFile);
    fs::permissions(dir / "x.kce", c.fileMode);
    fs::permissions(dir, c.folderMode);

    const auto result = Play("F3 15 Enter 8 Enter Enter Enter Ctrl+S x Enter", dir);
    // A refusal waits for a key with the message shown; there is none left.
    EXPECT_EQ("end: keys used up", result.EndLine());
    const std::string row5 = c.message != nullptr ? c.message : "";
    EXPECT_EQ((row5 + kBlankRow).substr(0, 80), result.screen.Row(5));
    EXPECT_EQ(c.message == nullptr, result.screen.Char(4, 72) == '*') << "the saved sign";
    EXPECT_EQ(c.message != nullptr ? oldFile : newStructure, ReadFile(dir / "x.kce"));
    EXPECT_EQ(c.fileMode, fs::status(dir / "x.kce").permissions());
    EXPECT_EQ(1u, FolderContent(dir).size()) << "no temporary file left";
  }
}

}  // namespace
}  // namespace truss
