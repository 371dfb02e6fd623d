// The browser's front end: the 640 x 480 picture on the page's canvas and the
// page's keyboard turned into the program's key strings.  The only module that
// sees emscripten.  A wait for a key gives the browser its turn (the program's
// stack is set aside by Asyncify meanwhile), so the page never freezes; so does
// KeepAlive during a long computation.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/front_end.h"
#include "console/key_table.h"

struct EmscriptenKeyboardEvent;

namespace truss {

class WebFrontEnd : public FrontEnd {
 public:
  // Starts taking the page's keys.
  WebFrontEnd();
  ~WebFrontEnd() override;
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  std::string PollKey() override;
  // When they find no key, both first hand the files written since the last
  // key to the browser's storage.
  std::string WaitKey() override;
  void Show(const Screen& screen) override;
  void KeepAlive() override;

 private:
  static int OnKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* self);
  std::string TakeKey();
  // Gives the browser its turn until a key arrives or `ms` milliseconds pass.
  void WaitForKey(int ms);

  KeyTable keys_;
  std::deque<std::string> pending_;
  std::vector<std::uint8_t> rgba_;
  // Keys received and keys handed to the program, since the start.
  double queued_ = 0;
  double taken_ = 0;
  // Whether a key was taken since the files were last stored (the first start
  // has given the examples).
  bool filesToStore_ = true;
};

}  // namespace truss
