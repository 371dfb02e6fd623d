// truss: the interactive program in a real window.  Reads no command line,
// environment or settings; structure files are in the current directory.
#include <exception>
#include <iostream>

#include "shell/console.h"
#include "shell/program.h"
#include "shell/sdl_front_end.h"

int main() {
  try {
    truss::SdlFrontEnd frontEnd;
    truss::Console console(frontEnd, ".");
    // However the program ended (F12, the window closed, a fatal stop after its
    // key), the window is closed and the run was a normal one.
    truss::RunProgram(console);
  } catch (const std::exception& failure) {
    std::cerr << "truss: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
