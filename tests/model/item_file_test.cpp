// Structure files item by item, and whole files read and written safely.
#include "model/item_file.h"
#include "model/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "base/fault.h"

namespace truss {
namespace {

namespace fs = std::filesystem;

// The fault's message, or "(none)" when the call did not fail.
std::string FaultOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Fault& fault) {
    return fault.what();
  }
  return "(none)";
}

// What a failed write says: the program's message and the system's reason, or
// "(none)" for both when the write worked.
struct WriteOutcome {
  std::string message = "(none)";
  std::string reason = "(none)";
  bool operator==(const WriteOutcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WriteOutcome& outcome) {
  return out << outcome.message << " (" << outcome.reason << ")";
}
WriteOutcome WriteOutcomeOf(const fs::path& path, const std::string& content) {
  try {
    WriteFileSafely(path, content);
  } catch (const WriteFault& fault) {
    return {fault.what(), fault.Reason()};
  }
  return {};
}

// One step of reading: a number or a text expected.
struct Expect {
  std::variant<float, std::string> item;
};

struct ReaderCase {
  const char* name;
  std::string content;
  std::vector<Expect> items;
  bool atEnd;  // after the items
};

TEST(ItemReader, SplitsItemsAtBlanksCommasAndLineEnds) {
  using namespace std::string_literals;
  const ReaderCase cases[] = {
      {"lines with CR LF", " 2.1E+11 \r\n 1 \r\n", {{2.1E+11f}, {1.0f}}, true},
      {"commas", "1,2,3\n4", {{1.0f}, {2.0f}, {3.0f}, {4.0f}}, true},
      {"LF and CR alone", "1\r2\r\n3\n4", {{1.0f}, {2.0f}, {3.0f}, {4.0f}}, true},
      {"a load line", "y, 2 ,-1000 \r\n", {{"y"s}, {2.0f}, {-1000.0f}}, true},
      {"blanks between numbers", "  1   2 ,3", {{1.0f}, {2.0f}, {3.0f}}, true},
      {"empty lines are no items", "1\r\n\r\n\n2", {{1.0f}, {2.0f}}, true},
      {"an item that is no number reads 0", "abc,5", {{0.0f}, {5.0f}}, true},
      {"characters after the number are ignored", "12abc 7", {{12.0f}, {7.0f}}, true},
      {"nan and inf are no numbers", "nan,inf,-inf,1", {{0.0f}, {0.0f}, {0.0f}, {1.0f}}, true},
      {"empty items between commas", ",,5", {{0.0f}, {0.0f}, {5.0f}}, true},
      {"NUL and binary bytes", "\0\x01\xff,3"s, {{0.0f}, {3.0f}}, true},
      {"D exponent", "2.1D+11", {{2.1E+11f}}, true},
      {"underflow is 0", "1E-60,1", {{0.0f}, {1.0f}}, true},
      {"texts end at a comma or a line end",
       "  hello world  ,x\r\ny",
       {{"hello world"s}, {"x"s}, {"y"s}},
       true},
      {"a text keeps what a number would not", "1.5abc,2", {{"1.5abc"s}, {2.0f}}, true},
      {"more is left", "1 2", {{1.0f}}, false},
      {"only blanks and line ends left", "1,  \r\n \r\n  ", {{1.0f}}, true},
      {"text then more", "x,1,", {{"x"s}}, false},
  };
  for (const ReaderCase& c : cases) {
    ItemReader reader(c.content);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (const float* number = std::get_if<float>(&c.items[i].item)) {
        EXPECT_EQ(reader.ReadNumber(), *number) << c.name << ", item " << i + 1;
      } else {
        EXPECT_EQ(reader.ReadText(), std::get<std::string>(c.items[i].item))
            << c.name << ", item " << i + 1;
      }
    }
    EXPECT_EQ(reader.AtEnd(), c.atEnd) << c.name;
  }
}

struct ReaderFaultCase {
  const char* name;
  std::string content;
  int numbersBefore;  // numbers read successfully first
  bool text;          // the failing read is a text
  const char* message;
};

TEST(ItemReader, ReportsOverflowAndThePastEnd) {
  const ReaderFaultCase cases[] = {
      {"beyond float", "1E+39", 0, false, "Overflow"},
      {"beyond float, negative", "1, -3.5E+38", 1, false, "Overflow"},
      {"empty file", "", 0, false, "Input past end of file"},
      {"empty file, text", "", 0, true, "Input past end of file"},
      {"only line ends left", "1,\r\n  \r\n", 1, false, "Input past end of file"},
      {"only blanks left, text", "1 2   ", 2, true, "Input past end of file"},
  };
  for (const ReaderFaultCase& c : cases) {
    ItemReader reader(c.content);
    for (int i = 0; i < c.numbersBefore; ++i) reader.ReadNumber();
    EXPECT_EQ(FaultOf([&] {
                if (c.text) {
                  reader.ReadText();
                } else {
                  reader.ReadNumber();
                }
              }),
              c.message)
        << c.name;
  }
}

// A long run of numbers read at once, on several threads, against the same
// items read one by one: the same values to the bit, the same fault, and the
// reader at the same place after them.
TEST(ItemReader, ALongRunOfNumbersReadsAsItemByItem) {
  struct RunCase {
    const char* name;
    std::string pattern;  // repeated until the run is long enough to be read in pieces
    std::size_t itemsEach;
    std::string tail;     // after the repeats
    std::ptrdiff_t more;  // items read beyond (or short of) the repeats' items
    bool overflowInside;  // an item beyond float among the repeats
    std::string fault;
  };
  const std::string beyond = "1E+39";
  const RunCase cases[] = {
      {"commas and CR LF", "1.5,2,-3E-2,4,5,6\r\n", 6, "", 0, false, "(none)"},
      {"blank lines, blanks, a lone comma", "3 4\n\n  5,,6\n \t\n", 5, "", -2, false, "(none)"},
      {"only CR line ends", "7\r8,9\r", 3, "", -1, false, "(none)"},
      {"texts and blanks around commas", " ,x, 9E3 ,\r\n\r\n1D2abc,", 4, "", -3, false, "(none)"},
      {"then the rest of a file", "1,2,3,4,5,6\r\n", 6, "1\r\n2\r\n1\r\n0\r\nx , 3 , 7\r\n", 0,
       false, "(none)"},
      {"an overflow in the run", "1,2\r\n", 2, "", 0, true, "Overflow"},
      {"an overflow after the run", "1,2\r\n", 2, beyond + "\r\n", 0, false, "(none)"},
      {"the file ends first", "1,2\r\n", 2, "\r\n ", 1, false, "Input past end of file"},
      {"an overflow before the file ends", "1,2\r\n", 2, "", 2, true, "Overflow"},
  };
  constexpr std::size_t kRepeats = 40000;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = "0,0\r\n";
    for (std::size_t k = 0; k < kRepeats; ++k) {
      content += c.pattern;
      if (c.overflowInside && k == 31111) content += beyond + "\r\n";
    }
    content += c.tail;
    const std::size_t count =
        kRepeats * c.itemsEach + (c.overflowInside ? 1 : 0) + static_cast<std::size_t>(c.more);

    ItemReader byItem(content), atOnce(content);
    for (ItemReader* reader : {&byItem, &atOnce}) {
      reader->ReadNumber();
      reader->ReadNumber();
    }
    std::vector<std::uint32_t> expected;
    ASSERT_EQ(FaultOf([&] {
                for (std::size_t k = 0; k < count; ++k) {
                  expected.push_back(std::bit_cast<std::uint32_t>(byItem.ReadNumber()));
                }
              }),
              c.fault);
    std::vector<float> read;
    EXPECT_EQ(FaultOf([&] { read = atOnce.ReadNumbers(count); }), c.fault);
    if (c.fault != "(none)") continue;
    ASSERT_EQ(read.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(read[k]), expected[k]) << "item " << k;
    }
    // At the same place after the run: the rest reads alike, as texts.
    EXPECT_EQ(atOnce.Remaining(), byItem.Remaining());
    while (!byItem.AtEnd()) EXPECT_EQ(atOnce.ReadText(), byItem.ReadText());
    EXPECT_TRUE(atOnce.AtEnd());
  }
}

TEST(ItemWriter, WritesNumberTextFormCommasAndCrLf) {
  ItemWriter writer;
  writer.Number(2.1E+11f, Sep::EndLine);
  writer.Number(0, Sep::Join);
  writer.Text(",", Sep::Join);
  writer.Number(12345.678f, Sep::EndLine);
  writer.Text("y", Sep::Join);
  writer.Text(",", Sep::Join);
  writer.Number(2, Sep::Join);
  writer.Text(",", Sep::Join);
  writer.Number(-1000, Sep::EndLine);
  EXPECT_EQ(writer.Content(), " 2.1E+11 \r\n 0 , 12345.68 \r\ny, 2 ,-1000 \r\n");

  // What was written reads back, item by item, within the 7-digit rounding.
  ItemReader reader(writer.Content());
  EXPECT_EQ(reader.ReadNumber(), 2.1E+11f);
  EXPECT_EQ(reader.ReadNumber(), 0.0f);
  EXPECT_EQ(reader.ReadNumber(), 12345.68f);
  EXPECT_EQ(reader.ReadText(), "y");
  EXPECT_EQ(reader.ReadNumber(), 2.0f);
  EXPECT_EQ(reader.ReadNumber(), -1000.0f);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(ItemWriter, ZonesAreFourteenColumnsOnTheLine) {
  ItemWriter writer;
  writer.Text("x", Sep::EndLine);
  writer.Text("ab", Sep::Zone);
  // Ending just before a zone start: one blank is not enough, the next zone.
  writer.Text(std::string(14, 'c'), Sep::Zone);
  writer.Number(1, Sep::EndLine);
  EXPECT_EQ(writer.Content(), "x\r\nab" + std::string(12, ' ') + std::string(14, 'c') +
                                  std::string(14, ' ') + " 1 \r\n");
}

// A folder of its own for each test, removed afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "item_file_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Write permission back on every folder first, for a test that took it away.
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(dir_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(dir_, ignored);
  }
  void Put(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the test's folder, to see that no temporary file is left.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileTest, WritesAndReadsWholeFiles) {
  using namespace std::string_literals;
  const std::string content = " 1 \r\n\0binary\xff\r\n"s;
  WriteFileSafely(dir_ / "a.kce", content);
  EXPECT_EQ(Get(dir_ / "a.kce"), content);
  EXPECT_EQ(ReadWholeFile(dir_ / "a.kce"), content);

  // Replacing an old file leaves only the new content and no temporary file.
  WriteFileSafely(dir_ / "a.kce", "new");
  EXPECT_EQ(ReadWholeFile(dir_ / "a.kce"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.kce"});

  WriteFileSafely(dir_ / "empty.kce", "");
  EXPECT_EQ(ReadWholeFile(dir_ / "empty.kce"), "");
}

TEST_F(FileTest, ReadFailuresHaveTheProgramsMessages) {
  Put(dir_ / "plain", "x");
  fs::create_directory(dir_ / "folder.kce");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.kce").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* message;
  };
  const Case cases[] = {
      {dir_ / "missing.kce", "File not found"},
      {dir_ / "nofolder" / "a.kce", "Path not found"},
      {dir_ / "plain" / "a.kce", "Path not found"},
      {dir_ / "folder.kce", "Bad file name"},
      {dir_ / "", "Bad file name"},
      {dir_ / std::string(300, 'n'), "Bad file name"},
      // A pipe would never end; it is refused, not waited for.
      {dir_ / "pipe.kce", "Bad file name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FaultOf([&] { ReadWholeFile(c.path); }), c.message) << c.path;
  }
}

TEST_F(FileTest, RefusesAFileTooLargeToHold) {
  const fs::path path = dir_ / "huge.kce";
  Put(path, "");
  // Sparse: takes no room on the disk.
  fs::resize_file(path, (std::uintmax_t{256} << 20) + 1);
  EXPECT_EQ(FaultOf([&] { ReadWholeFile(path); }), "Out of memory");
  EXPECT_EQ(FaultOf([&] { ReadWholeFile(path, std::size_t{256} << 20); }), "Out of memory");
  // A caller's own limit, to the byte.
  Put(path, "0123456789");
  EXPECT_EQ(ReadWholeFile(path, 10), "0123456789");
  EXPECT_EQ(FaultOf([&] { ReadWholeFile(path, 9); }), "Out of memory");
}

TEST_F(FileTest, WriteFailuresLeaveTheFolderAsItWas) {
  Put(dir_ / "plain", "x");
  fs::create_directory(dir_ / "folder.kce");
  Put(dir_ / "folder.kce" / "inside", "kept");
  struct Case {
    fs::path path;
    WriteOutcome outcome;
  };
  const Case cases[] = {
      {dir_ / "nofolder" / "a.kce", {"Path not found", "No such file or directory"}},
      {dir_ / "plain" / "a.kce", {"Path not found", "Not a directory"}},
      {dir_ / "folder.kce", {"Bad file name", "Is a directory"}},
      {dir_ / "", {"Bad file name", "Is a directory"}},
      {"", {"Bad file name", "No such file or directory"}},
      {dir_ / std::string(300, 'n'), {"Bad file name", "File name too long"}},
      // Room for the temporary file's suffix, not for the name itself.
      {dir_ / std::string(250, 'n'), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteOutcomeOf(c.path, "content"), c.outcome) << c.path;
  }
  EXPECT_EQ(Get(dir_ / "plain"), "x");
  EXPECT_EQ(Get(dir_ / "folder.kce" / "inside"), "kept");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.kce", std::string(250, 'n'), "plain"}));
}

// A device or a pipe (as /dev/stdout often is, or a FIFO named like a structure
// file) is written into, never replaced by a file of its name, also through a
// link; a pipe that no process reads is refused at once, not waited for.
TEST_F(FileTest, DevicesAndPipesAreWrittenInto) {
  const fs::path readPipe = dir_ / "read-pipe.kce";
  const fs::path deafPipe = dir_ / "deaf-pipe.kce";
  ASSERT_EQ(::mkfifo(readPipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(deafPipe.c_str(), 0600), 0);
  fs::create_symlink("read-pipe.kce", dir_ / "link.kce");
  // The read end is open before each write, so the pipe has a reader; the
  // content fits in the pipe's buffer until it is read below.
  const int reader = ::open(readPipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  struct Case {
    fs::path path;
    WriteOutcome outcome;
    bool intoThePipe;  // what was written is read from the pipe afterwards
  };
  std::vector<Case> cases = {
      {"/dev/null", {}, false},
      {readPipe, {}, true},
      {dir_ / "link.kce", {}, true},
      {deafPipe, {"Device I/O error", "no process reads the pipe"}, false},
  };
  if (fs::exists("/dev/full")) {
    cases.push_back({"/dev/full", {"Disk full", "No space left on device"}, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const fs::file_type type = fs::status(c.path).type();
    const std::string content = "into " + c.path.filename().string() + "\n";
    EXPECT_EQ(WriteOutcomeOf(c.path, content), c.outcome);
    EXPECT_EQ(fs::status(c.path).type(), type);
    std::string received(100, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(received, c.intoThePipe ? content : "");
  }
  ::close(reader);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.kce"));
  // Nothing else made beside the pipes.
  EXPECT_EQ(Names(), (std::vector<std::string>{"deaf-pipe.kce", "link.kce", "read-pipe.kce"}));
}

// A write that fails half way (here a file size limit standing in for a full
// disk) keeps the old file whole and leaves no temporary file.
TEST_F(FileTest, AFailedWriteKeepsTheOldFile) {
  const fs::path path = dir_ / "a.kce";
  WriteFileSafely(path, "old structure");

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = FaultOf([&] { WriteFileSafely(path, std::string(1000, 'x')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Disk full");
  EXPECT_EQ(Get(path), "old structure");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.kce"});
}

TEST_F(FileTest, AnUnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "reading is not bound by the mode for the superuser";
  Put(dir_ / "locked.kce", "x");
  fs::permissions(dir_ / "locked.kce", fs::perms::none);
  EXPECT_EQ(FaultOf([&] { ReadWholeFile(dir_ / "locked.kce"); }), "Permission denied");
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Every path below `dir` (links not followed), relative and sorted, a folder's
// with a '/' after it: what a save leaves behind, temporary files included.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string relative = entry.path().lexically_relative(dir).string();
    paths.push_back(fs::is_directory(entry.symlink_status()) ? relative + "/" : relative);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// What a test makes before a save: a file (content "old"), a folder or a
// symbolic link, with its mode and, when `owner` is not 0, another owner.
struct Made {
  std::string path;
  mode_t mode = 0;
  std::string linkTo;  // a symbolic link to this, when not empty
  bool folder = false;
  uid_t owner = 0;
  gid_t group = 0;
};
Made File(std::string path, mode_t mode) {
  return {std::move(path), mode, "", false, 0, 0};
}
Made Folder(std::string path, mode_t mode) {
  return {std::move(path), mode, "", true, 0, 0};
}
Made Link(std::string path, std::string to) {
  return {std::move(path), 0, std::move(to), false, 0, 0};
}
Made OwnedFile(std::string path, mode_t mode, uid_t owner, gid_t group) {
  return {std::move(path), mode, "", false, owner, group};
}

// What a save leaves: the fault ("(none)" when it works), the file that holds
// the content afterwards ("new" when saved, else "old"; none for nothing) and
// that file's mode.
struct Outcome {
  const char* fault;
  const char* holder;
  mode_t mode;
};

// A save over a file keeps what the file was: its mode, its owner, a link to it
// stays a link; a file the mode bits keep from the process is not replaced, by
// the bits alone, so also when the tests run as the superuser.
TEST_F(FileTest, SavingKeepsTheFilesStanding) {
  const mode_t fresh = 0666 & ~CurrentUmask();
  const char* const ok = "(none)";
  const char* const denied = "Permission denied";
  struct Case {
    const char* name;
    std::vector<Made> made;         // in this order
    Outcome outcome;                // of saving "a.kce", or "ro/a.kce" when there is a folder ro
    std::vector<std::string> tree;  // everything there afterwards: no temporary file
  };
  const Case cases[] = {
      {"file 0644", {File("a.kce", 0644)}, {ok, "a.kce", 0644}, {"a.kce"}},
      {"private file 0600", {File("a.kce", 0600)}, {ok, "a.kce", 0600}, {"a.kce"}},
      {"group-readable file 0640", {File("a.kce", 0640)}, {ok, "a.kce", 0640}, {"a.kce"}},
      // More than the umask lets a new file have.
      {"file all may write 0666", {File("a.kce", 0666)}, {ok, "a.kce", 0666}, {"a.kce"}},
      {"new file", {}, {ok, "a.kce", fresh}, {"a.kce"}},
      {"link to a file",
       {File("real.kce", 0600), Link("a.kce", "real.kce")},
       {ok, "real.kce", 0600},
       {"a.kce", "real.kce"}},
      // The temporary file is made beside the file replaced, in its folder.
      {"chain of links into another folder",
       {Folder("sub", 0755), File("sub/real.kce", 0640), Link("b.kce", "sub/real.kce"),
        Link("a.kce", "b.kce")},
       {ok, "sub/real.kce", 0640},
       {"a.kce", "b.kce", "sub/", "sub/real.kce"}},
      {"dangling link",
       {Link("a.kce", "ghost.kce")},
       {ok, "ghost.kce", fresh},
       {"a.kce", "ghost.kce"}},
      {"dangling chain of links into another folder",
       {Folder("sub", 0755), Link("b.kce", "sub/ghost.kce"), Link("a.kce", "b.kce")},
       {ok, "sub/ghost.kce", fresh},
       {"a.kce", "b.kce", "sub/", "sub/ghost.kce"}},
      {"link to itself", {Link("a.kce", "a.kce")}, {"Bad file name", nullptr, 0}, {"a.kce"}},
      {"read-only file 0444", {File("a.kce", 0444)}, {denied, "a.kce", 0444}, {"a.kce"}},
      {"link to a read-only file",
       {File("real.kce", 0444), Link("a.kce", "real.kce")},
       {denied, "real.kce", 0444},
       {"a.kce", "real.kce"}},
      {"file in a read-only folder 0555",
       {Folder("ro", 0755), File("ro/a.kce", 0644), Folder("ro", 0555)},
       {denied, "ro/a.kce", 0644},
       {"ro/", "ro/a.kce"}},
      {"new file in a read-only folder 0555", {Folder("ro", 0555)}, {denied, nullptr, 0}, {"ro/"}},
      // The class the process falls in decides, not the most any class has: a
      // member of the file's group may not write what only the others may.
      {"another owner's file, group may not write 0606",
       {OwnedFile("a.kce", 0606, 4321, ::getegid())},
       {denied, "a.kce", 0606},
       {"a.kce"}},
      {"another owner's file all may write 0666",
       {OwnedFile("a.kce", 0666, 4321, 4321)},
       {ok, "a.kce", 0666},
       {"a.kce"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    fs::create_directory(dir);
    bool givenAway = false;
    bool inFolder = false;
    for (const Made& m : c.made) {
      const fs::path path = dir / m.path;
      if (!m.linkTo.empty()) {
        fs::create_symlink(m.linkTo, path);
        continue;
      }
      if (m.folder) {
        fs::create_directory(path);
        inFolder = inFolder || m.path == "ro";
      } else {
        Put(path, "old");
      }
      ASSERT_EQ(::chmod(path.c_str(), m.mode), 0);
      if (m.owner != 0) {
        givenAway = true;
        if (::geteuid() == 0) {
          ASSERT_EQ(::chown(path.c_str(), m.owner, m.group), 0);
        }
      }
    }
    if (givenAway && ::geteuid() != 0) continue;  // only the superuser gives files away

    const fs::path saved = inFolder ? dir / "ro" / "a.kce" : dir / "a.kce";
    EXPECT_EQ(FaultOf([&] { WriteFileSafely(saved, "new"); }), c.outcome.fault);
    if (c.outcome.holder != nullptr) {
      const fs::path holder = dir / c.outcome.holder;
      EXPECT_EQ(Get(holder), std::string(c.outcome.fault) == ok ? "new" : "old");
      EXPECT_EQ(ModeOf(holder), c.outcome.mode) << std::oct << ModeOf(holder);
    }
    for (const Made& m : c.made) {
      const fs::path path = dir / m.path;
      if (!m.linkTo.empty()) {
        EXPECT_TRUE(fs::is_symlink(path)) << m.path;
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(path, error), fs::path(m.linkTo)) << m.path;
      }
      if (m.owner != 0) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, m.owner) << m.path;
        EXPECT_EQ(info.st_gid, m.group) << m.path;
      }
    }
    EXPECT_EQ(Tree(dir), c.tree);
  }
}

}  // namespace
}  // namespace truss
