// Folders of the tests' own below the system's temporary folder: each one new and
// empty, named after the process and the test that made it, and removed with all
// it holds when the test is done, so that test runs leave nothing behind.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace truss::testing {

// TEMP/truss-test-PID-N-SUITE.TEST-NAME, made by the constructor, removed by the
// destructor.  A folder left unremovable is a failure of the test that owns it.
class TestFolder {
 public:
  explicit TestFolder(std::string_view name);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Removes `path` and everything below it, first giving back to each folder inside
// the permissions its owner needs to list and empty it (a test may have taken
// them away).  Symbolic links are removed, never followed.
std::error_code RemoveTree(const std::filesystem::path& path);

}  // namespace truss::testing
