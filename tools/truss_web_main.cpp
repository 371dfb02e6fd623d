// truss in the browser: the interactive program on the page's canvas, its
// structure files in the browser's own storage (the folder /truss, kept in
// IndexedDB across visits; the page's script mounts it and reads it back before
// the program starts).  The first start puts the example structures there.
// When the program ends (F12, a singular system, a fatal stop) the page says so
// and offers to start again.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/fault.h"
#include "console/console.h"
#include "platform/web/web_front_end.h"
#include "program/program.h"

namespace {

constexpr const char* kFolder = "/truss";
constexpr const char* kExamples = "/examples";
// Left in the folder by the first start, so that an example the user has
// overwritten stays as the user left it.
constexpr const char* kStartedMark = ".examples-given";

// The examples that the folder lacks, on the first start only.
void GiveExamples() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder(kFolder);
  fs::create_directories(folder, error);
  if (fs::exists(folder / kStartedMark, error)) return;
  for (const fs::directory_entry& example : fs::directory_iterator(kExamples, error)) {
    const fs::path target = folder / example.path().filename();
    if (!fs::exists(target, error)) fs::copy_file(example.path(), target, error);
  }
  std::FILE* mark = std::fopen((folder / kStartedMark).c_str(), "w");
  if (mark != nullptr) std::fclose(mark);
}

// Tells the page how the run ended: the message of a failure, or none.
// clang-format off
EM_JS(void, truss_program_ended, (const char* message), {
  Module.trussStorage.storeIfChanged();
  Module.trussPage.ended(message ? UTF8ToString(message) : "");
});
// clang-format on

}  // namespace

int main() {
  GiveExamples();
  std::optional<std::string> failure;
  try {
    truss::WebFrontEnd frontEnd;
    truss::Console console(frontEnd, kFolder);
    const truss::ProgramEnd end = truss::RunProgram(console);
    if (end.reason == truss::ProgramEnd::Reason::Singular ||
        end.reason == truss::ProgramEnd::Reason::Fatal) {
      // The screen that tells why stays on the canvas.
      frontEnd.Show(console.GetScreen());
      failure = end.message;
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  truss_program_ended(failure ? failure->c_str() : nullptr);
  return 0;
}
