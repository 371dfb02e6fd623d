/*
 * Turns the text of a structure model into named results, one for each case and combination, and
 * writes them or their envelopes as JSON, CSV or text. SolveModelText reads the model and passes
 * it to SolveSingle or SolveDouble, which fill one ModelOutcome; the exceptions it catches become
 * a failure there. The double path solves the cases together and forms combinations from their
 * results without another solve. Results hold the cases first and the combinations after them, and
 * the envelope relies on that order. An outcome without results counts as failed.
 */
#include "report/model_solve.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "base/fault.h"
#include "base/number_text.h"
#include "engine/load_cases.h"
#include "engine/solver.h"
#include "model/item_file.h"
#include "base/json_number.h"
#include "model/model_json.h"
#include "report/table_text.h"

namespace truss {

namespace {

// Changes the type only and shifts nothing: the node and bar tables are used from index 1, while
// the model's cases are counted from 0.
std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The case's actions on the numbered structure: its nodal loads, the self
// weight of the bars (half of rho g A L to each end node), the free strains of
// heated bars and the settlements of supports.
CaseActions ActionsOf(const StructureModel& m, const ModelCase& c) {
  const BarTable& bars = m.structure.bars;
  const NodeTable& nodes = m.nodes;
  CaseActions a(nodes.nodeCount, bars.n);
  for (const ModelLoad& load : c.loads) {
    // Loads add up, so two entries on one node both count.
    a.loadX[At(load.node)] += load.x;
    a.loadY[At(load.node)] += load.y;
  }
  if (c.selfWeight) {
    const WrittenValues& v = m.values;
    for (int i = 1; i <= bars.n; ++i) {
      const std::size_t k = At(i);
      const double length = std::hypot(v.x2[k] - v.x1[k], v.y2[k] - v.y1[k]);
      // With rho 7850, g 9.81, A 0.01 and a length of 2, half is 770.085. It is subtracted at both
      // ends because the weight acts towards negative y.
      const double half = m.density[k] * m.gravity * v.A[k] * length / 2;
      a.loadY[At(nodes.startNode[k])] -= half;
      a.loadY[At(nodes.endNode[k])] -= half;
    }
  }
  // The free strain is alpha times the change: 1.2E-5 and a change of 50 give 6E-4. Several
  // changes on one bar add up.
  for (const ModelTemperature& t : c.temperature)
    a.strain[At(t.bar)] += m.alpha[At(t.bar)] * t.change;
  for (const ModelSettlement& s : c.settlements) {
    // A settlement is set, not added: a later entry for the same node and direction replaces the
    // earlier one. A direction the model did not give keeps the value it had.
    if (s.hasX) a.settleX[At(s.node)] = s.x;
    if (s.hasY) a.settleY[At(s.node)] = s.y;
  }
  return a;
}

// Finds the node and direction of a breakdown by searching the numbering for the failed equation.
// Only a mechanism with an equation other than 0 can be located; otherwise the failure has node 0
// and no direction.
SolveFailure Failure(const Factorization& f, const SolverTables& numbering,
                     const NodeTable& nodes) {
  SolveFailure failure{kSingularMessage, 0, ""};
  if (f.status == Factorization::Status::NotFinite) return {"Overflow", 0, ""};
  if (f.status != Factorization::Status::Mechanism || f.equation == 0) return failure;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (numbering.dofX[At(q)] == f.equation) return {kSingularMessage, q, "x"};
    if (numbering.dofY[At(q)] == f.equation) return {kSingularMessage, q, "y"};
  }
  return failure;
}

// A case's or combination's results as a structure's report.
SolveReport ReportOf(const StructureModel& m, const SolverTables& numbering,
                     const CaseActions& actions, const CaseResult& r) {
  const BarTable& bars = m.structure.bars;
  const NodeTable& nodes = m.nodes;
  SolveReport report;
  report.precision = Precision::Double;
  report.dofCount = numbering.dofCount;
  report.residual = r.residual;
  // Nodes and bars are added by rising number, so one position means the same node or bar in each
  // result of a model. EnvelopeOf pairs the results by position.
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const std::size_t i = At(q);
    NodeReport n;
    n.node = q;
    n.x = nodes.nodeX[i];
    n.y = nodes.nodeY[i];
    n.freeX = nodes.freeX[i];
    n.freeY = nodes.freeY[i];
    // Only the report's copy is narrowed to float; the solve works from the actions themselves.
    n.loadX = static_cast<float>(actions.loadX[i]);
    n.loadY = static_cast<float>(actions.loadY[i]);
    n.ux = r.ux[i];
    n.uy = r.uy[i];
    n.rx = r.rx[i];
    n.ry = r.ry[i];
    report.nodes.push_back(n);
  }
  const WrittenValues& v = m.values;
  for (int b = 1; b <= bars.n; ++b) {
    const std::size_t i = At(b);
    BarReport bar;
    bar.bar = b;
    bar.startNode = nodes.startNode[i];
    bar.endNode = nodes.endNode[i];
    bar.E = bars.E[i];
    bar.A = bars.A[i];
    bar.length = std::hypot(v.x2[i] - v.x1[i], v.y2[i] - v.y1[i]);
    bar.force = r.force[i];
    bar.u1 = r.u1[i];
    bar.u2 = r.u2[i];
    // The stress divides by the area in m.values, which the self weight also uses and SolveCases
    // is given, not by the bar table's area reported above. The length comes from m.values as
    // well.
    bar.stress = r.force[i] / v.A[i];
    report.bars.push_back(bar);
  }
  return report;
}

// The warnings of the structure, and those of each case's loads named by case.
Diagnosis DiagnoseModel(const StructureModel& m) {
  // Loads are judged case by case, so the two kinds of load warning found for the structure as a
  // whole are left out here and gathered again below under each case's name. The rest of this
  // diagnosis is returned as it is.
  Diagnosis d = Diagnose(m.structure, m.nodes);
  std::vector<Warning> kept;
  for (const Warning& w : d.warnings) {
    if (w.kind != "load-on-support" && w.kind != "load-without-stiffness") kept.push_back(w);
  }
  for (std::size_t c = 0; c < m.cases.size(); ++c) {
    // The loads as given: a bar's weight on a support is the support's to carry.
    NodeTable loaded = m.nodes;
    // The copy starts without loads; otherwise those already in the node table would be mixed into
    // each case's own.
    std::fill(loaded.loadX.begin(), loaded.loadX.end(), 0.0f);
    std::fill(loaded.loadY.begin(), loaded.loadY.end(), 0.0f);
    for (const ModelLoad& load : m.cases[c].loads) {
      loaded.loadX[At(load.node)] += static_cast<float>(load.x);
      loaded.loadY[At(load.node)] += static_cast<float>(load.y);
    }
    for (Warning w : Diagnose(m.structure, loaded).warnings) {
      // Other kinds of warning were kept once from the first diagnosis; taken here too, they would
      // be repeated for each case.
      if (w.kind != "load-on-support" && w.kind != "load-without-stiffness") continue;
      w.text = "case " + m.cases[c].name + ": " + w.text;
      kept.push_back(w);
    }
  }
  d.warnings = kept;
  return d;
}

// caseCount is the number of plain cases at the front of the results. With 2 cases and 3 results
// only the third, a combination, is examined; with 2 results both cases are.
Envelope EnvelopeOf(const std::vector<NamedResult>& results, std::size_t caseCount) {
  Envelope e;
  e.overCombinations = results.size() > caseCount;
  const std::size_t first = e.overCombinations ? caseCount : 0;
  if (results.empty()) return e;
  // The first result gives the list of bars and nodes. The others must have the same ones in the
  // same order, since one index serves both the result and the envelope below.
  const SolveReport& shape = results.front().report;
  for (const BarReport& b : shape.bars) e.bars.push_back({b.bar, 0, 0, "", ""});
  for (const NodeReport& n : shape.nodes) e.nodes.push_back({n.node, 0, 0, 0, "", "", ""});
  for (std::size_t k = first; k < results.size(); ++k) {
    const NamedResult& r = results[k];
    for (std::size_t i = 0; i < r.report.bars.size(); ++i) {
      BarEnvelope& b = e.bars[i];
      const double force = r.report.bars[i].force;
      // The search starts from 0 and compares strictly: forces 5, -3 and 5 give tension 5,
      // credited to the first result, and compression -3. A bar that is never in tension keeps 0
      // and an empty name.
      if (force > b.tension) {
        b.tension = force;
        b.tensionBy = r.name;
      }
      if (force < b.compression) {
        b.compression = force;
        b.compressionBy = r.name;
      }
    }
    for (std::size_t i = 0; i < r.report.nodes.size(); ++i) {
      NodeEnvelope& n = e.nodes[i];
      const NodeReport& node = r.report.nodes[i];
      const double u = std::hypot(node.ux, node.uy);
      if (u > n.displacement) {
        n.displacement = u;
        n.displacementBy = r.name;
      }
      // Compared by magnitude but stored with its sign: reactions 4 and then -7 leave -7.
      if (std::abs(node.rx) > std::abs(n.rx)) {
        n.rx = node.rx;
        n.rxBy = r.name;
      }
      if (std::abs(node.ry) > std::abs(n.ry)) {
        n.ry = node.ry;
        n.ryBy = r.name;
      }
    }
  }
  return e;
}

void SolveSingle(const StructureModel& m, ModelOutcome& outcome) {
  const ModelCase& c = m.cases.front();
  if (m.cases.size() != 1 || c.selfWeight || !c.temperature.empty() || !c.settlements.empty()) {
    // Refused before any solving, and marked as a model error rather than as a failed solve.
    outcome.failure = {"single precision solves a model of one case of nodal loads only", 0, ""};
    outcome.modelError = true;
    return;
  }
  const SolveOutcome solved = SolveStructure(m.structure, Precision::Single);
  // Stored before the report is checked, so a failed solve still brings its diagnosis.
  outcome.diagnosis = solved.diagnosis;
  if (!solved.report) {
    outcome.failure = solved.failure;
    return;
  }
  outcome.results.push_back({c.name, false, {}, *solved.report});
  outcome.envelope = EnvelopeOf(outcome.results, 1);
}

void SolveDouble(const StructureModel& m, ModelOutcome& outcome) {
  std::vector<CaseActions> actions;
  // One entry for each case in the model's order: m.cases[k], actions[k] and solution.cases[k]
  // belong together below.
  for (const ModelCase& c : m.cases) actions.push_back(ActionsOf(m, c));
  outcome.diagnosis = DiagnoseModel(m);
  SolverTables numbering;
  // The numbering must be filled before the solve. The same one later leads from a failed equation
  // back to its node.
  NumberDofs(m.structure.bars, m.nodes, numbering);
  const CasesSolution solution =
      SolveCases(m.structure.bars, m.nodes, numbering, m.values, actions);
  outcome.factorizations = solution.factorizations;
  if (!solution.Solved()) {
    outcome.failure = Failure(solution.factorization, numbering, m.nodes);
    return;
  }
  for (std::size_t k = 0; k < m.cases.size(); ++k) {
    outcome.results.push_back(
        {m.cases[k].name, false, {}, ReportOf(m, numbering, actions[k], solution.cases[k])});
  }
  for (const ModelCombination& combination : m.combinations) {
    NamedResult r{combination.name, true, {}, {}};
    // The index is the case's position in m.cases. The result stores the case's name instead, so
    // the writers can show the factors without the model.
    for (const auto& [index, factor] : combination.factors) {
      r.factors.push_back({m.cases[At(index)].name, factor});
    }
    // Actions and results are combined with the same factors, so the loads shown belong to the
    // forces shown. Case forces 10 and -4 with factors 1.35 and 1.5 give 13.5 - 6 = 7.5.
    r.report = ReportOf(m, numbering, CombinedActions(actions, combination.factors),
                        CombinedResult(solution.cases, combination.factors));
    outcome.results.push_back(std::move(r));
  }
  outcome.envelope = EnvelopeOf(outcome.results, m.cases.size());
}

// Sends one result as a JSON object in three steps: name and factors, then nodes and bars, then
// the residual. The comma between two results is left to the caller.
void WriteResult(const NamedResult& r, const TextSink& sink) {
  std::string out = "{";
  AppendMember(out, "name", r.name);
  if (r.combination) {
    out += ",\"factors\":{";
    for (std::size_t k = 0; k < r.factors.size(); ++k) {
      if (k > 0) out += ',';
      // The key is the case's name, as the model gave it.
      out += JsonString(r.factors[k].first) + ':';
      AppendJsonNumber(out, r.factors[k].second);
    }
    out += '}';
  }
  out += ',';
  // The text so far must go out before WriteReportItems writes to the same sink, or it would
  // arrive after the nodes and bars.
  sink(out);
  WriteReportItems(r.report, sink);
  out = ",";
  AppendMember(out, "residual", r.report.residual);
  out += '}';
  sink(out);
}

// Builds the envelope object as one string, with the values unconverted. A value that nothing
// governs appears as 0 with an empty name beside it.
std::string EnvelopeJson(const Envelope& e) {
  std::string out = "{\"over\":";
  out += e.overCombinations ? "\"combinations\"" : "\"cases\"";
  out += ",\"bars\":[";
  for (std::size_t k = 0; k < e.bars.size(); ++k) {
    const BarEnvelope& b = e.bars[k];
    if (k > 0) out += ',';
    out += "{\"bar\":" + std::to_string(b.bar) + ',';
    AppendMember(out, "tension", b.tension);
    out += ',';
    AppendMember(out, "tensionBy", b.tensionBy);
    out += ',';
    AppendMember(out, "compression", b.compression);
    out += ',';
    AppendMember(out, "compressionBy", b.compressionBy);
    out += '}';
  }
  out += "],\"nodes\":[";
  for (std::size_t k = 0; k < e.nodes.size(); ++k) {
    const NodeEnvelope& n = e.nodes[k];
    if (k > 0) out += ',';
    out += "{\"node\":" + std::to_string(n.node) + ',';
    AppendMember(out, "displacement", n.displacement);
    out += ',';
    AppendMember(out, "displacementBy", n.displacementBy);
    out += ',';
    AppendMember(out, "rx", n.rx);
    out += ',';
    AppendMember(out, "rxBy", n.rxBy);
    out += ',';
    AppendMember(out, "ry", n.ry);
    out += ',';
    AppendMember(out, "ryBy", n.ryBy);
    out += '}';
  }
  return out + "]}";
}

}  // namespace

ModelOutcome SolveModelText(const std::string& text, Precision precision) {
  ModelOutcome outcome;
  try {
    const StructureModel m = ReadStructureModel(text);
    outcome.title = m.title;
    if (precision == Precision::Single) {
      SolveSingle(m, outcome);
    } else {
      SolveDouble(m, outcome);
    }
  } catch (const ModelError& error) {
    // Results made before the exception are dropped, because Solved() asks only whether there are
    // any. A title already read stays. Of the three handlers only this one sets modelError.
    outcome.results.clear();
    outcome.failure = {error.what(), 0, ""};
    outcome.modelError = true;
  } catch (const Fault& fault) {
    outcome.results.clear();
    outcome.failure = {fault.what(), 0, ""};
  } catch (const std::bad_alloc&) {
    // Clearing destroys the reports made so far, which gives back their memory before the message
    // is built.
    outcome.results.clear();
    outcome.failure = {"Out of memory", 0, ""};
  }
  return outcome;
}

ModelOutcome SolveModelFile(const std::filesystem::path& path, Precision precision) {
  std::string text;
  try {
    text = ReadWholeFile(path, kLargestSolvedFile);
  } catch (const Fault& fault) {
    ModelOutcome outcome;
    // modelError stays false, so a file that could not be read is told apart from a model that
    // could not be understood.
    outcome.failure = {fault.what(), 0, ""};
    return outcome;
  }
  return SolveModelText(text, precision);
}

// The first match wins, so a case is found before a combination of the same name. The pointer
// leads into outcome.results and holds only while that vector lives unchanged.
const NamedResult* FindResult(const ModelOutcome& outcome, const std::string& name) {
  for (const NamedResult& r : outcome.results) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

void WriteModelJson(const ModelOutcome& outcome, const TextSink& sink, const std::string& file) {
  std::string out = "{";
  if (!file.empty()) {
    AppendMember(out, "file", file);
    out += ',';
  }
  // A document with a file name ends without a newline and leaves what follows to the caller; one
  // without a name ends its own line.
  const char* end = file.empty() ? "}\n" : "}";
  // Failures must leave here, since front() below needs at least one result. The diagnosis is
  // added when the solve got far enough to make one.
  if (!outcome.Solved()) {
    out += FailureMembers(outcome.failure);
    if (outcome.diagnosis) out += "," + DiagnosisMembers(*outcome.diagnosis);
    sink(out + end);
    return;
  }
  // The first result speaks for all: one solve made them, with one precision and one numbering.
  const SolveReport& first = outcome.results.front().report;
  AppendMember(out, "precision",
               std::string(first.precision == Precision::Single ? "single" : "double"));
  out += ",\"units\":{\"force\":\"N\",\"length\":\"m\",\"pressure\":\"Pa\"},";
  if (!outcome.title.empty()) {
    AppendMember(out, "title", outcome.title);
    out += ',';
  }
  out += "\"dofCount\":" + std::to_string(first.dofCount);
  out += ",\"factorizations\":" + std::to_string(outcome.factorizations);
  // Written only when the report carries it; ReportOf does not set it.
  if (first.accuracy) {
    out += ',';
    AppendMember(out, "accuracy", *first.accuracy);
  }
  out += ",\"cases\":[";
  sink(out);
  // Tells whether a result was written, not merely visited, so skipped ones leave no stray comma.
  // Two cases and one combination give one comma in this list and none in the next.
  bool any = false;
  for (const NamedResult& r : outcome.results) {
    if (r.combination) continue;
    if (any) sink(",");
    any = true;
    WriteResult(r, sink);
  }
  sink("],\"combinations\":[");
  any = false;
  for (const NamedResult& r : outcome.results) {
    if (!r.combination) continue;
    if (any) sink(",");
    any = true;
    WriteResult(r, sink);
  }
  out = "],\"envelope\":" + EnvelopeJson(outcome.envelope);
  if (outcome.diagnosis) out += "," + DiagnosisMembers(*outcome.diagnosis);
  out += end;
  sink(out);
}

// The columns must stay in the same order and units as the fields of EnvelopeCsvRows, and
// `leading` must name as many columns as the rows are given leading fields.
std::string EnvelopeCsvHeader(CsvTable table, const Units& u,
                              const std::vector<std::string>& leading) {
  std::vector<std::string> names = leading;
  auto in = [](const std::string& name, const std::string& unit) {
    return name + " [" + unit + "]";
  };
  if (table == CsvTable::Bars) {
    for (const std::string& n :
         {std::string("bar"), in("tension", u.force), std::string("tension by"),
          in("compression", u.force), std::string("compression by")}) {
      names.push_back(n);
    }
  } else {
    for (const std::string& n :
         {std::string("node"), in("|u|", u.length), std::string("|u| by"), in("rx", u.force),
          std::string("rx by"), in("ry", u.force), std::string("ry by")}) {
      names.push_back(n);
    }
  }
  std::string row;
  for (const std::string& n : names) row += (row.empty() ? "" : ",") + CsvField(n);
  return row + "\r\n";
}

std::string EnvelopeCsvRows(CsvTable table, const ModelOutcome& outcome, const Units& u,
                            const std::vector<std::string>& leading) {
  std::string rows;
  auto number = [](double value) {
    std::string text;
    AppendJsonNumber(text, value);
    return text;
  };
  // Every row repeats the leading fields, each followed by its comma, so with none given the row
  // begins with the bar's or node's number.
  auto start = [&] {
    std::string row;
    for (const std::string& field : leading) row += CsvField(field) + ",";
    return row;
  };
  if (table == CsvTable::Bars) {
    for (const BarEnvelope& b : outcome.envelope.bars) {
      rows += start() + std::to_string(b.bar) + "," + number(u.Force(b.tension)) + "," +
              CsvField(b.tensionBy) + "," + number(u.Force(b.compression)) + "," +
              CsvField(b.compressionBy) + "\r\n";
    }
  } else {
    for (const NodeEnvelope& n : outcome.envelope.nodes) {
      rows += start() + std::to_string(n.node) + "," + number(u.Length(n.displacement)) + "," +
              CsvField(n.displacementBy) + "," + number(u.Force(n.rx)) + "," + CsvField(n.rxBy) +
              "," + number(u.Force(n.ry)) + "," + CsvField(n.ryBy) + "\r\n";
    }
  }
  return rows;
}

std::string EnvelopeText(const ModelOutcome& outcome, const Units& units) {
  std::ostringstream out;
  const Envelope& e = outcome.envelope;
  // Pads the text to the width. Text that already fills it gets one space instead, so neighbouring
  // columns never run together: " wind" in a width of 14 gets nine spaces.
  auto cell = [](const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
  };
  auto figure = [](double v) { return SignificantText(v); };
  // A bar's or node's number right-aligned in six places.
  auto whole = [](int value) {
    const std::string text = std::to_string(value);
    // The minimum keeps the unsigned subtraction from wrapping round for long numbers: 12 gets
    // four spaces, 1234567 gets none.
    return std::string(6 - std::min<std::size_t>(6, text.size()), ' ') + text;
  };
  out << "Envelope over the " << (e.overCombinations ? "combinations" : "cases") << "\n\n";
  // The widths 16, 14 and 18 are repeated in the rows below and must be changed in both places to
  // keep the columns aligned.
  out << "   bar " << cell(" tension [" + units.force + "]", 16) << cell(" by", 14)
      << cell(" compression [" + units.force + "]", 18) << " by\n";
  for (const BarEnvelope& b : e.bars) {
    // A value that nothing governs has an empty name, which would leave the line ending in blanks;
    // they are trimmed before it is written.
    std::string line = whole(b.bar) + " " + cell(figure(units.Force(b.tension)), 16) +
                       cell(" " + b.tensionBy, 14) + cell(figure(units.Force(b.compression)), 18) +
                       " " + b.compressionBy;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  out << "\n  node " << cell(" |u| [" + units.length + "]", 16) << cell(" by", 14)
      << cell(" rx [" + units.force + "]", 16) << cell(" by", 14)
      << cell(" ry [" + units.force + "]", 16) << " by\n";
  for (const NodeEnvelope& n : e.nodes) {
    std::string line = whole(n.node) + " " + cell(figure(units.Length(n.displacement)), 16) +
                       cell(" " + n.displacementBy, 14) + cell(figure(units.Force(n.rx)), 16) +
                       cell(" " + n.rxBy, 14) + cell(figure(units.Force(n.ry)), 16) + " " + n.ryBy;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  return out.str();
}

// Needs outcome.diagnosis whenever there are results, as each result's table is given the same
// one. Without results only the envelope's headings remain.
std::string ModelTableText(const ModelOutcome& outcome, const Units& units) {
  std::string text;
  for (const NamedResult& r : outcome.results) {
    std::string heading = (r.combination ? "Combination " : "Case ") + r.name;
    if (r.combination) {
      heading += " =";
      for (std::size_t k = 0; k < r.factors.size(); ++k) {
        char factor[32];
        // A plus sign goes before each term but the first, giving for example "Combination U =
        // 1.35 dead + 1.5 live".
        std::snprintf(factor, sizeof factor, "%s%g %s", k > 0 ? " + " : " ", r.factors[k].second,
                      r.factors[k].first.c_str());
        heading += factor;
      }
    }
    // The underline is made once the factors are in the heading, so that it spans the whole line.
    text += heading + "\n" + std::string(heading.size(), '=') + "\n\n";
    text += TableText(r.report, *outcome.diagnosis, units) + "\n";
  }
  return text + EnvelopeText(outcome, units);
}

}  // namespace truss
