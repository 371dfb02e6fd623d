// Runs of the command-line tools as processes, for the tests of what they print
// and how they end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace truss::testing {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the process did not exit
  std::string out, err;
};

// `text` as one word for the shell, whatever it holds.
std::string ShellQuoted(const std::string& text);

// `program` with these arguments and no standard input, its standard output
// and error kept apart in the files `dir`/out`tag` and `dir`/err`tag`.
ToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& dir, const std::string& tag = "");

}  // namespace truss::testing
