// The one check that a solve gives no number that is not finite: the actions a
// case or combination makes (the loads summed at each node, with the bars' self
// weight and the factors; the settlements; the bars' free strains), every result
// of its report and the envelopes.  A number beyond double precision, or one
// made of such (not a number), is the program's "Overflow", with the place it
// was met.  Nothing here writes or names anything; the writers tell the place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "engine/load_cases.h"
#include "engine/outcome.h"

namespace truss {

// The fault "Overflow" with where it was met.
class OverflowFault : public Fault {
 public:
  explicit OverflowFault(OverflowPlace place) : Fault("Overflow"), place_(std::move(place)) {}
  const OverflowPlace& Place() const { return place_; }

 private:
  OverflowPlace place_;
};

// OverflowFault at the first number of `actions` that is not finite: nodes in
// order with their loads, then their settlements, x before y; then the bars'
// free strains.
void CheckFinite(const CaseActions& actions, const OverflowPlace& of);

// OverflowFault at the first number of `report` that is not finite, nodes in
// order, then bars, then the residual.  A single-precision report's results are
// written as floats, so they must be finite as floats.
void CheckFinite(const SolveReport& report, const OverflowPlace& of);

// OverflowFault at the first number of the envelopes that is not finite (the
// largest displacement of a node, the length of its two finite components, can
// be beyond double precision).
void CheckFinite(const Envelope& envelope);

}  // namespace truss
