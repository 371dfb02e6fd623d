// Whole files beyond the one file: a set of files replaced together or not at
// all, the signals held back while a temporary file stands beside its file, a
// file too large told with its limit, and a file's kind told from its name in
// any case.  (One file read and written is in item_file_test.cpp.)
#include "model/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

void Put(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every name below `dir`, relative and sorted: what a write leaves behind,
// temporary files included.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(entry.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What a failed write of a set says, "(none)" when it worked.
struct SetOutcome {
  std::string message = "(none)";
  fs::path path;  // the file it names
};
SetOutcome WriteSet(const std::vector<FileToWrite>& files) {
  try {
    WriteFilesSafely(files);
  } catch (const WriteFault& fault) {
    return {fault.what(), fault.Path()};
  }
  return {};
}

// The CSV tables of one output: nodes then bars, each with an old content, and a
// case that spoils the second.  A failure must leave both old files as they
// were and no temporary file; a write that works replaces both, each keeping
// its mode.
TEST(WholeFileSet, IsReplacedTogetherOrNotAtAll) {
  const bool superuser = ::geteuid() == 0;
  struct Case {
    const char* name;
    // Made in the case's folder after the two old files, 0644 each.
    std::function<void(const fs::path& dir)> spoil;
    const char* bars;     // the second file's path in the case's folder
    std::size_t fileCap;  // a file size limit standing in for a full disk (0: none)
    const char* message;  // of the failure, naming the second file; "(none)": written
    bool onlyAsSuperuser;
  };
  const std::string bigBars(1000, 'b');
  const std::vector<Case> cases = {
      {"both written", [](const fs::path&) {}, "a-bars.csv", 0, "(none)", false},
      {"second file read-only",
       [](const fs::path& dir) { fs::permissions(dir / "a-bars.csv", fs::perms(0444)); },
       "a-bars.csv", 0, "Permission denied", false},
      {"folder of the second missing", [](const fs::path&) {}, "missing/a-bars.csv", 0,
       "Path not found", false},
      {"disk full at the second", [](const fs::path&) {}, "a-bars.csv", 64, "Disk full", false},
      // The sticky bit lets nobody but the file's or the folder's owner replace
      // a file, whatever its mode: found before any file is renamed.
      {"second file another owner's in a sticky folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sticky");
         fs::permissions(dir / "sticky", fs::perms(01777));
         Put(dir / "sticky" / "a-bars.csv", "old bars");
         ASSERT_EQ(::chmod((dir / "sticky" / "a-bars.csv").c_str(), 0666), 0);
         ASSERT_EQ(::chown((dir / "sticky" / "a-bars.csv").c_str(), 4321, 4321), 0);
         ASSERT_EQ(::chown((dir / "sticky").c_str(), 4322, 4322), 0);
       },
       "sticky/a-bars.csv", 0, "Permission denied", true},
  };
  const TestFolder top("set");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onlyAsSuperuser && !superuser) continue;  // only the superuser gives files away
    const fs::path dir = top / c.name;
    fs::create_directory(dir);
    Put(dir / "a-nodes.csv", "old nodes");
    Put(dir / "a-bars.csv", "old bars");
    fs::permissions(dir / "a-nodes.csv", fs::perms(0640));
    c.spoil(dir);
    const std::vector<std::string> before = Tree(dir);
    const fs::path nodes = dir / "a-nodes.csv", bars = dir / c.bars;
    const mode_t barsMode = ModeOf(bars);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.fileCap != 0) {
      rlimit small = saved;
      small.rlim_cur = c.fileCap;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const SetOutcome outcome = WriteSet({{nodes, "new nodes"}, {bars, bigBars}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.message, c.message);
    const bool written = std::string(c.message) == "(none)";
    if (!written) {
      EXPECT_EQ(outcome.path, bars);
    }
    EXPECT_EQ(Get(nodes), written ? "new nodes" : "old nodes");
    EXPECT_EQ(ModeOf(nodes), 0640u);
    if (fs::exists(bars)) {
      EXPECT_EQ(Get(bars), written ? bigBars : "old bars");
      EXPECT_EQ(ModeOf(bars), barsMode);
    }
    EXPECT_EQ(Tree(dir), before);  // no temporary file, nothing new
  }
}

// A pipe of a set cannot take back what it was given: it gets the content only
// when every file of the set has passed its checks.
TEST(WholeFileSet, APipeIsWrittenOnlyWhenEveryFileMayBeReplaced) {
  const TestFolder dir("pipe");
  const fs::path pipe = dir / "p-nodes.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto received = [&] {
    std::string text(100, '\0');
    const ssize_t got = ::read(reader, text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  };
  Put(dir / "p-bars.csv", "old bars");
  fs::permissions(dir / "p-bars.csv", fs::perms(0444));
  EXPECT_EQ(WriteSet({{pipe, "nodes"}, {dir / "p-bars.csv", "bars"}}).message, "Permission denied");
  EXPECT_EQ(received(), "");
  EXPECT_EQ(Get(dir / "p-bars.csv"), "old bars");

  fs::permissions(dir / "p-bars.csv", fs::perms(0644));
  EXPECT_EQ(WriteSet({{pipe, "nodes"}, {dir / "p-bars.csv", "bars"}}).message, "(none)");
  EXPECT_EQ(received(), "nodes");
  EXPECT_EQ(Get(dir / "p-bars.csv"), "bars");
  ::close(reader);
  EXPECT_EQ(Tree(dir), (std::vector<std::string>{"p-bars.csv", "p-nodes.csv"}));
}

// Set by the handler of the signal the test raises, the only state a signal
// handler may touch; a test's own, one signal at a time.
volatile std::sig_atomic_t handled = 0;
volatile std::sig_atomic_t temporarySeen = 0;
const char* watchedTemporary = nullptr;

void NoteSignal(int) {
  handled = 1;
  if (::access(watchedTemporary, F_OK) == 0) temporarySeen = 1;
}

bool Blocked(int signal) {
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// A write beyond the file size limit raises SIGXFSZ in the middle of writing the
// temporary file.  The signal is held back until the temporary file is removed,
// then the caller's handler runs, and the mask is again exactly what it was: a
// signal the caller itself blocks stays blocked, and pending, until it lets it
// through.
TEST(WholeFile, ASignalDuringTheWriteActsOnceNoTemporaryIsLeft) {
  const TestFolder dir("signal");
  const fs::path path = dir / "a.kce";
  Put(path, "old structure");
  const std::string temporary = (dir / ("a.kce.tmp" + std::to_string(::getpid()) + "-0")).string();
  watchedTemporary = temporary.c_str();
  // The writer's own report of what it created, to see that the name watched
  // is the temporary file's.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE), 0);

  struct sigaction noting {
  }, previous{};
  noting.sa_handler = NoteSignal;
  sigemptyset(&noting.sa_mask);
  ASSERT_EQ(::sigaction(SIGXFSZ, &noting, &previous), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64;

  for (const bool callerBlocks : {false, true}) {
    SCOPED_TRACE(callerBlocks ? "the caller blocks SIGXFSZ and SIGINT" : "nothing blocked");
    handled = 0;
    temporarySeen = 0;
    sigset_t callers;
    sigemptyset(&callers);
    if (callerBlocks) {
      sigaddset(&callers, SIGXFSZ);
      sigaddset(&callers, SIGINT);
    }
    sigset_t found;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &callers, &found), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message = "(none)";
    try {
      WriteFileSafely(path, std::string(1000, 'x'));
    } catch (const WriteFault& fault) {
      message = fault.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(message, "Disk full");
    EXPECT_EQ(Blocked(SIGXFSZ), callerBlocks);
    EXPECT_EQ(Blocked(SIGINT), callerBlocks);
    EXPECT_FALSE(Blocked(SIGTERM));
    EXPECT_FALSE(Blocked(SIGHUP));
    EXPECT_EQ(handled, callerBlocks ? 0 : 1);
    ::pthread_sigmask(SIG_SETMASK, &found, nullptr);  // a pending signal is handled now
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(temporarySeen, 0);
    EXPECT_EQ(Get(path), "old structure");
    EXPECT_EQ(Tree(dir), std::vector<std::string>{"a.kce"});

    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ASSERT_GT(got, 0);
    const auto* event = reinterpret_cast<const inotify_event*>(events);
    EXPECT_EQ(dir / event->name, fs::path(temporary));
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
  ::close(watch);
}

// A file made in pieces: nothing of it shows in its folder until it is put in
// place, what was taken back is not in it, the file it replaces keeps its mode,
// and one given up leaves the old file and nothing else.  A device is not for
// it.
TEST(FileInPieces, ShowsOnlyWholeAndReplacesAsAWholeWrite) {
  const TestFolder dir("file_in_pieces");
  const fs::path path = dir / "out.json";
  Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::vector<std::string> before = Tree(dir);
  {
    std::unique_ptr<FileInPieces> given = FileInPieces::Open(path);
    ASSERT_NE(given, nullptr) << "this machine's /tmp makes no unnamed files";
    given->Append("dropped");
    EXPECT_EQ(Tree(dir), before);
  }
  EXPECT_EQ(Get(path), "old");
  EXPECT_EQ(Tree(dir), before);

  std::unique_ptr<FileInPieces> file = FileInPieces::Open(path);
  ASSERT_NE(file, nullptr);
  file->Append("{\"cases\":[");
  const std::uint64_t mark = file->Size();
  file->Append("{\"name\":\"failed\"}");
  file->Truncate(mark);
  file->Append("]}");
  EXPECT_EQ(Tree(dir), before);
  EXPECT_EQ(Get(path), "old");
  file->Commit();
  EXPECT_EQ(Get(path), "{\"cases\":[]}");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(Tree(dir), before);

  EXPECT_EQ(FileInPieces::Open("/dev/null"), nullptr);
}

TEST(WholeFile, AFileTooLargeIsToldWithItsLimit) {
  const TestFolder dir("large");
  const fs::path path = dir / "big.kce";
  Put(path, "");
  fs::resize_file(path, (std::uintmax_t{256} << 20) + 1);  // sparse: takes no room
  Put(dir / "small.kce", "0123456789a");
  struct Case {
    fs::path path;
    std::size_t largest;
    const char* told;
  };
  const Case cases[] = {
      {path, std::size_t{256} << 20, "File too large (the limit is 256 MB)"},
      {dir / "small.kce", 10, "File too large (the limit is 10 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    try {
      ReadWholeFile(c.path, c.largest);
      ADD_FAILURE() << "read";
    } catch (const FileTooLarge& large) {
      EXPECT_STREQ(large.what(), "Out of memory");  // the window's program's own message
      EXPECT_EQ(large.Largest(), c.largest);
      EXPECT_EQ(large.Told(), c.told);
    }
  }
}

TEST(WholeFile, AFilesKindIsToldByItsExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool json;
  };
  const Case cases[] = {
      {"roof.json", true}, {"ROOF.JSON", true},  {"a/b.Json", true},    {"x.jSoN", true},
      {".json", false},    {"json", false},      {"roof.jsonx", false}, {"roof.kce", false},
      {"roof.js", false},  {"roof_json", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasExtension(c.name, ".json"), c.json) << c.name;
}

}  // namespace
}  // namespace truss
