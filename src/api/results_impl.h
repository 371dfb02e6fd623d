// The results of the public face inside: the one outcome of the solve, with
// its nodes, bars and results by name.  Internal.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/outcome.h"
#include "truss/solve.h"

namespace truss {

struct Results::Impl {
  Outcome outcome;
  std::unordered_map<std::string, int> nodeByName, barByName;
  std::unordered_map<std::string, std::size_t> resultByName;
};

const Results::Impl& ResultsImpl(const Results& results);

}  // namespace truss
