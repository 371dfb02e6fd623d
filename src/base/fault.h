// How the program stops: a fault with one of the program's own messages, and the
// unwinding of program end to the entry point.  Depends on nothing.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace truss {

// A fault that ends the program through the fatal stop, carrying the message the
// user sees: "File not found", "Input past end of file", "Division by zero",
// "Overflow", "Out of memory", ...  Raised by any stage or by the engine;
// the program's entry turns it into the fatal stop, truss-solve into exit status 1.
class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& message) : std::runtime_error(message) {}
};

// Program end, unwinding to the entry point.  Never caught inside a stage.
struct ProgramEnd {
  enum class Reason {
    Ended,       // F12 or the window closed: the program ended as asked
    Singular,    // the equations could not be solved; the screen says so
    Fatal,       // after the fatal stop's message and key
    KeysUsedUp,  // a scripted run asked for a key and none was left
  };
  Reason reason = Reason::Ended;
  std::string message;  // what ended it, for Reason::Singular and Reason::Fatal
};

// Called now and then by a long computation (between pivots of an elimination)
// so that the program stays answerable: it may throw ProgramEnd to stop the
// computation when the window is closed or the program is told to stop.  An
// empty heartbeat is never called.
using Heartbeat = std::function<void()>;

}  // namespace truss
