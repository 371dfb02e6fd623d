// What the screen model needs from a real or scripted display and keyboard: the
// next key string, and showing a finished framebuffer.  Implemented by the SDL
// window (the only code that sees SDL), by the browser's page (the only code
// that sees emscripten) and by the script front end.
#pragma once

#include <string>

#include "console/screen.h"

namespace truss {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The next key string without waiting for one (an idle window may wait a few
  // milliseconds so that polling uses almost no CPU), or the empty text.  A key
  // string is one character, or the character 0 and a key code (see KeyTable).
  // A scripted front end whose keys are used up throws ProgramEnd{KeysUsedUp}.
  virtual std::string PollKey() = 0;

  // Waits for the next key string; the same rules otherwise.
  virtual std::string WaitKey() = 0;

  // Shows the finished picture.  Called before the program reads a key, and only
  // when the picture changed since it was last shown.
  virtual void Show(const Screen& screen) = 0;

  // Called during a long computation, when no key is asked for: handles what the
  // display needs (a repaint after a resize) and keeps arriving keys for later.
  // Throws ProgramEnd{Ended} when the window is closed or the program is told to
  // stop (SIGINT, SIGTERM).
  virtual void KeepAlive() {}
};

}  // namespace truss
