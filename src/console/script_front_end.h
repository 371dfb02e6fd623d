// The scripted keyboard: key tokens (as truss-play takes them) turned into key
// strings and fed to the program one by one; when they are used up and the
// program asks for another key, the run stops.  Shows nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/front_end.h"
#include "console/key_table.h"

namespace truss {

// Tokens of a keys file: separated by white space, '#' to the end of a line is a
// comment.
std::vector<std::string> TokensFromText(std::string_view text);

// Key strings for tokens: Esc, Enter, Backspace, Space, F1..F12, Up, Down, Left,
// Right, Ctrl+S, Ctrl+X, Ctrl+Y are those keys; any other token types its
// characters one by one.
std::vector<std::string> KeyStringsFromTokens(const std::vector<std::string>& tokens,
                                              const KeyTable& keys);

class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(std::vector<std::string> keyStrings);
  std::string PollKey() override;  // ProgramEnd{KeysUsedUp} when none is left
  std::string WaitKey() override;  // the same
  void Show(const Screen&) override {}
  std::size_t KeysLeft() const { return keys_.size() - next_; }

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
};

}  // namespace truss
