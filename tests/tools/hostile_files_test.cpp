// Structure files this program did not write: damaged, hand-made, or not structure
// files at all, sound files too large for the machine, and names that are no
// plain file name.  Each file gets one verdict in truss-solve and in the program
// alike: one of the program's messages at the stage that meets the fault, or the
// same results as the sound file it amounts to; never a crash, a hang or memory
// out of proportion to the file.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_file.h"
#include "support/play.h"
#include "support/truss_models.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using truss::testing::Play;
using truss::testing::PlayResult;
using truss::testing::ReadFile;
using truss::testing::TestFolder;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// ---- truss-solve as a process ----

constexpr auto kTimeLimit = std::chrono::seconds(20);
// Far above what any of these files needs, far below what a table sized by a
// count the file cannot hold would take.
constexpr long kLargestRssKb = 256 * 1024;

struct SolveRun {
  bool finished = false;  // ended by itself within the time limit
  int signal = 0;         // the signal that ended it, 0 for none
  int status = -1;        // exit status
  long maxRssKb = 0;
  std::string out, err;
  std::string FirstErrorLine() const { return err.substr(0, err.find('\n')); }
};

SolveRun RunSolve(const fs::path& file) {
  const TestFolder outputs("hostile-solve-output");
  const std::string binary = TRUSS_BINARY_DIR "/truss-solve";
  const std::string outPath = (outputs / "stdout").string();
  const std::string errPath = (outputs / "stderr").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(binary.c_str(), binary.c_str(), "--precision", "single", file.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  SolveRun run;
  if (child < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      run.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.maxRssKb = usage.ru_maxrss;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// ---- the files ----

// A sound two-bar truss, both supports fixed in x and y, 1000 N down at the apex;
// each part can be replaced by a hostile one.
struct File {
  std::string defaultE = " 2.1E+11 ";
  std::string count = " 2 ";
  std::string bar1 = " 0 , 0 , 4 , 3 , 2.1E+11 , 1 ";
  std::string bar2 = " 4 , 3 , 8 , 0 , 2.1E+11 , 1 ";
  std::string fixedX = " 2 \r\n 1 \r\n 3 ";
  std::string fixedY = " 2 \r\n 1 \r\n 3 ";
  std::string loads = " 0 \r\n 1 \r\ny, 2 ,-1000 ";
  std::string Text() const {
    return defaultE + "\r\n 1 \r\n" + count + "\r\n" + bar1 + "\r\n" + bar2 + "\r\n 1 \r\n" +
           fixedX + "\r\n" + fixedY + "\r\n" + loads + "\r\n";
  }
};

const std::string kSound = File{}.Text();
const std::string kNoBars = " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
const std::string kPastEnd = "Input past end of file";
const std::string kNoBarsMessage = "Konstrukce nema zadny prut";
const std::string kSingular = "Je to linearne zavisle";
const std::string kMegabyte(1 << 20, ' ');

// The keys that take the program from the loaded file to the results screen.
const std::string kToResults = "F10 F10";

struct Case {
  std::string name;
  std::string content;
  // truss-solve: its message on standard error with exit status 1, or "" when
  // it solves (exit status 0).
  std::string solveError;
  // The program: the keys after F4, the name and Enter, and how the run ends.
  // A fault is met at the stage these keys reach: without them the run must
  // still be going ("keys used up").
  std::string keys;
  std::string end;
  // A sound file with the same results: truss-solve prints the same and the
  // program shows the same screen after the same keys.
  std::string sameAs = "";
  // A text that stands on the program's last screen.
  std::string shown = "";
  // truss-solve's warnings on standard error when it solves.
  std::string warnings = "";
};

std::string Fatal(const std::string& message) {
  return "end: fatal: " + message;
}
const std::string kKeysUsedUp = "end: keys used up";
const std::string kEnded = "end: program ended";

std::vector<Case> HostileCases() {
  std::string nulAfterNumbers = Replaced(Replaced(kSound, " ,", "\0 ,"s), " \r\n", "\0 \r\n"s);
  std::string garbageLines;
  for (int i = 0; i < 6; ++i) garbageLines += "\x89\xff\x00\x7f\r\n"s;
  return {
      // ---- counts ----
      {"bar count 1E+30", File{.count = " 1E+30 "}.Text(), kPastEnd, "", Fatal(kPastEnd)},
      {"bar count far larger than the file", File{.count = " 2E+08 "}.Text(), kPastEnd, "",
       Fatal(kPastEnd)},
      {"bar count -5", File{.count = "-5 "}.Text(), "Bad file format", "",
       Fatal("Bad file format")},
      {"bar count 2.5 rounds to 2", File{.count = " 2.5 "}.Text(), "", kToResults, kKeysUsedUp,
       kSound},
      // Four bars take the flag and the lists as bar values; the file then ends.
      {"bar count 3.5 rounds to 4", File{.count = " 3.5 "}.Text(), kPastEnd, "", Fatal(kPastEnd)},
      {"bar count 0", kNoBars, kNoBarsMessage, "F10", kKeysUsedUp, "", kNoBarsMessage},
      {"bar count nan reads as 0", Replaced(kNoBars, "\r\n 0 \r\n", "\r\n nan \r\n"),
       kNoBarsMessage, "F10", kKeysUsedUp, "", kNoBarsMessage},
      {"support count far larger than the file", File{.fixedX = " 1E+09 \r\n 1 \r\n 3 "}.Text(),
       kPastEnd, "", Fatal(kPastEnd)},
      {"support count -1", File{.fixedY = "-1 \r\n 1 \r\n 3 "}.Text(), "Bad file format", "",
       Fatal("Bad file format")},
      {"load counts far larger than the file",
       File{.loads = " 2E+09 \r\n 2E+09 \r\ny, 2 ,-1 "}.Text(), kPastEnd, "", Fatal(kPastEnd)},
      // No x supports is a sound file of a structure that can move.
      {"support count 0", File{.fixedX = " 0 "}.Text(), kSingular, kToResults, kEnded, "",
       kSingular},

      // ---- numbers ----
      {"nan and inf where a number stands read as 0",
       File{.bar1 = " 0 , inf , 4 , 3 , 2.1E+11 , 1 ", .bar2 = " 4 , 3 , 8 , nan , 2.1E+11 , 1 "}
           .Text(),
       "", kToResults, kKeysUsedUp, kSound},
      {"-inf, NaN and INFINITY read as 0",
       File{.bar1 = "-inf ,-NaN , 4 , 3 , 2.1E+11 , 1 ",
            .bar2 = " 4 , 3 , 8 , INFINITY , 2.1E+11 , 1 "}
           .Text(),
       "", kToResults, kKeysUsedUp, kSound},
      {"a value below single precision reads as 0",
       File{.bar2 = " 4 , 3 , 8 , 1E-50 , 2.1E+11 , 1 "}.Text(), "", kToResults, kKeysUsedUp,
       kSound},
      {"1E+39 as a modulus", File{.bar1 = " 0 , 0 , 4 , 3 , 1E+39 , 1 "}.Text(), "Overflow", "",
       Fatal("Overflow")},
      {"-1E+39 as a coordinate", File{.bar2 = " 4 , 3 ,-1E+39 , 0 , 2.1E+11 , 1 "}.Text(),
       "Overflow", "", Fatal("Overflow")},
      {"1E+39 as a count", File{.count = " 1E+39 "}.Text(), "Overflow", "", Fatal("Overflow")},

      // ---- node numbers ----
      {"node numbers 0, -1 and 1E+09 in a support list name no node",
       File{.fixedX = " 5 \r\n 0 \r\n 1 \r\n-1 \r\n 3 \r\n 1E+09 "}.Text(), "", kToResults,
       kKeysUsedUp, kSound},
      {"node numbers beyond every whole number name no node",
       File{.fixedY = " 4 \r\n 1E+30 \r\n 1 \r\n-3E+38 \r\n 3 "}.Text(), "", kToResults,
       kKeysUsedUp, kSound},
      {"node number 1.5 rounds to 2", File{.loads = " 0 \r\n 1 \r\ny, 1.5 ,-1000 "}.Text(), "",
       kToResults, kKeysUsedUp, kSound, "",
       "warning: load line 1: the node number 1.5 is no whole number: its load of -1000 in y goes "
       "to node 2, the nearest (a half to the even one)\n"},
      {"node number 2.5 rounds to 2", File{.loads = " 0 \r\n 1 \r\ny, 2.5 ,-1000 "}.Text(), "",
       kToResults, kKeysUsedUp, kSound, "",
       "warning: load line 1: the node number 2.5 is no whole number: its load of -1000 in y goes "
       "to node 2, the nearest (a half to the even one)\n"},
      {"loads on nodes 0, -1 and 1E+09 are dropped",
       File{.loads = " 1 \r\n 3 \r\nx, 0 , 5 \r\ny,-1 , 7 \r\ny, 1E+09 , 9 \r\ny, 2 ,-1000 "}
           .Text(),
       "", kToResults, kKeysUsedUp, kSound, "",
       "warning: load line 1: there is no node 0 (the nodes are 1 to 3): its load of 5 is applied "
       "to nothing\n"
       "warning: load line 2: there is no node -1 (the nodes are 1 to 3): its load of 7 is applied "
       "to nothing\n"
       "warning: load line 3: there is no node 1E+09 (the nodes are 1 to 3): its load of 9 is "
       "applied to nothing\n"},

      // ---- coordinates ----
      // The length of a bar from (-2E+38, 0) to (2E+38, 0) is beyond single precision.
      {"a length beyond single precision",
       File{.count = " 1 ", .bar1 = "-2E+38 , 0 , 2E+38 , 0 , 2.1E+11 , 1 ", .bar2 = ""}.Text(),
       "Overflow", "F10", Fatal("Overflow")},
      // The largest x and y of 3E+38 give a scale of 320 / 3E+38 pixels a metre,
      // at which the drawing area is 600 / scale = 5.6E+38 metres wide.
      {"an extent beyond single precision",
       File{.count = " 1 ", .bar1 = " 0 , 0 , 3E+38 , 3E+38 , 2.1E+11 , 1 ", .bar2 = ""}.Text(),
       "Overflow", "", Fatal("Overflow")},
      // At 106.7 pixels a metre the pixel of x = -1E+38 is beyond single precision.
      // truss-solve draws nothing; the bar's stiffness is nothing beside bar 1's.
      {"a pixel beyond single precision", File{.bar2 = " 4 , 3 ,-1E+38 , 0 , 2.1E+11 , 1 "}.Text(),
       kSingular, "", Fatal("Overflow")},
      {"a bar of zero length", File{.bar2 = " 4 , 3 , 4 , 3 , 2.1E+11 , 1 "}.Text(),
       "Division by zero", "F10", Fatal("Division by zero")},

      // ---- not structure files ----
      {"empty file", "", kPastEnd, "", Fatal(kPastEnd)},
      {"only blanks and line ends", "  \r\n\r\n\t\n \r", kPastEnd, "", Fatal(kPastEnd)},
      {"NUL bytes", "\0\0\0\0\0\0\0\0"s, kPastEnd, "", Fatal(kPastEnd)},
      {"NUL bytes after the numbers", nulAfterNumbers, "", kToResults, kKeysUsedUp, kSound},
      // One item without a blank, comma or line end: a 0, then the end.
      {"binary garbage", "\x89PNG\x1a\x00\x00\x00\x0eIHDR\xff\xfe\x7f\x01\x02"s, kPastEnd, "",
       Fatal(kPastEnd)},
      // Six lines, each one item that does not begin with a number: six zeros make
      // a structure without bars.
      {"lines of binary garbage", garbageLines, kNoBarsMessage, "F10", kKeysUsedUp, "",
       kNoBarsMessage},

      // ---- line ends and long lines ----
      {"LF line ends", Replaced(kSound, "\r\n", "\n"), "", kToResults, kKeysUsedUp, kSound},
      {"CR line ends", Replaced(kSound, "\r\n", "\r"), "", kToResults, kKeysUsedUp, kSound},
      {"no line end after the last value", kSound.substr(0, kSound.size() - 2), "", kToResults,
       kKeysUsedUp, kSound},
      {"a first line of a megabyte of blanks", File{.defaultE = " 2.1E+11" + kMegabyte}.Text(), "",
       kToResults, kKeysUsedUp, kSound},
      {"a number of a megabyte of leading zeros",
       File{.defaultE = std::string(1 << 20, '0') + "2.1E+11 "}.Text(), "", kToResults, kKeysUsedUp,
       kSound},
      {"a number of a megabyte of digits", File{.defaultE = std::string(1 << 20, '9')}.Text(),
       "Overflow", "", Fatal("Overflow")},
      {"a megabyte of letters as one item reads as 0",
       File{.defaultE = std::string(1 << 20, 'x')}.Text(), "", kToResults, kKeysUsedUp,
       File{.defaultE = " 0 "}.Text()},
      // Every comma ends an empty item, which reads as 0: bar 1 has zero length.
      {"a line of a megabyte of commas", File{.bar1 = std::string(1 << 20, ',')}.Text(),
       "Division by zero", "F10", Fatal("Division by zero")},
      {"100000 bars of zero length",
       File{.count = " 100000 ", .bar1 = std::string(1 << 20, ',')}.Text(), "Division by zero",
       "F10", Fatal("Division by zero")},
      // A file this large is refused by the program before it is read: the bars it
      // could announce would take memory out of all proportion to what its
      // single-precision solve can have.  truss-solve, whose double-precision
      // solve takes millions of bars, reads it and finds it short.
      {"a file of more than 16 MB",
       File{.count = " 2800000 ", .bar1 = std::string(16 << 20, ',')}.Text(), kPastEnd, "",
       Fatal("Out of memory")},
  };
}

bool SameScreen(const Screen& a, const Screen& b) {
  return a.text == b.text && a.colour == b.colour && a.pixels == b.pixels;
}

// The rows one after another, as a text that wraps at column 80 reads.
std::string ScreenRun(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.Row(row);
  return text;
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.Row(row) + "\n";
  return text;
}

PlayResult PlayFile(const std::string& content, const std::string& keys) {
  const TestFolder dir("hostile-play");
  WriteFile(dir / "f.kce", content);
  return Play("F4 f Enter " + keys, dir);
}

TEST(HostileFiles, EachGivesItsMessageOrTheSoundResults) {
  std::map<std::string, SolveRun> soundRuns;
  for (const Case& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("hostile-solve");
    WriteFile(dir / "f.kce", c.content);
    const SolveRun run = RunSolve(dir / "f.kce");
    ASSERT_TRUE(run.finished) << "truss-solve still running after " << kTimeLimit.count() << " s";
    ASSERT_EQ(0, run.signal) << "truss-solve died by signal " << run.signal << "\n" << run.err;
    EXPECT_LT(run.maxRssKb, kLargestRssKb) << "memory out of proportion to the file";
    if (c.solveError.empty()) {
      EXPECT_EQ(0, run.status) << run.err;
      EXPECT_EQ(c.warnings, run.err);
    } else {
      EXPECT_EQ(1, run.status);
      EXPECT_EQ(c.solveError, run.FirstErrorLine());
    }
    if (!c.sameAs.empty()) {
      if (!soundRuns.contains(c.sameAs)) {
        const TestFolder soundDir("hostile-sound");
        WriteFile(soundDir / "f.kce", c.sameAs);
        soundRuns[c.sameAs] = RunSolve(soundDir / "f.kce");
        ASSERT_EQ(0, soundRuns[c.sameAs].status) << soundRuns[c.sameAs].err;
      }
      EXPECT_EQ(soundRuns[c.sameAs].out, run.out) << "results differ from the sound file's";
    }

    const PlayResult played = PlayFile(c.content, c.keys);
    EXPECT_EQ(c.end, played.EndLine());
    if (!c.keys.empty()) {
      EXPECT_EQ(kKeysUsedUp, PlayFile(c.content, "").EndLine())
          << "the fault came before the keys " << c.keys;
    }
    if (!c.sameAs.empty()) {
      const PlayResult sound = PlayFile(c.sameAs, c.keys);
      EXPECT_EQ(sound.EndLine(), played.EndLine());
      EXPECT_TRUE(SameScreen(sound.screen, played.screen))
          << "screen differs from the sound file's:\n"
          << ScreenText(played.screen) << "expected:\n"
          << ScreenText(sound.screen);
    }
    if (!c.shown.empty()) {
      EXPECT_NE(std::string::npos, ScreenRun(played.screen).find(c.shown))
          << ScreenText(played.screen);
    }
  }
}

// Bytes of no structure file at all: whatever they amount to, the verdict is one
// of the program's messages (or a solution), never a crash, a hang or a memory
// blow-up, in truss-solve and in the program.
TEST(HostileFiles, RandomBytesGiveOneOfTheProgramsMessages) {
  const std::set<std::string> messages = {kPastEnd,       kNoBarsMessage,     kSingular,
                                          "Overflow",     "Division by zero", "Bad file format",
                                          "Out of memory"};
  std::mt19937 random(20261222);
  for (const std::size_t size : {16, 256, 4096, 65536}) {
    for (int sample = 0; sample < 4; ++sample) {
      std::string bytes(size, '\0');
      for (char& b : bytes) b = static_cast<char>(random() & 0xff);
      // Every other sample mostly digits and separators, so that counts and bars
      // are read from it too.
      if (sample % 2 == 1) {
        static const char kAlphabet[] = "0123456789 ,.-E\r\n";
        for (char& b : bytes) b = kAlphabet[static_cast<unsigned char>(b) % (sizeof kAlphabet - 1)];
      }
      SCOPED_TRACE("size " + std::to_string(size) + ", sample " + std::to_string(sample));
      const TestFolder dir("hostile-random");
      WriteFile(dir / "f.kce", bytes);
      const SolveRun run = RunSolve(dir / "f.kce");
      ASSERT_TRUE(run.finished);
      ASSERT_EQ(0, run.signal) << run.err;
      EXPECT_LT(run.maxRssKb, kLargestRssKb);
      if (run.status != 0) {
        EXPECT_EQ(1, run.status);
        EXPECT_TRUE(messages.contains(run.FirstErrorLine())) << run.err;
      }
      const std::string end = PlayFile(bytes, kToResults).EndLine();
      const bool known = end == kKeysUsedUp || end == kEnded ||
                         (end.starts_with("end: fatal: ") && messages.contains(end.substr(12)));
      EXPECT_TRUE(known) << end;
    }
  }
}

// A bar reaching to x = -1E+30 runs off the left edge of the screen: the part on
// the screen is drawn and the rest clipped, and the bar editor goes on.
TEST(HostileFiles, ABarFarOffTheScreenIsClipped) {
  const PlayResult played = PlayFile(File{.bar2 = " 0 , 0 ,-1E+30 , 3 , 2.1E+11 , 1 "}.Text(), "");
  ASSERT_EQ(kKeysUsedUp, played.EndLine());
  // Largest x 4 and y 3: 106.7 pixels a metre, (0, 0) at pixel (20, 450).  The
  // bar's slope is 3E-30: on the screen it is the pixel row 450.
  const Screen& screen = played.screen;
  for (int x = 0; x < 20; ++x) EXPECT_EQ(3, screen.Pixel(x, 450)) << "x " << x;
  EXPECT_EQ(12, screen.Pixel(20, 450));
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(0, screen.Pixel(x, 449)) << "x " << x;
    EXPECT_EQ(0, screen.Pixel(x, 451)) << "x " << x;
  }
  EXPECT_EQ(std::string("Pocet prutu: 2"), screen.Row(3).substr(0, 14));
}

// ---- a file too large for the machine ----

// A sound file whose equations need more memory than the machine has: the
// program stops with "Out of memory" as the node editor is left, truss-solve
// with the message and exit status 1, and nothing on standard output.
TEST(HostileFiles, EquationsBeyondTheMachineAreOutOfMemory) {
  const double bytes = testing::MachineMemory();
  ASSERT_GT(bytes, 0);
  if (bytes > 512E+9) GTEST_SKIP() << "the machine's memory is too large for this file";
  Structure s;
  s.bars = testing::MakeTables(testing::SeparateBarsBeyond(bytes)).bars;
  const TestFolder dir("out-of-memory");
  WriteFile(dir / "huge.kce", StructureFileText(s, NodeTable{}));
  EXPECT_EQ(Play("F4 huge Enter F10 F10", dir).EndLine(), Fatal("Out of memory"));
  const SolveRun run = RunSolve(dir / "huge.kce");
  ASSERT_TRUE(run.finished) << "truss-solve still running after " << kTimeLimit.count() << " s";
  ASSERT_EQ(0, run.signal) << "truss-solve died by signal " << run.signal << "\n" << run.err;
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ("Out of memory\n", run.err);
}

// ---- names ----

std::map<std::string, std::string> FolderContent(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink()) {
      files[name] = "(link to " + fs::read_symlink(entry.path()).string() + ")";
    } else if (entry.is_directory()) {
      files[name] = "(folder)";
    } else if (entry.is_regular_file()) {
      files[name] = ReadFile(entry.path());
    } else {
      files[name] = "(other)";
    }
  }
  return files;
}

// Names that are no plain file of the program's folder end the load with a
// message; nothing waits on a pipe or reads a device without end.
TEST(HostileNames, LoadingWhatIsNoStructureFileEndsWithAMessage) {
  const TestFolder dir("hostile-load-names");
  fs::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "x.kce", kSound);
  fs::create_directory(dir / "folder.kce");
  ASSERT_EQ(0, ::mkfifo((dir / "pipe.kce").c_str(), 0644));
  fs::create_symlink("/dev/zero", dir / "zeros.kce");
  fs::create_symlink("nowhere.kce", dir / "dangling.kce");
  // The load prompt leaves 46 columns for the name, as the save prompt does: a
  // longer name is the file of its first 46 characters.
  const std::string longName(300, 'n');
  WriteFile(dir / (longName.substr(0, 46) + ".kce"), kSound);
  struct NameCase {
    std::string typed;
    std::string end;
  } cases[] = {
      {"sub/x", Fatal("Bad file name")},    {"../x", Fatal("Bad file name")},
      {"folder", Fatal("Bad file name")},   {"pipe", Fatal("Bad file name")},
      {"zeros", Fatal("Bad file name")},    {"dangling", Fatal("File not found")},
      {"no such", Fatal("File not found")}, {longName, kKeysUsedUp},
  };
  const auto before = FolderContent(dir);
  for (const NameCase& c : cases) {
    std::vector<std::string> tokens = {"F4", c.typed, "Enter"};
    EXPECT_EQ(c.end, Play(tokens, dir).EndLine()) << c.typed;
  }
  EXPECT_EQ(before, FolderContent(dir));
}

struct SaveRun {
  PlayResult result;
  std::map<std::string, std::string> folder;
};

// A new structure with one bar, saved under the typed name (one token each,
// typed character by character), then one key and the keys that follow.
SaveRun SaveAs(const fs::path& dir, const std::vector<std::string>& typed,
               const std::vector<std::string>& after) {
  std::vector<std::string> tokens = {"F3",    "15",    "Enter", "8",  "Enter",
                                     "Enter", "Enter", "F2",    "F4", "Ctrl+S"};
  tokens.insert(tokens.end(), typed.begin(), typed.end());
  tokens.push_back("Enter");
  tokens.insert(tokens.end(), after.begin(), after.end());
  SaveRun run{Play(tokens, dir), {}};
  run.folder = FolderContent(dir);
  return run;
}

std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(HostileNames, SavingUnderAnyTypedNameKeepsTheScreenAndTheFolderSound) {
  const std::string prompt = "Zadej jmeno souboru (bez pripony):";
  // The row leaves 80 - 34 = 46 columns for the name.
  const std::size_t room = 80 - prompt.size();
  struct NameCase {
    std::string name;
    std::vector<std::string> typed;
    std::string file;  // the file written, "" for none
  } cases[] = {
      {"blanks inside and around",
       {"Space", "Space", "my", "Space", "truss", "Space"},
       "my truss.kce"},
      {"control characters are not typed", {"a\x01\x18\x7f\tb", "\x80\xff"}, "ab.kce"},
      {"300 characters stop at the end of the row",
       {std::string(300, 'n')},
       std::string(room, 'n') + ".kce"},
      {"dots only", {"."}, "..kce"},
      {"a backslash is part of the name", {"a\\b"}, "a\\b.kce"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("hostile-save-names");
    const SaveRun run = SaveAs(dir, c.typed, {});
    EXPECT_EQ(kKeysUsedUp, run.result.EndLine());
    ASSERT_EQ(1u, run.folder.size()) << "exactly one file written";
    EXPECT_EQ(c.file, run.folder.begin()->first);
    EXPECT_EQ('*', run.result.screen.Char(4, 72));
    EXPECT_EQ(Padded(""), run.result.screen.Row(5)) << "the prompt and the name wiped";
    EXPECT_EQ(Padded(""), run.result.screen.Row(6));
    EXPECT_EQ("F2-vloz", run.result.screen.Row(1).substr(0, 7));
    EXPECT_EQ("Pocet prutu: 1", run.result.screen.Row(3).substr(0, 14));
  }
}

// A name the folder cannot take is refused as any failed save is: the message on
// row 5, a key, the row wiped, and the bar editor goes on with the folder as it was.
TEST(HostileNames, ANameTheFolderCannotTakeFailsAsASaveDoes) {
  struct NameCase {
    std::string name;
    std::string typed;
    std::string message;
  } cases[] = {
      {"a folder that does not exist", "nosuch/x", "Bad file name"},
      {"an existing folder", "sub/x", "Bad file name"},
      {"the name of a folder", "folder", "Bad file name"},
      {"upwards", "../x", "Bad file name"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("hostile-save-fails");
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "folder.kce");
    const auto before = FolderContent(dir);
    // Stop at the message: the key it waits for is the one left out.
    const SaveRun waiting = SaveAs(dir, {c.typed}, {});
    EXPECT_EQ(kKeysUsedUp, waiting.result.EndLine());
    EXPECT_EQ(Padded(c.message), waiting.result.screen.Row(5));
    EXPECT_EQ(before, waiting.folder) << "nothing written, nothing left behind";

    // A key, then Ctrl+S with a good name: the bar editor went on.
    const SaveRun after = SaveAs(dir, {c.typed}, {"Space", "F2"});
    EXPECT_EQ(kKeysUsedUp, after.result.EndLine());
    EXPECT_EQ(before, after.folder);
    EXPECT_EQ(Padded(""), after.result.screen.Row(5)) << "message wiped";
    EXPECT_NE('*', after.result.screen.Char(4, 72));
    EXPECT_NE(std::string::npos, ScreenText(after.result.screen).find("X1:"))
        << "F2 works after the failed save\n"
        << ScreenText(after.result.screen);
  }
}

}  // namespace
}  // namespace truss
