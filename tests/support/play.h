// Whole-program runs for tests: the program driven by key tokens exactly as
// truss-play drives it, in a folder of the test's own (see TestFolder), with the
// final screen kept.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "console/screen.h"
#include "support/test_folder.h"

namespace truss::testing {

struct PlayResult {
  ProgramEnd end;
  Screen screen;
  // "end: program ended", "end: fatal: MESSAGE" or "end: keys used up".
  std::string EndLine() const;
};

// Runs the whole program in `dir` with the given key tokens.
PlayResult Play(const std::vector<std::string>& tokens, const std::filesystem::path& dir);
// The same with tokens separated by blanks: Play("F3 15 Enter 8 Enter", dir).
PlayResult Play(std::string_view tokens, const std::filesystem::path& dir);

// A new empty TestFolder that lives until the process ends, then is removed with
// everything in it.  Prefer a TestFolder of the test's own, which goes when the
// test does.
std::filesystem::path FreshDirectory(std::string_view name);

// The whole content of a file (binary).
std::string ReadFile(const std::filesystem::path& path);

}  // namespace truss::testing
