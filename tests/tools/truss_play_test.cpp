// The scripted keyboard and truss-play: key tokens to key strings, keys files,
// the command line, and the files the run writes, the binary run as a separate
// process exactly as a user or a bug report runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/key_table.h"
#include "console/screen_dump.h"
#include "console/script_front_end.h"
#include "model/structure_file.h"
#include "support/play.h"
#include "support/png_image.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using testing::FreshDirectory;
using testing::Play;
using testing::ReadFile;
using testing::TestFolder;

std::string Extended(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

TEST(KeyStringsFromTokens, NamedKeysAndTypedCharacters) {
  struct Case {
    std::vector<std::string> tokens;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{"Esc", "Enter", "Backspace", "Space"}, {"\x1b", "\r", "\b", " "}},
      {{"F1", "F2", "F3", "F4", "F5", "F6"},
       {Extended(59), Extended(60), Extended(61), Extended(62), Extended(63), Extended(64)}},
      {{"F7", "F8", "F9", "F10", "F11", "F12"},
       {Extended(65), Extended(66), Extended(67), Extended(68), Extended(133), Extended(134)}},
      {{"Up", "Down", "Left", "Right"}, {Extended(72), Extended(80), Extended(75), Extended(77)}},
      {{"Ctrl+S", "Ctrl+X", "Ctrl+Y"}, {"\x13", "\x18", "\x19"}},
      // Any other token types its characters, one key each.
      {{"-1000"}, {"-", "1", "0", "0", "0"}},
      {{"x", "15", "2.1E+11"}, {"x", "1", "5", "2", ".", "1", "E", "+", "1", "1"}},
      // Names are case-sensitive and whole: these are typed.
      {{"f3", "ENTER", "F13", "Ctrl+Z"},
       {"f", "3", "E", "N", "T", "E", "R", "F", "1", "3", "C", "t", "r", "l", "+", "Z"}},
      {{"Space", "F0"}, {" ", "F", "0"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& t : c.tokens) name += t + " ";
    EXPECT_EQ(KeyStringsFromTokens(c.tokens, BuildKeyTable()), c.keys) << "tokens: " << name;
  }
}

TEST(TokensFromText, WhiteSpaceAndComments) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"blanks, tabs and line ends",
       "F3 15\tEnter\r\n8\n\nEnter",
       {"F3", "15", "Enter", "8", "Enter"}},
      {"comment to the end of the line", "F3 # new structure F12\n15 Enter", {"F3", "15", "Enter"}},
      {"comment directly after a token", "F3#x\n-1#\n", {"F3", "-1"}},
      {"comment ended by CR LF", "# first\r\nF12\r\n", {"F12"}},
      {"comment at the end without a line end", "Enter # last", {"Enter"}},
      {"only comments and blanks", "# one\n   # two\n\t\n", {}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TokensFromText(c.text), c.tokens) << c.name;
}

TEST(ScriptFrontEnd, GivesTheKeysInOrderThenStopsTheRun) {
  ScriptFrontEnd frontEnd({"a", Extended(61), "\r"});
  EXPECT_EQ(frontEnd.KeysLeft(), 3u);
  EXPECT_EQ(frontEnd.PollKey(), "a");
  EXPECT_EQ(frontEnd.WaitKey(), Extended(61));
  EXPECT_EQ(frontEnd.PollKey(), "\r");
  EXPECT_EQ(frontEnd.KeysLeft(), 0u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      attempt == 0 ? frontEnd.PollKey() : frontEnd.WaitKey();
      ADD_FAILURE() << "a key was given after the last one, attempt " << attempt;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, ProgramEnd::Reason::KeysUsedUp) << "attempt " << attempt;
    }
  }
}

// ---- the tests' own folders ----

TEST(TestFolder, EachIsANewEmptyFolderNamedAfterItsProcessAndTest) {
  const TestFolder first("fresh");
  std::ofstream(first / "left-over.txt") << "x";
  const TestFolder second("fresh");
  EXPECT_NE(first.Path(), second.Path());
  ASSERT_TRUE(fs::is_directory(second));
  EXPECT_TRUE(fs::is_empty(second));
  EXPECT_EQ(fs::temp_directory_path(), second.Path().parent_path());
  const std::string name = second.Path().filename().string();
  EXPECT_EQ(name.rfind("truss-test-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
  EXPECT_NE(name.find("-TestFolder.EachIsANewEmptyFolderNamedAfterItsProcessAndTest-fresh"),
            std::string::npos)
      << name;
}

// Gone with everything in it, also folders a test made read-only or closed, and
// never through a link: what a link points to stays.
TEST(TestFolder, GoesWithAllItHoldsAndLeavesWhatItsLinksPointTo) {
  const TestFolder outside("outside");
  std::ofstream(outside / "kept.txt") << "kept";
  fs::create_directory(outside / "kept-folder");
  std::ofstream(outside / "kept-folder" / "inner.txt") << "inner";
  fs::path gone;
  {
    const TestFolder folder("removed");
    gone = folder.Path();
    std::ofstream(folder / "a.kce") << "a";
    fs::create_directories(folder / "deep" / "deeper");
    std::ofstream(folder / "deep" / "deeper" / "b.kce") << "b";
    fs::create_directories(folder / "read-only" / "inside");
    std::ofstream(folder / "read-only" / "inside" / "c.kce") << "c";
    fs::permissions(folder / "read-only" / "inside", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory(folder / "closed");
    std::ofstream(folder / "closed" / "d.kce") << "d";
    fs::permissions(folder / "closed", fs::perms::none);
    fs::create_symlink(outside / "kept.txt", folder / "link-to-file");
    fs::create_directory_symlink(outside / "kept-folder", folder / "link-to-folder");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
  EXPECT_EQ(ReadFile(outside / "kept.txt"), "kept");
  EXPECT_EQ(ReadFile(outside / "kept-folder" / "inner.txt"), "inner");
}

// The old call for the tests that have no folder object yet: a new empty folder
// each time, kept until the process ends.
TEST(FreshDirectory, EveryCallGivesANewEmptyFolder) {
  const fs::path first = FreshDirectory("fresh");
  std::ofstream(first / "left-over.txt") << "x";
  const fs::path second = FreshDirectory("fresh");
  EXPECT_NE(first, second);
  ASSERT_TRUE(fs::is_directory(second));
  EXPECT_TRUE(fs::is_empty(second));
  EXPECT_EQ(fs::temp_directory_path(), second.parent_path());
}

// ---- the truss-play binary ----

struct CliRun {
  int status = -1;
  std::string out, err;
  std::string LastLine() const {
    std::string text = out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
};

// Runs truss-play with `args` in the folder `cwd`; its output is caught in files
// of a folder of its own so that `cwd` holds only what the run writes.
CliRun RunTrussPlay(const std::vector<std::string>& args, const fs::path& cwd) {
  const TestFolder outputs("truss-play-output");
  const std::string binary = TRUSS_BINARY_DIR "/truss-play";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string outPath = (outputs / "stdout").string();
  const std::string errPath = (outputs / "stderr").string();

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    // A run that hangs (on a pipe, say) is stopped and fails its test instead of
    // holding up the suite; a run takes well under a second.
    alarm(120);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  CliRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TrussPlay, StartMenuDumpedAsTextAndColours) {
  const TestFolder dir("play-start-menu");
  const CliRun run = RunTrussPlay({"--text", "t.txt", "--colours", "c.txt", "F12"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.LastLine(), "end: program ended");

  const std::string text = ReadFile(dir / "t.txt");
  EXPECT_EQ(text.size(), 30u * 81u);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 30u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 80u) << "text line " << i + 1;
    EXPECT_EQ(text[i * 81 + 80], '\n') << "text line " << i + 1;
  }
  EXPECT_EQ(lines[0].substr(0, 38), "F3-nova kce   F4-nacti kci   F12-konec");

  const testing::PlayResult same = Play("F12", TestFolder("play-start-menu-model"));
  EXPECT_EQ(text, TextDump(same.screen));
  const std::string colours = ReadFile(dir / "c.txt");
  EXPECT_EQ(colours, ColourDump(same.screen));
  EXPECT_EQ(Lines(colours).at(0), std::string(38, '9') + std::string(42, '.'));
}

TEST(TrussPlay, UsageErrorsExitWithStatusTwoAndRunNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"unknown option", {"--text", "t.txt", "--bogus", "F12"}},
      {"option without its value", {"--text"}},
      {"missing folder", {"--text", "t.txt", "--dir", "no-such-folder", "F12"}},
      {"folder that is a file", {"--text", "t.txt", "--dir", "a-file", "F12"}},
  };
  for (const Case& c : cases) {
    const TestFolder dir("play-usage");
    std::ofstream(dir / "a-file") << "F12\n";
    const CliRun run = RunTrussPlay(c.args, dir);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_FALSE(run.err.empty()) << c.name;
    EXPECT_EQ(run.out.find("end:"), std::string::npos) << c.name << ": " << run.out;
    EXPECT_FALSE(fs::exists(dir / "t.txt")) << c.name;
  }
}

// Tokens such as "-1" are keys, not options, and every option stands before the
// first key: each of these runs types F3, -, 1, Enter.
TEST(TrussPlay, TokensLikeNegativeNumbersAreKeys) {
  const testing::PlayResult expected = Play("F3 -1 Enter", TestFolder("play-minus-model"));
  const std::string expectedText = TextDump(expected.screen);
  ASSERT_NE(expectedText.find("-1"), std::string::npos) << expectedText;
  const std::vector<std::string> argLists[] = {
      {"--text", "t.txt", "F3", "-1", "Enter"},
      {"--text=t.txt", "F3", "-1", "Enter"},
      {"--text", "t.txt", "--", "F3", "-1", "Enter"},
      {"--text", "t.txt", "F3", "-", "1", "Enter"},
  };
  for (const std::vector<std::string>& args : argLists) {
    std::string name;
    for (const std::string& a : args) name += a + " ";
    const TestFolder dir("play-minus");
    const CliRun run = RunTrussPlay(args, dir);
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.LastLine(), expected.EndLine()) << name;
    ASSERT_TRUE(fs::exists(dir / "t.txt")) << name;
    EXPECT_EQ(ReadFile(dir / "t.txt"), expectedText) << name;
  }

  // After the first key, "--text" and its file name are typed, not obeyed.
  const TestFolder dir("play-late-option");
  const CliRun run = RunTrussPlay({"F3", "--text", "t.txt"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.LastLine(), "end: keys used up");
  EXPECT_FALSE(fs::exists(dir / "t.txt"));
}

TEST(TrussPlay, KeysFileTokensFollowTheArgumentsAndSkipComments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keysFile;
    std::string sameAs;  // the tokens of an equal in-process run
  };
  const Case cases[] = {
      {"arguments first, then the file",
       {"F3"},
       "# the extent of a new structure\n15 Enter  # length F12\n\t8\r\nEnter\n",
       "F3 15 Enter 8 Enter"},
      {"a commented-out key does nothing", {}, "# F3 would open the dialog\nF12\n", "F12"},
      {"file of comments only", {"F3", "7"}, "# nothing\n\n", "F3 7"},
  };
  for (const Case& c : cases) {
    const TestFolder dir("play-keys-file");
    std::ofstream(dir / "run.keys", std::ios::binary) << c.keysFile;
    std::vector<std::string> args = {"--keys-file", "run.keys", "--text", "t.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunTrussPlay(args, dir);
    const testing::PlayResult expected = Play(c.sameAs, TestFolder("play-keys-file-model"));
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.LastLine(), expected.EndLine()) << c.name;
    ASSERT_TRUE(fs::exists(dir / "t.txt")) << c.name;
    EXPECT_EQ(ReadFile(dir / "t.txt"), TextDump(expected.screen)) << c.name;
  }
}

// A keys file is read with a bound, never waited for: a device, a pipe or a
// folder, and a file larger than 16 MiB, are refused with the reason and exit
// status 2 before anything runs.
TEST(TrussPlay, KeysFilesThatCannotBeReadAreRefused) {
  constexpr std::uintmax_t kLimit = std::uintmax_t{16} << 20;
  struct Case {
    const char* name;
    std::string keysFile;
    const char* reason;  // nullptr: read, and the run goes on
  };
  const Case cases[] = {
      {"a device that never ends", "/dev/zero", "not a regular file"},
      {"an empty device", "/dev/null", "not a regular file"},
      {"a pipe nothing writes to", "pipe.keys", "not a regular file"},
      {"a folder", "sub", "not a regular file"},
      {"a file of 16 MiB and one byte", "over.keys", "larger than 16 MiB"},
      {"a missing file", "no-such.keys", "File not found"},
      {"a file of exactly 16 MiB", "limit.keys", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("play-keys-refused");
    fs::create_directory(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "pipe.keys").c_str(), 0600), 0);
    // Sparse: the bytes are NULs and take no room on the disk.
    std::ofstream(dir / "over.keys").close();
    fs::resize_file(dir / "over.keys", kLimit + 1);
    if (c.reason == nullptr) {
      std::ofstream(dir / "limit.keys", std::ios::binary) << "F12" << std::string(kLimit - 3, ' ');
      ASSERT_EQ(fs::file_size(dir / "limit.keys"), kLimit);
    }

    const CliRun run = RunTrussPlay({"--keys-file", c.keysFile, "--text", "t.txt"}, dir);
    if (c.reason != nullptr) {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err,
                "truss-play: cannot read the keys file " + c.keysFile + ": " + c.reason + "\n");
      EXPECT_EQ(run.out.find("end:"), std::string::npos) << run.out;
      EXPECT_FALSE(fs::exists(dir / "t.txt"));
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.LastLine(), "end: program ended");
    }
  }
}

TEST(TrussPlay, PngIsTheScreenInTheStandardPalette) {
  const char* const keys = "F3 15 Enter 8 Enter 1E+11";
  const TestFolder dir("play-png");
  std::vector<std::string> args = {"--png", "screen.png"};
  std::istringstream in(keys);
  for (std::string token; in >> token;) args.push_back(token);
  const CliRun run = RunTrussPlay(args, dir);
  EXPECT_EQ(run.status, 0) << run.err;

  const testing::PlayResult expected = Play(keys, TestFolder("play-png-model"));
  EXPECT_EQ(run.LastLine(), expected.EndLine());
  // The comparison below means something only on a picture with text on it.
  ASSERT_TRUE(std::any_of(expected.screen.pixels.begin(), expected.screen.pixels.end(),
                          [](std::uint8_t p) { return p != 0; }));
  const testing::RgbImage image = testing::DecodePng(ReadFile(dir / "screen.png"));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(testing::FirstDifference(expected.screen, image), "");
}

// The program's files are looked for in --dir; the files named on the command
// line are relative to where truss-play is started.
TEST(TrussPlay, DirIsTheProgramsFolder) {
  Structure structure;
  structure.bars.Create(11);
  structure.bars.n = 1;
  structure.bars.x2[1] = 4;
  structure.bars.y2[1] = 3;
  structure.bars.E[1] = 2.1E+11f;
  structure.bars.A[1] = 0.01f;
  const std::string file = StructureFileText(structure, NodeTable{});

  const char* const keys = "F4 bridge Enter Enter";
  struct Case {
    const char* name;
    bool fileInDir;  // else in the folder truss-play is started in
    bool loaded;
  };
  const Case cases[] = {
      {"file in the program's folder", true, true},
      {"file only where truss-play starts", false, false},
  };
  for (const Case& c : cases) {
    const TestFolder cwd("play-dir");
    fs::create_directory(cwd / "work");
    std::ofstream(c.fileInDir ? cwd / "work" / "bridge.kce" : cwd / "bridge.kce", std::ios::binary)
        << file;
    std::vector<std::string> args = {"--dir", "work", "--text", "t.txt"};
    std::istringstream in(keys);
    for (std::string token; in >> token;) args.push_back(token);
    const CliRun run = RunTrussPlay(args, cwd);

    // The same keys in-process in that folder, which holds the file or not.
    const testing::PlayResult expected = Play(keys, cwd / "work");
    if (c.loaded) {
      EXPECT_NE(expected.end.reason, ProgramEnd::Reason::Fatal)
          << c.name << ": " << expected.EndLine();
    } else {
      EXPECT_EQ(expected.EndLine(), "end: fatal: File not found") << c.name;
    }
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.LastLine(), expected.EndLine()) << c.name;
    ASSERT_TRUE(fs::exists(cwd / "t.txt")) << c.name;
    EXPECT_EQ(ReadFile(cwd / "t.txt"), TextDump(expected.screen)) << c.name;
    EXPECT_FALSE(fs::exists(cwd / "work" / "t.txt")) << c.name;
  }
}

// A screen file that cannot be written is reported with its name and exit
// status 1; a pipe that no process reads is refused at once, not waited for.
TEST(TrussPlay, DumpThatCannotBeWrittenIsReported) {
  struct Case {
    const char* name;
    std::string file;
    const char* reason;  // the end of the message, after the file's name
  };
  const Case cases[] = {
      {"file in a missing folder", "no-such-folder/t.txt", ": No such file or directory"},
      {"pipe nothing reads", "pipe", ": no process reads the pipe"},
  };
  for (const Case& c : cases) {
    for (const char* option : {"--text", "--colours", "--png"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + option);
      const TestFolder dir("play-unwritable");
      ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
      const CliRun run = RunTrussPlay({option, c.file, "F12"}, dir);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "truss-play: cannot write " + c.file + c.reason + "\n");
      // The run itself is over all the same and tells how it ended.
      EXPECT_EQ(run.LastLine(), "end: program ended");
      EXPECT_EQ(fs::symlink_status(dir / "pipe").type(), fs::file_type::fifo);
    }
  }
}

}  // namespace
}  // namespace truss
