/*
 * Maps a ProgramEnd's reason to one fixed line, a singular end reading like an ordinary one; only
 * Fatal adds its message.
 */
#include "console/end_line.h"

namespace truss {

std::string EndLine(const ProgramEnd& end) {
  switch (end.reason) {
    case ProgramEnd::Reason::Ended:
    case ProgramEnd::Reason::Singular:
      return "end: program ended";
    case ProgramEnd::Reason::Fatal:
      return "end: fatal: " + end.message;
    case ProgramEnd::Reason::KeysUsedUp:
      return "end: keys used up";
  }
  return "end: program ended";
}

}  // namespace truss
