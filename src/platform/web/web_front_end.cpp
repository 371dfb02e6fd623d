#include "platform/web/web_front_end.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <utility>

#include "console/browser_keys.h"

namespace truss {

namespace {

// A poll that finds no key gives the browser this long before it returns, as
// the window's poll waits, so that a stage polling in a loop keeps the processor
// idle.
constexpr int kPollWaitMs = 10;
// A wait for a key is woken by the key itself; the timeout only bounds a wake
// that went astray.
constexpr int kIdleWaitMs = 1000;

// The page's side, in JavaScript (which clang-format would take for C++).
// clang-format off

// Gives the browser its turn for up to `ms` milliseconds; a key that arrives
// meanwhile ends the wait at once (the page's trussWake).
EM_ASYNC_JS(void, truss_wait_for_key, (int ms), {
  await new Promise(function(resolve) {
    var timer = setTimeout(wake, ms);
    function wake() {
      clearTimeout(timer);
      Module.trussWake = null;
      resolve();
    }
    Module.trussWake = wake;
  });
});

// Gives the browser one turn: its events, and a picture when one is due.  A
// message to itself rather than a timer, which the browser would hold back
// for some milliseconds each time.
EM_ASYNC_JS(void, truss_yield, (), {
  await new Promise(function(resolve) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
});

// Whether the page gives the key to the program (not while one of its own
// controls has the keyboard).
EM_JS(int, truss_keys_for_program, (), {
  return Module.trussPage.keysForProgram() ? 1 : 0;
});

// Ends a wait for a key.
EM_JS(void, truss_key_arrived, (), {
  if (Module.trussWake) Module.trussWake();
});

// The key counts on the page, for a test that types and waits for the answer:
// keys queued, keys taken, and whether the program waits with none left.
EM_JS(void, truss_report_keys, (double queued, double taken, int waiting), {
  var keys = Module.trussPage.keys;
  keys.queued = queued;
  keys.taken = taken;
  keys.waiting = waiting !== 0;
});

// Puts the picture's RGBA bytes onto the page's canvas.
EM_JS(void, truss_show_picture, (const std::uint8_t* rgba, int width, int height), {
  Module.trussPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// Hands the files written since the last call to the browser's storage.
EM_JS(void, truss_store_files, (), {
  Module.trussStorage.storeIfChanged();
});

// clang-format on

}  // namespace

WebFrontEnd::WebFrontEnd()
    : keys_(BuildKeyTable()), rgba_(std::size_t{Screen::kWidth} * Screen::kHeight * 4, 255) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, &OnKeyDown);
}

WebFrontEnd::~WebFrontEnd() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
}

int WebFrontEnd::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto& frontEnd = *static_cast<WebFrontEnd*>(self);
  if (truss_keys_for_program() == 0) return EM_FALSE;
  const BrowserModifiers modifiers{event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0};
  std::string key = BrowserKeyString(event->key, modifiers, frontEnd.keys_);
  if (key.empty()) return EM_FALSE;  // the browser keeps it (Tab, Ctrl+R, ...)
  frontEnd.pending_.push_back(std::move(key));
  ++frontEnd.queued_;
  truss_report_keys(frontEnd.queued_, frontEnd.taken_, 0);
  truss_key_arrived();
  // Taken: F5 does not reload the page, Ctrl+S saves no page, Enter clicks no button.
  return EM_TRUE;
}

std::string WebFrontEnd::TakeKey() {
  std::string key = std::move(pending_.front());
  pending_.pop_front();
  ++taken_;
  filesToStore_ = true;
  truss_report_keys(queued_, taken_, 0);
  return key;
}

void WebFrontEnd::WaitForKey(int ms) {
  // Files are written only in answer to keys: once the keys so far are
  // handled, what they wrote is stored.
  if (filesToStore_) {
    filesToStore_ = false;
    truss_store_files();
  }
  truss_report_keys(queued_, taken_, 1);
  truss_wait_for_key(ms);
}

std::string WebFrontEnd::PollKey() {
  if (pending_.empty()) WaitForKey(kPollWaitMs);
  return pending_.empty() ? std::string() : TakeKey();
}

std::string WebFrontEnd::WaitKey() {
  while (pending_.empty()) WaitForKey(kIdleWaitMs);
  return TakeKey();
}

void WebFrontEnd::KeepAlive() {
  // A turn for the browser: it draws, and keys typed meanwhile wait in pending_.
  truss_yield();
}

void WebFrontEnd::Show(const Screen& screen) {
  for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
    const Rgb& c = kPalette[screen.pixels[i] & 15];
    rgba_[4 * i] = c.r;
    rgba_[4 * i + 1] = c.g;
    rgba_[4 * i + 2] = c.b;
  }
  truss_show_picture(rgba_.data(), Screen::kWidth, Screen::kHeight);
}

}  // namespace truss
