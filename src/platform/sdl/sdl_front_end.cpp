#include "platform/sdl/sdl_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "base/fault.h"
#include "console/key_table.h"

namespace truss {

namespace {

// Room left around the window within the display's usable area for the window
// manager's title bar and borders.
constexpr int kDecorationWidth = 32;
constexpr int kDecorationHeight = 64;

// A poll that finds no key waits this long for one, so that a stage polling in a
// loop keeps the processor idle.
constexpr int kPollWaitMs = 10;

// The largest whole-number scale at which the picture and the window's frame fit
// the display's usable area; at least 1.
int WindowScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int byWidth = (usable.w - kDecorationWidth) / Screen::kWidth;
  const int byHeight = (usable.h - kDecorationHeight) / Screen::kHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

// Whether an SDL video driver draws nowhere a person can see.
bool ShowsNothing(const char* driver) {
  for (const char* unseen : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driver, unseen) == 0) return true;
  }
  return false;
}

// Whether SDL_VIDEODRIVER (one driver name or a comma-separated list) names the
// driver.
bool AskedFor(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  const std::string_view names(asked);
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    const std::string name(names.substr(start, comma - start));
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}

// The key string of a key-down event for the keys that give no text; empty for
// the others (printable keys arrive as text events).
std::string KeyDownString(const SDL_KeyboardEvent& key, const KeyTable& keys) {
  const SDL_Keycode code = key.keysym.sym;
  if ((key.keysym.mod & KMOD_CTRL) != 0) {
    // The key code follows the keyboard layout, so Ctrl+S is the key marked S.
    switch (code) {
      case SDLK_s:
        return keys.ctrlS;
      case SDLK_x:
        return keys.ctrlX;
      case SDLK_y:
        return keys.ctrlY;
      default:
        break;
    }
  }
  switch (code) {
    case SDLK_F1:
      return keys.f1;
    case SDLK_F2:
      return keys.f2;
    case SDLK_F3:
      return keys.f3;
    case SDLK_F4:
      return keys.f4;
    case SDLK_F5:
      return keys.f5;
    case SDLK_F6:
      return keys.f6;
    case SDLK_F7:
      return keys.f7;
    case SDLK_F8:
      return keys.f8;
    case SDLK_F9:
      return keys.f9;
    case SDLK_F10:
      return keys.f10;
    case SDLK_F11:
      return keys.f11;
    case SDLK_F12:
      return keys.f12;
    case SDLK_UP:
      return keys.up;
    case SDLK_DOWN:
      return keys.down;
    case SDLK_LEFT:
      return keys.left;
    case SDLK_RIGHT:
      return keys.right;
    case SDLK_ESCAPE:
      return keys.esc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return keys.enter;
    case SDLK_BACKSPACE:
      return keys.backspace;
    default:
      return {};
  }
}

}  // namespace

SdlFrontEnd::SdlFrontEnd()
    : keys_(BuildKeyTable()), argb_(Screen::kWidth * Screen::kHeight, 0xFF000000u) {
  // A keyboard program left idle should not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Whole-number scaling of single pixels: no smoothing.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // SIGINT and SIGTERM become a request to quit, which every wait for a key and
  // every KeepAlive of a long computation answers by ending the program.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  started_ = true;
  // Without a display SDL starts a driver that draws into memory only: the
  // program would run unseen.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && ShowsNothing(driver) && !AskedFor(driver)) {
    Release();
    throw std::runtime_error(
        std::string("cannot open a window: no display (SDL found only its \"") + driver +
        "\" video driver, which shows nothing)");
  }
  const int scale = WindowScale();
  window_ = SDL_CreateWindow("truss", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             Screen::kWidth * scale, Screen::kHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 Screen::kWidth, Screen::kHeight);
  }
  if (texture_ == nullptr ||
      SDL_RenderSetLogicalSize(renderer_, Screen::kWidth, Screen::kHeight) != 0 ||
      SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0) {
    const std::string message = std::string("cannot open a window: ") + SDL_GetError();
    Release();
    throw std::runtime_error(message);
  }
  SDL_SetWindowMinimumSize(window_, Screen::kWidth, Screen::kHeight);
  SDL_StartTextInput();
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), Screen::kWidth * sizeof(std::uint32_t));
  Present();
}

SdlFrontEnd::~SdlFrontEnd() {
  Release();
}

void SdlFrontEnd::Release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (started_) SDL_Quit();
  started_ = false;
}

void SdlFrontEnd::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramEnd{ProgramEnd::Reason::Ended, {}};
    case SDL_KEYDOWN:
      // The modifiers as they were when this key went down: the text event it
      // brings follows it, perhaps handled only after Ctrl has been pressed for
      // the next key.
      ctrlAtKeyDown_ = (event.key.keysym.mod & KMOD_CTRL) != 0;
      if (std::string key = KeyDownString(event.key, keys_); !key.empty()) pending_.push_back(key);
      break;
    case SDL_TEXTINPUT:
      // Ctrl with a letter is a command, taken from the key-down event.
      if (ctrlAtKeyDown_) break;
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        if (*c >= 32 && *c <= 126) pending_.emplace_back(1, *c);
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      break;
    default:
      break;
  }
}

std::string SdlFrontEnd::TakeKey() {
  std::string key = std::move(pending_.front());
  pending_.pop_front();
  return key;
}

std::string SdlFrontEnd::PollKey() {
  if (!pending_.empty()) return TakeKey();
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, kPollWaitMs) == 0) return {};
  Handle(event);
  // Whatever else arrived with it is handled now, without waiting again.
  while (pending_.empty() && SDL_PollEvent(&event) != 0) Handle(event);
  return pending_.empty() ? std::string() : TakeKey();
}

std::string SdlFrontEnd::WaitKey() {
  SDL_Event event;
  while (pending_.empty()) {
    if (SDL_WaitEvent(&event) == 0) {
      // The event queue failed: nothing can arrive any more.
      throw ProgramEnd{ProgramEnd::Reason::Ended, {}};
    }
    Handle(event);
  }
  return TakeKey();
}

void SdlFrontEnd::KeepAlive() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
}

void SdlFrontEnd::ForgetTypedKeys() {
  KeepAlive();
  pending_.clear();
}

void SdlFrontEnd::Show(const Screen& screen) {
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    const Rgb& c = kPalette[screen.pixels[i] & 15];
    argb_[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), Screen::kWidth * sizeof(std::uint32_t));
  Present();
}

void SdlFrontEnd::Present() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace truss
