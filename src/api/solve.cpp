/*
 * Runs a model through the solver and answers questions about the outcome. Solve turns the model
 * into a StructureModel, solves it, and either throws what the failure calls for or fills the name
 * maps and hands the finished Impl to a Results. Each CaseResults shares that Impl and adds an
 * index into outcome.results, so it stays usable after the Results is gone. Lookups by name go
 * through the maps to a number, and the lookup by number copies the figures out.
 */
#include "truss/solve.h"

#include "api/model_impl.h"
#include "api/results_impl.h"
#include "engine/model_solve.h"
#include "model/model_json.h"
#include "model/structure_file.h"
#include "report/solve_report.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// A model still tied to its structure file is read from structureFile again; any other is printed
// as JSON text and parsed, so that a model built by calls passes the same reader as one from text.
// The reader's ModelFault leaves as the public ModelError, with its place and reason kept apart.
StructureModel ModelToSolve(const Model::Impl& model) {
  try {
    if (model.structureFile) {
      Structure structure = ReadStructure(*model.structureFile);
      return ModelOfStructure(std::move(structure));
    }
    return ReadStructureModel(DocumentText(model.document));
  } catch (const ModelFault& fault) {
    throw ModelError(fault.Where(), fault.Why());
  }
}

}  // namespace

const Results::Impl& ResultsImpl(const Results& results) {
  return *results.impl_;
}

Results Solve(const Model& model, const SolveSettings& settings) {
  auto impl = std::make_shared<Results::Impl>();
  SolveOptions options;
  options.threads = settings.threads;
  impl->outcome = SolveModel(ModelToSolve(ModelImpl(model)), Precision::Double, options);
  const Outcome& outcome = impl->outcome;
  if (!outcome.Solved()) {
    const SolveFailure& failure = outcome.failure;
    if (outcome.modelError) throw ModelError("", failure.message);
    // The message with the line naming a mechanism's node or an overflow's place.
    std::string message = FailureLines(outcome);
    if (!message.empty() && message.back() == '\n') message.pop_back();
    // Node 0 means that the failure names no node; any other number is reported as a mechanism.
    if (failure.node != 0) {
      throw MechanismError(message, outcome.NodeName(failure.node), failure.direction);
    }
    throw Error(message);
  }
  // The maps are filled from the first result alone and serve all the others, which holds only
  // while every report numbers nodes and bars alike. Where a name comes twice, emplace keeps the
  // first.
  const SolveReport& first = outcome.results.front().report;
  for (const NodeReport& n : first.nodes)
    impl->nodeByName.emplace(outcome.NodeName(n.node), n.node);
  for (const BarReport& b : first.bars) {
    // Unnamed bars stay out of the map: they are reached by number, and looking up "" finds no
    // bar.
    if (const std::string name = outcome.BarName(b.bar); !name.empty()) {
      impl->barByName.emplace(name, b.bar);
    }
  }
  for (std::size_t k = 0; k < outcome.results.size(); ++k) {
    impl->resultByName.emplace(outcome.results[k].name, k);
  }
  Results results;
  results.impl_ = std::move(impl);
  return results;
}

std::vector<std::string> Results::Names() const {
  std::vector<std::string> names;
  for (const NamedResult& r : impl_->outcome.results) names.push_back(r.name);
  return names;
}

CaseResults Results::Case(const std::string& name) const {
  const auto found = impl_->resultByName.find(name);
  if (found == impl_->resultByName.end()) throw Error("no case or combination \"" + name + "\"");
  return CaseResults(impl_, found->second);
}

CaseResults Results::Shown() const {
  const NamedResult& shown = impl_->outcome.Shown();
  // The index is the distance from the vector's start, so Shown must return an element of results
  // itself, not a copy.
  return CaseResults(impl_, static_cast<std::size_t>(&shown - impl_->outcome.results.data()));
}

std::vector<std::string> Results::Warnings() const {
  std::vector<std::string> warnings;
  for (const Warning& w : impl_->outcome.diagnosis->warnings) warnings.push_back(w.text);
  return warnings;
}

namespace {

// CaseResults holds a pointer to void because it is declared before Results::Impl; the cast is
// right because only Results makes one, from its own impl_.
const Results::Impl& Of(const std::shared_ptr<const void>& results) {
  return *static_cast<const Results::Impl*>(results.get());
}

const NamedResult& ResultOf(const std::shared_ptr<const void>& results, std::size_t index) {
  return Of(results).outcome.results[index];
}

}  // namespace

const std::string& CaseResults::Name() const {
  return ResultOf(results_, index_).name;
}

bool CaseResults::IsCombination() const {
  return ResultOf(results_, index_).combination;
}

int CaseResults::NodeCount() const {
  return static_cast<int>(ResultOf(results_, index_).report.nodes.size());
}

int CaseResults::BarCount() const {
  return static_cast<int>(ResultOf(results_, index_).report.bars.size());
}

double CaseResults::Residual() const {
  return ResultOf(results_, index_).report.residual;
}

NodeResult CaseResults::NodeNumber(int number) const {
  const SolveReport& report = ResultOf(results_, index_).report;
  // Numbers count from 1 and stand for positions: with 5 nodes, 5 reads nodes[4], while 0 and 6
  // throw. The reports must therefore list nodes in number order.
  if (number < 1 || At(number) > report.nodes.size()) {
    throw Error("no node " + std::to_string(number));
  }
  const NodeReport& n = report.nodes[At(number - 1)];
  NodeResult r;
  r.number = n.node;
  r.name = Of(results_).outcome.NodeName(n.node);
  r.x = n.x;
  r.y = n.y;
  r.fixedX = n.freeX == 0;
  r.fixedY = n.freeY == 0;
  r.loadX = n.loadX;
  r.loadY = n.loadY;
  r.ux = n.ux;
  r.uy = n.uy;
  r.rx = n.rx;
  r.ry = n.ry;
  return r;
}

NodeResult CaseResults::Node(const std::string& name) const {
  const auto& byName = Of(results_).nodeByName;
  const auto found = byName.find(name);
  if (found == byName.end()) throw Error("no node \"" + name + "\"");
  return NodeNumber(found->second);
}

BarResult CaseResults::Bar(int number) const {
  const SolveReport& report = ResultOf(results_, index_).report;
  if (number < 1 || At(number) > report.bars.size()) {
    throw Error("no bar " + std::to_string(number));
  }
  const BarReport& b = report.bars[At(number - 1)];
  BarResult r;
  r.number = b.bar;
  r.name = Of(results_).outcome.BarName(b.bar);
  r.from = b.startNode;
  r.to = b.endNode;
  r.E = b.E;
  r.A = b.A;
  r.length = b.length;
  r.force = b.force;
  r.stress = b.stress;
  r.u1 = b.u1;
  r.u2 = b.u2;
  return r;
}

BarResult CaseResults::Bar(const std::string& name) const {
  const auto& byName = Of(results_).barByName;
  const auto found = byName.find(name);
  if (found == byName.end()) throw Error("no bar \"" + name + "\"");
  return Bar(found->second);
}

}  // namespace truss
