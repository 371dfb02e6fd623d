// What a user sees stays what it was: truss-solve's output for every example in
// every precision and text format, and the screen every key script leaves (its text,
// its colours and its picture), compared byte for byte with the references in
// tests/golden/ and doc/screens/.  A missing reference is written; a differing
// output is written beside its reference as NAME-ACTUAL for a look.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TRUSS_SOURCE_DIR;
const fs::path kBinary = TRUSS_BINARY_DIR;

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Standard output and the exit status of a shell command.
std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  std::string out;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  const int status = pclose(pipe);
  return out + "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The output against its reference; a missing reference is written from it.
void ExpectAsReference(const std::string& output, const fs::path& reference) {
  if (!fs::exists(reference)) {
    WriteFile(reference, output);
    std::printf("written the missing reference %s: look at it\n", reference.c_str());
    return;
  }
  const bool same = ReadFile(reference) == output;
  const fs::path actual = reference.parent_path() /
                          (reference.stem().string() + "-ACTUAL" + reference.extension().string());
  if (same) {
    fs::remove(actual);
    return;
  }
  WriteFile(actual, output);
  ADD_FAILURE() << reference << " differs from the output now; see " << actual;
}

std::vector<fs::path> Files(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == extension && name.find("-ACTUAL") == std::string::npos) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(GoldenOutputs, TrussSolveOnEveryExampleInEveryPrecisionAndFormat) {
  const std::vector<fs::path> examples = Files(kSource / "examples", ".kce");
  ASSERT_FALSE(examples.empty());
  for (const fs::path& example : examples) {
    for (const char* precision : {"single", "double"}) {
      for (const char* format : {"table", "json", "csv"}) {
        SCOPED_TRACE(example.filename().string() + " " + precision + " " + format);
        const std::string output =
            RunCommand(Quoted(kBinary / "truss-solve") + " --precision " + precision +
                       " --format " + format + " " + Quoted(example) + " 2>&1");
        ExpectAsReference(output, kSource / "tests" / "golden" /
                                      (example.stem().string() + "." + precision + "." + format));
      }
    }
  }
}

// The roof truss in the units of a steel designer's drawing.
TEST(GoldenOutputs, TrussSolveInKilonewtonsAndMillimetres) {
  for (const char* format : {"table", "csv"}) {
    SCOPED_TRACE(format);
    const std::string output =
        RunCommand(Quoted(kBinary / "truss-solve") + " --units kN,mm --format " + format + " " +
                   Quoted(kSource / "examples" / "howe.kce") + " 2>&1");
    ExpectAsReference(output, kSource / "tests" / "golden" / (std::string("howe.kN-mm.") + format));
  }
}

TEST(GoldenOutputs, TheScreenEveryKeyScriptLeaves) {
  std::vector<fs::path> scripts = Files(kSource / "screens", ".keys");
  const std::vector<fs::path> windowScripts = Files(kSource / "tests" / "window_keys", ".keys");
  scripts.insert(scripts.end(), windowScripts.begin(), windowScripts.end());
  ASSERT_FALSE(scripts.empty());
  for (const fs::path& script : scripts) {
    const std::string name = script.stem().string();
    SCOPED_TRACE(name);
    const truss::testing::TestFolder work(name);
    fs::create_directory(work / "run");
    const std::string end = RunCommand(
        Quoted(kBinary / "truss-play") + " --dir " + Quoted(work / "run") + " --keys-file " +
        Quoted(script) + " --text " + Quoted(work / "text") + " --colours " +
        Quoted(work / "colours") + " --png " + Quoted(work / "screen.png"));
    const fs::path golden = kSource / "tests" / "golden";
    ExpectAsReference(end + ReadFile(work / "text") + ReadFile(work / "colours"),
                      golden / (name + ".screen"));
    // The pictures of the README's key scripts are its screenshots.
    const fs::path screenshot = kSource / "doc" / "screens" / (name + ".png");
    ExpectAsReference(ReadFile(work / "screen.png"),
                      fs::exists(screenshot) ? screenshot : golden / (name + ".png"));
  }
}

}  // namespace
