// A front end for tests that drive the Console directly: keys from a list, and
// asking for one more ends the run as a used-up script does.  With an empty list
// it serves code that must not read keys at all.
#pragma once

#include <deque>
#include <string>

#include "base/fault.h"
#include "console/front_end.h"

namespace truss::testing {

class KeyList : public FrontEnd {
 public:
  std::deque<std::string> keys;
  int shown = 0;  // how often the picture was shown
  std::string PollKey() override { return Next(); }
  std::string WaitKey() override { return Next(); }
  void Show(const Screen&) override { ++shown; }

 private:
  std::string Next() {
    if (keys.empty()) throw ProgramEnd{ProgramEnd::Reason::KeysUsedUp, {}};
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
};

}  // namespace truss::testing
