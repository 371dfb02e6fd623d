/*
 * Creates a uniquely named folder for a test and deletes it with its contents on destruction. The
 * name joins the process id, a running number, the current test and the caller's word. Removal
 * first opens up the permissions below the folder, then deletes, and reports whatever remains.
 */
#include "support/test_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace truss::testing {

namespace {

namespace fs = std::filesystem;

// The running test as SUITE.TEST, in characters that are safe in a file name.
std::string CurrentTestName() {
  // Null when no test is running, for example while static objects are destroyed.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? std::string("no-test")
                                     : std::string(test->test_suite_name()) + "." + test->name();
  // Names of parameterized tests contain slashes, which would otherwise split the folder name into
  // several path levels.
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return name.substr(0, 120);
}

// Permissions are added before listing, since a folder its owner cannot read cannot be walked.
// Errors are ignored here because the removal that follows reports its own.
void OpenUp(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
    // symlink_status looks at the link itself, so a link to a folder is not entered and nothing
    // outside the tree is changed.
    if (it->symlink_status(ignored).type() == fs::file_type::directory) OpenUp(it->path());
  }
}

}  // namespace

TestFolder::TestFolder(std::string_view name) {
  const fs::path base = fs::temp_directory_path();
  const std::string stem = "truss-test-" + std::to_string(::getpid()) + "-";
  const std::string tail = "-" + CurrentTestName() + "-" + std::string(name);
  // Creating the folder is the claim: the first number no folder of this process
  // holds yet.
  static int counter = 0;
  for (;;) {
    fs::path candidate = base / (stem + std::to_string(++counter) + tail);
    // False means the folder already exists, and the next number is tried. Other errors throw, so
    // they cannot keep the loop running.
    if (fs::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
}

TestFolder::~TestFolder() {
  const std::error_code error = RemoveTree(path_);
  std::error_code ignored;
  if (!error && !fs::exists(path_, ignored)) return;
  const std::string message = "cannot remove the test folder " + path_.string() + ": " +
                              (error ? error.message() : std::string("still there"));
  // A failure can be charged only to a running test; a folder destroyed at process end reports to
  // stderr instead.
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << message;
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

std::error_code RemoveTree(const fs::path& path) {
  std::error_code error;
  if (fs::symlink_status(path, error).type() == fs::file_type::directory) OpenUp(path);
  error.clear();
  fs::remove_all(path, error);
  return error;
}

}  // namespace truss::testing
