/*
 * Turns script text into tokens, tokens into key strings, and hands those out one at a time as a
 * FrontEnd. Tokens must be resolved against a KeyTable before a ScriptFrontEnd is built, since it
 * only replays finished strings. A poll and a wait both use up one key from the same queue.
 */
#include "console/script_front_end.h"

#include <cctype>
#include <map>
#include <utility>

#include "base/fault.h"

namespace truss {

std::vector<std::string> TokensFromText(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  bool inComment = false;
  for (char c : text) {
    if (inComment) {
      if (c == '\n' || c == '\r') inComment = false;
      continue;
    }
    if (c == '#') {
      // A comment ends the token before it as white space would.
      if (!current.empty()) tokens.push_back(std::move(current));
      // A moved-from string has no guaranteed contents, so it is emptied before the next token.
      current.clear();
      inComment = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // Keeps a last token that no white space or comment follows.
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

std::vector<std::string> KeyStringsFromTokens(const std::vector<std::string>& tokens,
                                              const KeyTable& keys) {
  // Points into keys, which outlives this local map; names match by exact case.
  const std::map<std::string_view, const std::string*> named = {
      {"Esc", &keys.esc},      {"Enter", &keys.enter},  {"Backspace", &keys.backspace},
      {"F1", &keys.f1},        {"F2", &keys.f2},        {"F3", &keys.f3},
      {"F4", &keys.f4},        {"F5", &keys.f5},        {"F6", &keys.f6},
      {"F7", &keys.f7},        {"F8", &keys.f8},        {"F9", &keys.f9},
      {"F10", &keys.f10},      {"F11", &keys.f11},      {"F12", &keys.f12},
      {"Up", &keys.up},        {"Down", &keys.down},    {"Left", &keys.left},
      {"Right", &keys.right},  {"Ctrl+S", &keys.ctrlS}, {"Ctrl+X", &keys.ctrlX},
      {"Ctrl+Y", &keys.ctrlY},
  };
  std::vector<std::string> keyStrings;
  for (const std::string& token : tokens) {
    if (token == "Space") {
      keyStrings.emplace_back(" ");
    } else if (auto found = named.find(token); found != named.end()) {
      keyStrings.push_back(*found->second);
    } else {
      // So "Ab1" gives three key strings, and "enter" types five letters rather than the Enter
      // key.
      for (char c : token) keyStrings.emplace_back(1, c);
    }
  }
  return keyStrings;
}

ScriptFrontEnd::ScriptFrontEnd(std::vector<std::string> keyStrings)
    : keys_(std::move(keyStrings)) {}

std::string ScriptFrontEnd::PollKey() {
  // Throws before next_ moves, so a later request throws again.
  if (next_ == keys_.size()) throw ProgramEnd{ProgramEnd::Reason::KeysUsedUp, {}};
  return keys_[next_++];
}

std::string ScriptFrontEnd::WaitKey() {
  return PollKey();
}

}  // namespace truss
