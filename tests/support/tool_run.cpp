/*
 * Runs a program through the shell with every word quoted, sends its output to two files and reads
 * them back.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/play.h"

namespace truss::testing {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote closes the quoting, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& dir, const std::string& tag) {
  // Runs sharing a folder need different tags, or the later one overwrites these files.
  const std::filesystem::path out = dir / ("out" + tag), err = dir / ("err" + tag);
  std::string command = ShellQuoted(program.string());
  for (const std::string& a : arguments) command += " " + ShellQuoted(a);
  command += " >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string()) + " </dev/null";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

}  // namespace truss::testing
