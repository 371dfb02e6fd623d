/*
 * Plays key tokens through the whole program and hands back how it ended and what the screen
 * showed. The console and its front end live only for one run, so the screen is copied into the
 * result before they go. Helpers supply a folder for such a run and read back the files it leaves.
 */
#include "support/play.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "console/console.h"
#include "console/end_line.h"
#include "console/key_table.h"
#include "console/script_front_end.h"
#include "program/program.h"
#include "support/test_folder.h"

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
  // Destroyed, and so removed, as the process ends.
  static std::vector<std::unique_ptr<TestFolder>> folders;
  // TestFolder cannot be copied or moved, so the list holds pointers and may grow freely.
  folders.push_back(std::make_unique<TestFolder>(name));
  return folders.back()->Path();
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps the \r\n line ends as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace truss::testing
