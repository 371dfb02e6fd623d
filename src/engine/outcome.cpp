/*
 * Answers questions about an outcome without changing it: results are found by scanning in order,
 * names by number.
 */
#include "engine/outcome.h"

#include <cstddef>

namespace truss {

const NamedResult* Outcome::Find(const std::string& name) const {
  for (const NamedResult& r : results) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

const NamedResult& Outcome::Shown() const {
  for (const NamedResult& r : results) {
    if (r.combination) return r;
  }
  // Needs a result kept in `results`; a handedOver count alone is not enough, as front() of an
  // empty vector is undefined.
  return results.front();
}

std::string Outcome::NodeName(int node) const {
  return nodeNames.empty() ? std::to_string(node) : nodeNames[static_cast<std::size_t>(node)];
}

bool Outcome::AnyBarNamed() const {
  for (const std::string& name : barNames) {
    if (!name.empty()) return true;
  }
  return false;
}

std::string Outcome::BarName(int bar) const {
  return barNames.empty() ? std::string() : barNames[static_cast<std::size_t>(bar)];
}

}  // namespace truss
