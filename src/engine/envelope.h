// The envelopes of a model's results: each bar's largest tension and
// compression and each node's largest displacement and reactions, over the
// combinations when there are any, else over the cases, with the result that
// governs each.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/outcome.h"

namespace truss {

// `results`: the cases (the first `caseCount`), then the combinations.
Envelope EnvelopeOf(const std::vector<NamedResult>& results, std::size_t caseCount);

}  // namespace truss
