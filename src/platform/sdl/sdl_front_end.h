// The real window: the 640 x 480 picture in a resizable window, scaled by whole
// numbers and letterboxed, and the keyboard turned into the program's key
// strings.  The only module that sees SDL; this header names SDL's types only
// by declaration, so its users need no SDL header.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/front_end.h"
#include "console/key_table.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace truss {

class SdlFrontEnd : public FrontEnd {
 public:
  // Opens the window; throws std::runtime_error("cannot open a window: REASON")
  // when it cannot, and when no display answers: SDL then falls back to a video
  // driver that shows nothing ("offscreen", "dummy", "evdev"), which is refused unless
  // SDL_VIDEODRIVER asks for it by name.
  SdlFrontEnd();
  ~SdlFrontEnd() override;
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

  // Closing the window ends the program at once, as F12 does: both throw
  // ProgramEnd{Ended} when the window is closed.
  std::string PollKey() override;
  std::string WaitKey() override;
  void Show(const Screen& screen) override;
  // Answers the window without waiting: keys are kept for later, a resized or
  // uncovered window is painted again.  Throws ProgramEnd{Ended} when the
  // window is closed or the program gets SIGINT or SIGTERM (SDL turns both into
  // a request to quit).
  void KeepAlive() override;

  // Forgets the keys typed so far (handling the events that wait, so that a
  // closed window still throws ProgramEnd{Ended}): the next WaitKey takes a key
  // pressed from now on.
  void ForgetTypedKeys();

 private:
  // Queues the key strings an event carries (none for most events).
  void Handle(const SDL_Event& event);
  void Present();
  // Gives back the window and SDL itself; safe to call twice.
  void Release();
  std::string TakeKey();

  KeyTable keys_;
  bool started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Key strings received but not yet taken (a text event may carry several).
  std::deque<std::string> pending_;
  // Whether Ctrl was held when the last key went down: its text is then no text.
  bool ctrlAtKeyDown_ = false;
  std::vector<std::uint32_t> argb_;
};

}  // namespace truss
