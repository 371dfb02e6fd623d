// A random key script through the whole program, start menu to results, in a
// folder of its own: every byte picks one key from the keys the screens know (and
// a few they don't), at most 400 keys a run.

#include <unistd.h>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/console.h"
#include "shell/program.h"
#include "shell/script_front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace truss;
  static const std::array<const char*, 40> kTokens = {
      "F2",    "F3",    "F4",        "F5", "F6",    "F7",   "F8",    "F10",    "F12",    "Esc",
      "Enter", "Enter", "Backspace", "Up", "Down",  "Left", "Right", "Ctrl+S", "Ctrl+X", "Ctrl+Y",
      "x",     "y",     "X",         "0",  "1",     "2",    "5",     "8",      "15",     "-",
      ".",     "E",     "a",         ",",  "Space", "9",    "3",     "F1",     "1E39",   "F9"};
  if (size > 400) size = 400;
  std::vector<std::string> tokens;
  tokens.reserve(size);
  for (std::size_t i = 0; i < size; ++i) tokens.push_back(kTokens[data[i] % kTokens.size()]);
  const auto dir =
      std::filesystem::temp_directory_path() / ("truss-fuzz-keys-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const KeyTable keys = BuildKeyTable();
  ScriptFrontEnd frontEnd(KeyStringsFromTokens(tokens, keys));
  Console console(frontEnd, dir);
  RunProgram(console);
  return 0;
}
