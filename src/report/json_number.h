// A number of truss-solve's JSON: the shortest digits that read back to the
// double, written in the JSON library's forms: d.ddde+XX below 1E-4 and from
// 1E+15 on, else positional with at least one decimal (100.0, 0.0001); a zero
// with its sign; null for what is not finite.
#pragma once

#include <string>

namespace truss {

void AppendJsonNumber(std::string& out, double value);

}  // namespace truss
