// A model solved in double precision: every load case with one factorization
// of the stiffness, every combination as the factored sum of its cases, and the
// envelopes.  Results are in N, m and Pa, forces positive in tension.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "truss/model.h"

namespace truss {

struct NodeResult {
  int number = 0;    // the program's numbering: bar ends in order of first appearance
  std::string name;  // the model's (a structure file's nodes: their numbers)
  double x = 0, y = 0;
  bool fixedX = false, fixedY = false;
  double loadX = 0, loadY = 0;  // the loads of the case or combination
  double ux = 0, uy = 0;        // displacements
  double rx = 0, ry = 0;        // support reactions, 0 in a free direction
};

struct BarResult {
  int number = 0;        // in the order the bars were added, from 1
  std::string name;      // or empty
  int from = 0, to = 0;  // node numbers
  double E = 0, A = 0, length = 0;
  double force = 0;       // tension positive
  double stress = 0;      // force / A
  double u1 = 0, u2 = 0;  // axial displacements of the bar's left and right ends
};

class Results;

// How a solve runs.
struct SolveSettings {
  // The threads of its parallel loops: 0 for the cores the machine leaves idle
  // (those the process may run on, less the machine's load), else this many.
  // The results are the same to the bit on any count.
  int threads = 0;
};

// One case's or combination's results; it keeps the results it belongs to.
class CaseResults {
 public:
  const std::string& Name() const;
  bool IsCombination() const;
  int NodeCount() const;
  int BarCount() const;
  // A node by its name, a bar by its number (1..) or its name; Error when
  // there is none.
  NodeResult Node(const std::string& name) const;
  NodeResult NodeNumber(int number) const;
  BarResult Bar(int number) const;
  BarResult Bar(const std::string& name) const;
  // ||K u - f|| / ||f|| of the solution.
  double Residual() const;

 private:
  friend class Results;
  CaseResults(std::shared_ptr<const void> results, std::size_t index)
      : results_(std::move(results)), index_(index) {}
  std::shared_ptr<const void> results_;  // the Results' own
  std::size_t index_;
};

class Results {
 public:
  // The names of the cases, then of the combinations, in the model's order.
  std::vector<std::string> Names() const;
  // A case or combination by its name; Error when there is none.
  CaseResults Case(const std::string& name) const;
  // What a picture shows: the first combination, else the first case.
  CaseResults Shown() const;
  // The warnings a user most likely did not mean (a load on a fixed direction,
  // a bar listed twice, ...), each a sentence.
  std::vector<std::string> Warnings() const;

  struct Impl;

 private:
  friend class CaseResults;
  friend Results Solve(const Model& model, const SolveSettings& settings);
  friend const Impl& ResultsImpl(const Results& results);
  Results() = default;  // made by Solve alone
  std::shared_ptr<const Impl> impl_;
};

// ModelError for a model that is not whole (a bar to a node not added, a
// missing E or A), MechanismError for one that can move, Error for the rest
// ("Overflow" with a second line naming where, as truss-solve's; a singular
// system of bars of negative modulus).
Results Solve(const Model& model, const SolveSettings& settings = {});

}  // namespace truss
