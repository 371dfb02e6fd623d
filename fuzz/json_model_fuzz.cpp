// A JSON structure model through the model reader and, when it reads, through
// what truss-solve does with it: the one solve (in double precision, and in
// single precision too for a model of nodal loads only), the report's JSON
// document, which must be JSON whose every number is finite, and the model of
// its structure as --format model writes it, which must read back to the very
// floats of the bars.  The reader's refusals and the program's own faults are
// expected outcomes; only a crash, a sanitizer report or a failed check counts.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/fault.h"
#include "engine/model_solve.h"
#include "model/model_json.h"
#include "report/json_report.h"

namespace {

using namespace truss;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every number of the document finite, however deep it stands.
void CheckFinite(const nlohmann::json& value) {
  if (value.is_number_float()) Check(std::isfinite(value.get<double>()));
  if (value.is_structured()) {
    for (const nlohmann::json& inner : value) CheckFinite(inner);
  }
}

std::vector<std::uint32_t> Bits(const std::vector<float>& values, int n) {
  std::vector<std::uint32_t> bits;
  for (int i = 1; i <= n; ++i) bits.push_back(std::bit_cast<std::uint32_t>(values[i]));
  return bits;
}

void CheckSameBars(const BarTable& a, const BarTable& b) {
  Check(a.n == b.n);
  for (auto column :
       {&BarTable::x1, &BarTable::y1, &BarTable::x2, &BarTable::y2, &BarTable::E, &BarTable::A}) {
    Check(Bits(a.*column, a.n) == Bits(b.*column, b.n));
  }
}

void CheckDocument(const Outcome& outcome) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(JsonText(outcome));
  } catch (const nlohmann::json::exception&) {
    std::abort();
  }
  CheckFinite(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  StructureModel model;
  try {
    model = ReadStructureModel(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const ModelFault&) {
    return 0;
  } catch (const Fault&) {
    return 0;
  }
  // Small enough that a run stays fast: the single-precision solve is dense.
  if (model.structure.bars.n > 200 || model.cases.size() + model.combinations.size() > 40) {
    return 0;
  }

  CheckDocument(SolveModel(model, Precision::Double));
  if (NodalLoadsOnly(model)) CheckDocument(SolveModel(model, Precision::Single));

  // The model of its structure, nodes named by their numbers and the first
  // case's nodal loads as its one case.
  StructureModel back;
  try {
    back = ReadStructureModel(StructureModelText(model.structure, model.nodes));
  } catch (const Fault&) {
    std::abort();
  } catch (const ModelFault&) {
    std::abort();
  }
  CheckSameBars(model.structure.bars, back.structure.bars);
  Check(back.nodes.nodeCount == model.nodes.nodeCount);
  Check(back.nodes.loadX == model.nodes.loadX && back.nodes.loadY == model.nodes.loadY);
  return 0;
}
