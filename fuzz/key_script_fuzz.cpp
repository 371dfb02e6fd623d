// A random key script through the whole program, start menu to results, in a
// folder of its own that holds one structure file, a.kce, at the start of every
// run (F4 a Enter loads it; saving may replace it for the rest of that run
// only).  Every byte picks one key from the keys the screens know (and a few they
// don't), at most 600 keys a run.  A corpus file is a list of indices into
// kTokens; key_script_corpus.py turns key-token scripts into such files.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/script_front_end.h"
#include "program/program.h"

namespace {

// The order is the corpus's encoding: append, never reorder.
const char* const kTokens[] = {
    "F2",    "F3",    "F4",        "F5",    "F6",    "F7",   "F8",    "F10",    "F12",    "Esc",
    "Enter", "Enter", "Backspace", "Up",    "Down",  "Left", "Right", "Ctrl+S", "Ctrl+X", "Ctrl+Y",
    "x",     "y",     "X",         "0",     "1",     "2",    "5",     "8",      "15",     "-",
    ".",     "E",     "a",         ",",     "Space", "9",    "3",     "F1",     "1E39",   "F9",
    "4",     "6",     "7",         "Y",     "+",     "D",    "F11",   "1E-39",  "\t",     "/",
    "b",     "e",     "Enter",     "Enter", "Right", "Left", "Up",    "Down",   "0",      "1",
    "2",     "3",     "F10",       "Ctrl+S"};

// The three-bar truss of examples/: supports, a load, a solution.
constexpr const char* kStructureFile =
    " 2.1E+11 \r\n .001 \r\n 3 \r\n"
    " 0 , 4 , 3 , 0 , 2.1E+11 , .001 \r\n"
    " 3 , 4 , 3 , 0 , 2.1E+11 , .001 \r\n"
    " 6 , 4 , 3 , 0 , 2.1E+11 , .001 \r\n"
    " 1 \r\n 3 \r\n 1 \r\n 3 \r\n 4 \r\n 3 \r\n 1 \r\n 3 \r\n 4 \r\n 0 \r\n 1 \r\n"
    "y, 2 ,-30000 \r\n";

// The process's folder, removed with everything in it when the process ends.
struct ProcessFolder {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("truss-fuzz-keys-" + std::to_string(getpid()));
  ~ProcessFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// The run's folder, emptied and given a.kce, so that no run sees what an
// earlier one saved.
std::filesystem::path FreshFolder() {
  static const ProcessFolder folder;
  const std::filesystem::path& dir = folder.dir;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.kce", std::ios::binary) << kStructureFile;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace truss;
  if (size > 600) size = 600;
  std::vector<std::string> tokens;
  tokens.reserve(size);
  for (std::size_t i = 0; i < size; ++i) tokens.push_back(kTokens[data[i] % std::size(kTokens)]);
  const std::filesystem::path dir = FreshFolder();
  const KeyTable keys = BuildKeyTable();
  ScriptFrontEnd frontEnd(KeyStringsFromTokens(tokens, keys));
  Console console(frontEnd, dir);
  RunProgram(console);
  return 0;
}
