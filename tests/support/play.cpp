#include "support/play.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "console/console.h"
#include "console/end_line.h"
#include "console/key_table.h"
#include "console/script_front_end.h"
#include "program/program.h"

namespace truss::testing {

std::string PlayResult::EndLine() const {
  return truss::EndLine(end);
}

PlayResult Play(const std::vector<std::string>& tokens, const std::filesystem::path& dir) {
  ScriptFrontEnd frontEnd(KeyStringsFromTokens(tokens, BuildKeyTable()));
  Console console(frontEnd, dir);
  PlayResult result;
  result.end = RunProgram(console);
  result.screen = console.GetScreen();
  return result;
}

PlayResult Play(std::string_view tokens, const std::filesystem::path& dir) {
  std::vector<std::string> split;
  std::istringstream in{std::string(tokens)};
  for (std::string token; in >> token;) split.push_back(token);
  return Play(split, dir);
}

std::filesystem::path FreshDirectory(std::string_view name) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "truss-tests";
  std::filesystem::create_directories(base);
  // The first name of this process that no call has taken yet: creating the
  // folder is the claim, so every call gets a new, empty one.
  const std::string stem = std::string(name) + "-" + std::to_string(::getpid()) + "-";
  for (int n = 1;; ++n) {
    std::filesystem::path dir = base / (stem + std::to_string(n));
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace truss::testing
