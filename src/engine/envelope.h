// The envelopes of a model's results: each bar's largest tension and
// compression and each node's largest displacement and reactions, over the
// combinations when there are any, else over the cases, with the result that
// governs each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/outcome.h"

namespace truss {

// The envelopes made as the results come, one by one, in the order of the
// outcome's results: what the envelope keeps is its own, not the results.
class EnvelopeMaker {
 public:
  explicit EnvelopeMaker(bool overCombinations) : overCombinations_(overCombinations) {}
  // Takes `r` in when it is of the kind the envelope is over.
  void Add(const NamedResult& r);
  // The envelope so far.
  Envelope Made() const;

 private:
  struct Governing {
    double value = 0;
    int by = -1;  // in names_, -1 for none
  };
  bool overCombinations_;
  std::vector<std::string> names_;
  std::vector<Governing> tension_, compression_, displacement_, rx_, ry_;
};

// `results`: the cases (the first `caseCount`), then the combinations.
Envelope EnvelopeOf(const std::vector<NamedResult>& results, std::size_t caseCount);

}  // namespace truss
