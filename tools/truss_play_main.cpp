// truss-play: the whole program with its keyboard fed from key tokens and its
// final screen written to files, for tests, bug reports and screenshots.
#include <sys/stat.h>
#include <csignal>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"
#include "console/console.h"
#include "console/end_line.h"
#include "console/key_table.h"
#include "console/screen_dump.h"
#include "console/script_front_end.h"
#include "model/whole_file.h"
#include "program/program.h"

namespace {

constexpr int kUsageError = 2;

// Where the options end and the key tokens begin.  Every option is long
// ("--name"), so a token such as "-1000" or "-x" is a key typed, not an option;
// "--" may mark the start of the keys explicitly.  Everything from the first key
// token on is keys.
std::size_t FirstKeyArgument(const CLI::App& app, const std::vector<std::string>& args) {
  std::size_t i = 1;
  while (i < args.size()) {
    const std::string& arg = args[i];
    if (arg == "--") return i;
    if (arg.rfind("--", 0) != 0) return i;
    ++i;
    // An option given its value in the next argument takes that one too; an
    // unknown option is left for the parser to refuse.
    if (arg.find('=') == std::string::npos) {
      const CLI::Option* option = app.get_option_no_throw(arg);
      if (option != nullptr && option->get_type_size_max() > 0 && i < args.size()) ++i;
    }
  }
  return i;
}

// The whole text of a keys file, read as the program reads its structure files
// (a device, a pipe or a folder is refused without waiting, and so is a file
// too large to hold); nothing, and in `why` the reason, when it cannot be read.
std::optional<std::string> ReadKeysFile(const std::string& path, std::string& why) {
  try {
    return truss::ReadWholeFile(path);
  } catch (const truss::Fault& fault) {
    // The program's message is terse ("Bad file name" for a device as for a
    // name too long); the file's status tells the commonest reasons plainly.
    struct stat info {};
    const bool known = ::stat(path.c_str(), &info) == 0;
    if (known && !S_ISREG(info.st_mode)) {
      why = "not a regular file";
    } else if (known &&
               static_cast<unsigned long long>(info.st_size) > truss::kLargestReadableFile) {
      why = "larger than " + std::to_string(truss::kLargestReadableFile >> 20) + " MiB";
    } else {
      why = fault.what();
    }
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  truss::WaitPassively(argv);  // the solves' threads sleep while they wait
  // A pipe or FIFO whose reader has gone is a failed write with its message,
  // not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"Runs the truss program with its keyboard fed from key tokens."};
  app.set_help_flag("--help", "Print this help and exit");
  std::string dir = ".";
  std::optional<std::string> keysFile, textFile, coloursFile, pngFile;
  app.add_option("--dir", dir, "Folder the program runs in (its structure files)")
      ->type_name("DIR");
  app.add_option("--keys-file", keysFile, "Key tokens, after those of the arguments ('#' comments)")
      ->type_name("FILE");
  app.add_option("--text", textFile, "Write the text grid: 30 lines of 80 characters")
      ->type_name("FILE");
  app.add_option("--colours", coloursFile,
                 "Write the colour of each text cell (hex, '.' unwritten)")
      ->type_name("FILE");
  app.add_option("--png", pngFile, "Write the 640 x 480 screen as a PNG")->type_name("FILE");
  app.footer(
      "Then KEY ...: Esc Enter Backspace Space F1..F12 Up Down Left Right Ctrl+S Ctrl+X Ctrl+Y;\n"
      "any other token types its characters one by one (\"-1000\" is five keys).\n"
      "Options come before the first key token.");

  const std::vector<std::string> args(argv, argv + argc);
  std::size_t firstKey = FirstKeyArgument(app, args);
  std::vector<std::string> tokens(args.begin() + firstKey, args.end());
  if (!tokens.empty() && tokens.front() == "--") tokens.erase(tokens.begin());
  try {
    app.parse(static_cast<int>(firstKey), argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kUsageError;
  }

  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) {
    std::cerr << "truss-play: --dir " << dir << ": not a folder\n";
    return kUsageError;
  }
  if (keysFile) {
    std::string why;
    const std::optional<std::string> text = ReadKeysFile(*keysFile, why);
    if (!text) {
      std::cerr << "truss-play: cannot read the keys file " << *keysFile << ": " << why << "\n";
      return kUsageError;
    }
    for (std::string& token : truss::TokensFromText(*text)) tokens.push_back(std::move(token));
  }

  truss::ScriptFrontEnd frontEnd(truss::KeyStringsFromTokens(tokens, truss::BuildKeyTable()));
  truss::Console console(frontEnd, dir);
  const truss::ProgramEnd end = truss::RunProgram(console);
  const truss::Screen& screen = console.GetScreen();

  // The end line is printed even when a dump cannot be written: the run itself
  // is over and the caller should learn how it ended.
  int status = 0;
  auto dump = [&](const std::optional<std::string>& path, auto&& contents) {
    if (!path) return;
    try {
      truss::WriteFileSafely(*path, contents());
    } catch (const truss::WriteFault& failure) {
      std::cerr << "truss-play: cannot write " << *path << ": " << failure.Reason() << "\n";
      status = 1;
    } catch (const truss::DumpError& failure) {
      std::cerr << "truss-play: " << failure.what() << "\n";
      status = 1;
    }
  };
  dump(textFile, [&] { return truss::TextDump(screen); });
  dump(coloursFile, [&] { return truss::ColourDump(screen); });
  dump(pngFile, [&] { return truss::PngBytes(screen); });
  std::cout << truss::EndLine(end) << std::endl;
  return status;
}
