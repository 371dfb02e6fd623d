// _truss, the native part of the Python package truss: the report layer's solves
// of structure files and JSON models (without the interpreter's lock, so that
// threads solve at once; stopped by Ctrl+C on the main thread), their tables as
// numpy columns with each number as truss-solve's JSON and CSV write it, their
// JSON and pictures, the model reader, the structure file writer and the file
// reader and writer of the program, and its failures as the package's
// exceptions.  Every number and text it hands out is made by the library
// truss-solve is made of; the package's classes (truss/__init__.py) are put
// around it, with the library's version as the package's.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/json_number.h"
#include "engine/model_solve.h"
#include "model/model_json.h"
#include "model/structure_file.h"
#include "model/whole_file.h"
#include "report/json_report.h"
#include "report/solve_report.h"
#include "report/truss_picture.h"
#include "report/units.h"
#include "truss/version.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// The package's exceptions, made once when the module is loaded.
struct ErrorTypes {
  py::handle error, file, model, mechanism;
};
ErrorTypes errors;

// A new exception class truss.NAME under `base`, with `defaults` as class
// attributes (the fields of one raised here are set on the instance).
py::handle ExceptionType(py::module_& m, const char* name, const char* doc, py::handle base,
                         py::dict defaults = {}) {
  const std::string qualified = std::string("truss.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base.ptr(), defaults.ptr());
  if (type == nullptr) throw py::error_already_set();
  m.attr(name) = py::handle(type);
  return type;  // the module keeps it, and so does this reference, for the process
}

[[noreturn]] void Raise(py::handle type, const std::string& message,
                        std::initializer_list<std::pair<const char*, py::object>> fields = {}) {
  py::object error = type(message);
  for (const auto& [name, value] : fields) error.attr(name) = value;
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// A path as the package gives it is the bytes the system takes (os.fsencode's);
// one with a NUL in it is refused as open() refuses it, since the system would
// read the name only up to the NUL.
void RefuseNul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
}

// A path as Python names it (os.fsdecode's: the bytes that are not UTF-8 kept as
// surrogates).
py::str PathText(const std::string& path) {
  PyObject* text =
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

[[noreturn]] void RaiseFileError(const std::string& message, const std::string& path,
                                 const std::string& reason = "") {
  Raise(errors.file, message,
        {{"path", PathText(path)},
         {"reason", reason.empty() ? py::object(py::none()) : py::str(reason)}});
}

[[noreturn]] void RaiseModelFault(const truss::ModelFault& error) {
  Raise(errors.model, error.what(),
        {{"where", py::str(error.Where())}, {"why", py::str(error.Why())}});
}

// A failed solve that no reading error explains: a mechanism with its node (a
// model's node by its name, a structure file's by its number) and direction
// (the message with the line that names them), else the program's message
// with the line naming an overflow's place.
[[noreturn]] void RaiseSolveFailure(const truss::Outcome& outcome) {
  const truss::SolveFailure& failure = outcome.failure;
  std::string lines = truss::FailureLines(outcome);
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  if (failure.node != 0) {
    Raise(errors.mechanism, lines,
          {{"node", outcome.Named() ? py::object(py::str(outcome.NodeName(failure.node)))
                                    : py::object(py::int_(failure.node))},
           {"direction", py::str(failure.direction)},
           {"message", py::str(failure.message)}});
  }
  Raise(errors.error, lines);
}

truss::Precision PrecisionOf(const std::string& name) {
  if (name == "double") return truss::Precision::Double;
  if (name == "single") return truss::Precision::Single;
  throw py::value_error("precision is 'double' or 'single', not '" + name + "'");
}

truss::Units UnitsOf(const std::optional<std::string>& text) {
  if (!text) return {};
  if (const auto units = truss::ParseUnits(*text)) return *units;
  throw py::value_error("units are 'FORCE,LENGTH' with FORCE one of " +
                        std::string(truss::kForceUnits) + " and LENGTH one of " +
                        std::string(truss::kLengthUnits) + ", not '" + *text + "'");
}

// Ctrl+C during a solve.  The interpreter's own handler of SIGINT only marks the
// signal, to be acted on by the interpreter when the solve has returned, many
// seconds later for a large structure.  So while a solve runs on the main thread
// (the one the interpreter acts on signals in) under the interpreter's default
// handler, the module's handler takes SIGINT and the solve's heartbeat stops the
// solve at its next beat; the interpreter's handler is put back after it, and the
// caller gets KeyboardInterrupt.  Under any other handler (signal.signal's, or
// SIG_IGN), and on other threads, Ctrl+C is left to the interpreter as before.
//
// The flag is the module's one process-wide mutable state: all that a signal
// handler may touch.  It is set on whatever thread the signal arrives and read
// by the solve without the interpreter's lock, hence atomic (and lock-free, as
// a handler needs).
std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  interruptFlag.store(true);
}

// What the heartbeat throws to stop a solve.
struct SolveInterrupted {};

// Made and ended with the interpreter's lock held, around one solve.
class InterruptibleSolve {
 public:
  InterruptibleSolve() {
    // A Ctrl+C that came before (while the file was read) acts now.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    const py::module_ threading = py::module_::import("threading");
    if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return;
    const py::module_ signal = py::module_::import("signal");
    if (!signal.attr("getsignal")(SIGINT).is(signal.attr("default_int_handler"))) return;
    interruptFlag.store(false);
    previous_ = PyOS_setsig(SIGINT, OnInterrupt);
    active_ = true;
  }
  ~InterruptibleSolve() { Restore(); }
  InterruptibleSolve(const InterruptibleSolve&) = delete;
  InterruptibleSolve& operator=(const InterruptibleSolve&) = delete;

  // The options of the solve: a heartbeat that stops it once Ctrl+C came.
  truss::SolveOptions Options() const {
    truss::SolveOptions options;
    if (active_) {
      options.heartbeat = [] {
        if (interruptFlag.load()) throw SolveInterrupted{};
      };
    }
    return options;
  }

  // The interpreter's handler back; KeyboardInterrupt when Ctrl+C came during
  // the solve, whether it stopped the solve or came after its last beat.
  void End() {
    const bool interrupted = active_ && interruptFlag.load();
    Restore();
    if (interrupted) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
    }
  }

 private:
  void Restore() {
    if (!active_) return;
    PyOS_setsig(SIGINT, previous_);
    active_ = false;
  }

  bool active_ = false;
  PyOS_sighandler_t previous_ = nullptr;
};

// The whole file as truss-solve reads it; FileError with the program's message.
std::string FileText(const std::string& path) {
  RefuseNul(path);
  std::optional<std::string> failure;
  std::string text;
  {
    py::gil_scoped_release release;
    try {
      text = truss::ReadWholeFile(path, truss::kLargestSolvedFile);
    } catch (const truss::FileTooLarge& large) {
      failure = large.Told();  // as truss-solve says it, not "Out of memory"
    } catch (const truss::Fault& fault) {
      failure = fault.what();
    }
  }
  if (failure) RaiseFileError(*failure, path);
  return text;
}

// A number as the JSON or CSV text gives it back: "null" (not finite) as NaN.
double ReadBack(const std::string& text) {
  double value = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A float (what the file gave, or a single-precision result) in the unit
// 10^exponent of its SI unit, as the CSV writes it: its shortest decimal with the
// point moved, read as a double (for the SI unit, the number of the JSON).
double FloatInUnit(float value, int exponent) {
  std::string text;
  truss::AppendScaledNumber(text, value, exponent);
  return ReadBack(text);
}

// A result in the unit 10^exponent: a single-precision one as the float it is,
// a double-precision one divided by the exact power of ten.
double ResultInUnit(double value, int exponent, bool single) {
  return single ? FloatInUnit(static_cast<float>(value), exponent)
                : truss::Units::Scaled(value, exponent);
}

template <typename Number, typename Row, typename Value>
py::array_t<Number> Column(const std::vector<Row>& rows, Value value) {
  py::array_t<Number> column(static_cast<py::ssize_t>(rows.size()));
  Number* out = column.mutable_data();
  for (std::size_t k = 0; k < rows.size(); ++k) out[k] = static_cast<Number>(value(rows[k]));
  return column;
}

template <typename Row, typename Text>
py::array TextColumn(const std::vector<Row>& rows, Text text) {
  py::list names;
  for (const Row& row : rows) names.append(py::str(text(row)));
  return py::module_::import("numpy").attr("array")(names, "dtype"_a = "str");
}

// The nodes' and bars' columns in `units`, each after its number with its name
// as the outcome gives it: a model's node and bar names (empty for a bar without
// one), a structure file's node numbers and no bar names.
py::dict NodeColumns(const truss::Outcome& outcome, const truss::SolveReport& report,
                     const truss::Units& units) {
  using truss::NodeReport;
  const bool single = report.precision == truss::Precision::Single;
  const int length = units.lengthExponent, force = units.forceExponent;
  const auto& rows = report.nodes;
  py::dict columns;
  columns["node"] = Column<std::int64_t>(rows, [](const NodeReport& r) { return r.node; });
  columns["name"] = TextColumn(rows, [&](const NodeReport& r) { return outcome.NodeName(r.node); });
  columns["x"] =
      Column<double>(rows, [&](const NodeReport& r) { return FloatInUnit(r.x, length); });
  columns["y"] =
      Column<double>(rows, [&](const NodeReport& r) { return FloatInUnit(r.y, length); });
  columns["free_x"] = Column<bool>(rows, [](const NodeReport& r) { return r.freeX != 0; });
  columns["free_y"] = Column<bool>(rows, [](const NodeReport& r) { return r.freeY != 0; });
  columns["load_x"] = Column<double>(
      rows, [&](const NodeReport& r) { return ResultInUnit(r.loadX, force, single); });
  columns["load_y"] = Column<double>(
      rows, [&](const NodeReport& r) { return ResultInUnit(r.loadY, force, single); });
  columns["ux"] =
      Column<double>(rows, [&](const NodeReport& r) { return ResultInUnit(r.ux, length, single); });
  columns["uy"] =
      Column<double>(rows, [&](const NodeReport& r) { return ResultInUnit(r.uy, length, single); });
  columns["rx"] =
      Column<double>(rows, [&](const NodeReport& r) { return ResultInUnit(r.rx, force, single); });
  columns["ry"] =
      Column<double>(rows, [&](const NodeReport& r) { return ResultInUnit(r.ry, force, single); });
  return columns;
}

py::dict BarColumns(const truss::Outcome& outcome, const truss::SolveReport& report,
                    const truss::Units& units) {
  using truss::BarReport;
  const bool single = report.precision == truss::Precision::Single;
  const int length = units.lengthExponent, force = units.forceExponent;
  const int area = 2 * length, pressure = force - 2 * length;
  const auto& rows = report.bars;
  py::dict columns;
  columns["bar"] = Column<std::int64_t>(rows, [](const BarReport& r) { return r.bar; });
  columns["name"] = TextColumn(rows, [&](const BarReport& r) { return outcome.BarName(r.bar); });
  columns["start_node"] =
      Column<std::int64_t>(rows, [](const BarReport& r) { return r.startNode; });
  columns["end_node"] = Column<std::int64_t>(rows, [](const BarReport& r) { return r.endNode; });
  columns["E"] =
      Column<double>(rows, [&](const BarReport& r) { return FloatInUnit(r.E, pressure); });
  columns["A"] = Column<double>(rows, [&](const BarReport& r) { return FloatInUnit(r.A, area); });
  columns["length"] = Column<double>(
      rows, [&](const BarReport& r) { return ResultInUnit(r.length, length, single); });
  columns["force"] = Column<double>(
      rows, [&](const BarReport& r) { return ResultInUnit(r.force, force, single); });
  columns["u1"] =
      Column<double>(rows, [&](const BarReport& r) { return ResultInUnit(r.u1, length, single); });
  columns["u2"] =
      Column<double>(rows, [&](const BarReport& r) { return ResultInUnit(r.u2, length, single); });
  columns["stress"] = Column<double>(
      rows, [&](const BarReport& r) { return ResultInUnit(r.stress, pressure, single); });
  return columns;
}

// A solved structure file or model: the one outcome of the solve.
struct Solution {
  truss::Outcome outcome;

  std::size_t Count() const { return outcome.results.size(); }
  const truss::NamedResult& Result(std::size_t index) const {
    if (index >= Count()) throw py::index_error("no result " + std::to_string(index));
    return outcome.results[index];
  }
  const truss::SolveReport& Report(std::size_t index) const { return Result(index).report; }
  const truss::Diagnosis& Diagnosis() const { return *outcome.diagnosis; }

  // truss-solve's JSON for the same input.
  std::string Json() const {
    py::gil_scoped_release release;
    return truss::JsonText(outcome);
  }

  // Each result's name, whether it is a combination, and a combination's
  // factors in the order listed (a structure file's one result has no name).
  py::list Results() const {
    py::list results;
    if (outcome.FromFile()) {
      results.append(py::make_tuple("", false, py::list()));
      return results;
    }
    for (const truss::NamedResult& r : outcome.results) {
      py::list factors;
      for (const auto& [name, factor] : r.factors) factors.append(py::make_tuple(name, factor));
      results.append(py::make_tuple(r.name, r.combination, factors));
    }
    return results;
  }

  // The result a picture shows when none is chosen: the first combination, else
  // the first case (a structure file's one result).
  std::size_t Shown() const {
    return static_cast<std::size_t>(&outcome.Shown() - outcome.results.data());
  }

  // The title line of a picture of one result: `title` and, for a model, the
  // case or combination shown ("Roof: combination ULS"; that alone without a
  // title).
  std::string PictureTitleLine(std::size_t index, const std::string& title) const {
    std::string line = truss::PictureTitle(outcome, Result(index), title);
    if (title.empty() && line.starts_with(": ")) line.erase(0, 2);
    return line;
  }

  py::dict Figures(std::size_t index) const {
    const truss::SolveReport& r = Report(index);
    py::dict figures;
    figures["precision"] = r.precision == truss::Precision::Single ? "single" : "double";
    figures["dof_count"] = r.dofCount;
    figures["residual"] = r.residual;
    figures["accuracy"] = r.accuracy ? py::object(py::float_(*r.accuracy)) : py::none();
    return figures;
  }

  // The numbers of nodes and bars of one result, without making its tables.
  py::tuple Counts(std::size_t index) const {
    const truss::SolveReport& r = Report(index);
    return py::make_tuple(r.nodes.size(), r.bars.size());
  }

  py::dict Nodes(std::size_t index, const std::optional<std::string>& units) const {
    return NodeColumns(outcome, Report(index), UnitsOf(units));
  }
  py::dict Bars(std::size_t index, const std::optional<std::string>& units) const {
    return BarColumns(outcome, Report(index), UnitsOf(units));
  }

  // The envelopes of a model, in the units and the columns' order of the
  // envelope CSV; nothing for a structure file.
  py::object Envelope(const std::optional<std::string>& unitText) const {
    if (outcome.FromFile()) return py::none();
    const truss::Units units = UnitsOf(unitText);
    const truss::Envelope& e = outcome.envelope;
    using truss::BarEnvelope;
    using truss::NodeEnvelope;
    py::dict bars, nodes;
    bars["bar"] = Column<std::int64_t>(e.bars, [](const BarEnvelope& b) { return b.bar; });
    bars["name"] = TextColumn(e.bars, [&](const BarEnvelope& b) { return outcome.BarName(b.bar); });
    bars["tension"] =
        Column<double>(e.bars, [&](const BarEnvelope& b) { return units.Force(b.tension); });
    bars["tension_by"] = TextColumn(e.bars, [](const BarEnvelope& b) { return b.tensionBy; });
    bars["compression"] =
        Column<double>(e.bars, [&](const BarEnvelope& b) { return units.Force(b.compression); });
    bars["compression_by"] =
        TextColumn(e.bars, [](const BarEnvelope& b) { return b.compressionBy; });
    nodes["node"] = Column<std::int64_t>(e.nodes, [](const NodeEnvelope& n) { return n.node; });
    nodes["name"] =
        TextColumn(e.nodes, [&](const NodeEnvelope& n) { return outcome.NodeName(n.node); });
    nodes["displacement"] = Column<double>(
        e.nodes, [&](const NodeEnvelope& n) { return units.Length(n.displacement); });
    nodes["displacement_by"] =
        TextColumn(e.nodes, [](const NodeEnvelope& n) { return n.displacementBy; });
    nodes["rx"] = Column<double>(e.nodes, [&](const NodeEnvelope& n) { return units.Force(n.rx); });
    nodes["rx_by"] = TextColumn(e.nodes, [](const NodeEnvelope& n) { return n.rxBy; });
    nodes["ry"] = Column<double>(e.nodes, [&](const NodeEnvelope& n) { return units.Force(n.ry); });
    nodes["ry_by"] = TextColumn(e.nodes, [](const NodeEnvelope& n) { return n.ryBy; });
    return py::dict("over"_a = e.overCombinations ? "combinations" : "cases", "bars"_a = bars,
                    "nodes"_a = nodes);
  }

  // The warnings as the JSON lists them.
  py::list Warnings() const {
    py::list warnings;
    for (const truss::Warning& w : Diagnosis().warnings) {
      py::dict entry("kind"_a = w.kind, "text"_a = w.text);
      if (w.node != 0) entry["node"] = w.node;
      if (!w.direction.empty()) entry["direction"] = w.direction;
      if (!w.bars.empty()) entry["bars"] = w.bars;
      warnings.append(entry);
    }
    return warnings;
  }

  py::dict Statics() const {
    const truss::Diagnosis& d = Diagnosis();
    return py::dict("bars"_a = d.barCount, "reactions"_a = d.reactionCount, "nodes"_a = d.nodeCount,
                    "degree"_a = d.Degree(), "text"_a = truss::StaticsText(d.Degree()));
  }

  std::string Title() const { return outcome.title; }

  // truss-solve's picture of one result, in `units`.
  py::bytes Picture(std::size_t index, const std::string& format, const std::string& title,
                    int digits, const std::optional<std::string>& units, bool tables) const {
    truss::PictureFormat kind = truss::PictureFormat::Svg;
    if (format == "pdf") {
      kind = truss::PictureFormat::Pdf;
    } else if (format == "png") {
      kind = truss::PictureFormat::Png;
    } else if (format != "svg") {
      throw py::value_error("format is 'svg', 'pdf' or 'png', not '" + format + "'");
    }
    if (digits < 1 || digits > 15) throw py::value_error("digits are 1 to 15");
    if (tables && kind != truss::PictureFormat::Pdf)
      throw py::value_error("the table pages go after a PDF picture only");
    truss::PictureOptions options;
    options.title = PictureTitleLine(index, title);
    options.units = UnitsOf(units);
    options.digits = digits;
    const truss::SolveReport& report = Report(index);
    std::string file, failure;
    {
      py::gil_scoped_release release;
      try {
        file = truss::PictureFile(report, Diagnosis(), options, kind, tables);
      } catch (const std::bad_alloc&) {
        failure = "Out of memory";
      } catch (const std::runtime_error& error) {
        failure = std::string("cannot draw the picture: ") + error.what();
      }
    }
    if (!failure.empty()) Raise(errors.error, failure);
    return py::bytes(file);
  }
};

std::unique_ptr<Solution> SolveModel(const std::string& text, truss::Precision precision,
                                     int threads) {
  auto solution = std::make_unique<Solution>();
  std::optional<truss::ModelFault> modelError;
  InterruptibleSolve interruptible;
  {
    py::gil_scoped_release release;
    truss::SolveOptions options = interruptible.Options();
    options.threads = threads;
    try {
      solution->outcome = truss::SolveInput(text, truss::InputKind::Json, precision, options);
      if (solution->outcome.modelError) {
        // The reader's own error, with the place and the reason apart, or what the
        // single-precision solve found its tables cannot hold.
        try {
          const truss::StructureModel read = truss::ReadStructureModel(text, options.heartbeat);
          const std::string& message = solution->outcome.failure.message;
          modelError = read.notSingle && read.notSingle->what() == message
                           ? *read.notSingle
                           : truss::ModelFault("", message);
        } catch (const truss::ModelFault& error) {
          modelError = error;
        } catch (const std::exception&) {
          modelError = truss::ModelFault("", solution->outcome.failure.message);
        }
      }
    } catch (const SolveInterrupted&) {
      modelError.reset();  // End() raises KeyboardInterrupt instead
    }
  }
  interruptible.End();
  if (modelError) RaiseModelFault(*modelError);
  if (!solution->outcome.Solved()) RaiseSolveFailure(solution->outcome);
  return solution;
}

std::unique_ptr<Solution> SolveModelFile(const std::string& path, truss::Precision precision,
                                         int threads) {
  return SolveModel(FileText(path), precision, threads);
}

// A structure file solved.  What keeps it from being read as a structure
// (missing, unreadable, ending too soon, without bars) is a FileError.
std::unique_ptr<Solution> SolveStructureFile(const std::string& path, truss::Precision precision,
                                             int threads) {
  const std::string text = FileText(path);
  auto solution = std::make_unique<Solution>();
  InterruptibleSolve interruptible;
  {
    py::gil_scoped_release release;
    truss::SolveOptions options = interruptible.Options();
    options.threads = threads;
    try {
      solution->outcome =
          truss::SolveInput(text, truss::InputKind::StructureFile, precision, options);
    } catch (const SolveInterrupted&) {
      // End() raises KeyboardInterrupt instead.
    }
  }
  interruptible.End();
  const truss::Outcome& outcome = solution->outcome;
  if (!outcome.Solved()) {
    if (!outcome.diagnosis && outcome.failure.node == 0)
      RaiseFileError(outcome.failure.message, path);
    RaiseSolveFailure(outcome);
  }
  return solution;
}

// The JSON model of a structure file.
std::string StructureFileModel(const std::string& path) {
  const std::string text = FileText(path);
  std::optional<std::string> failure;
  std::string model;
  {
    py::gil_scoped_release release;
    try {
      model = truss::StructureModelOfText(text);
    } catch (const truss::Fault& fault) {
      failure = fault.what();
    }
  }
  if (failure) RaiseFileError(*failure, path);
  return model;
}

// A model's text checked by the model reader.
void CheckModel(const std::string& text) {
  std::optional<truss::ModelFault> error;
  {
    py::gil_scoped_release release;
    try {
      truss::ReadStructureModel(text);
    } catch (const truss::ModelFault& e) {
      error = e;
    }
  }
  if (error) RaiseModelFault(*error);
}

// The structure file of a model of one case of nodal loads, in the floats the
// model reader makes of its numbers.
py::bytes StructureFileOfModel(const std::string& text) {
  std::optional<truss::ModelFault> error;
  std::string file;
  {
    py::gil_scoped_release release;
    try {
      const truss::StructureModel m = truss::ReadStructureModel(text);
      if (!m.combinations.empty() || !truss::NodalLoadsOnly(m)) {
        throw truss::ModelFault("loadCases", "a structure file holds one case of nodal loads only");
      }
      file = truss::StructureFileText(m.structure, m.nodes);
    } catch (const truss::ModelFault& e) {
      error = e;
    }
  }
  if (error) RaiseModelFault(*error);
  return py::bytes(file);
}

// `content` written whole or not at all, as truss-solve writes its output file.
void WriteFile(const std::string& path, const py::bytes& content) {
  RefuseNul(path);
  const std::string bytes = content;
  std::optional<truss::WriteFault> failure;
  {
    py::gil_scoped_release release;
    try {
      truss::WriteFileSafely(path, bytes);
    } catch (const truss::WriteFault& fault) {
      failure = fault;
    }
  }
  if (failure) RaiseFileError(failure->what(), path, failure->Reason());
}

py::dict UnitNames(const std::optional<std::string>& text) {
  const truss::Units u = UnitsOf(text);
  return py::dict("force"_a = u.force, "length"_a = u.length, "area"_a = u.area,
                  "pressure"_a = u.pressure);
}

}  // namespace

PYBIND11_MODULE(_truss, m) {
  m.doc() = "The native part of the package truss: the solves, tables, JSON and pictures.";
  m.attr("__version__") = truss::Version();  // the library's, from the project's version

  errors.error =
      ExceptionType(m, "Error", "What the truss program reports as a failure.", PyExc_Exception);
  errors.file =
      ExceptionType(m, "FileError",
                    "A file that cannot be read or written, or that holds no structure; "
                    "path names it, reason gives a failed write's cause in the system's words.",
                    errors.error, py::dict("path"_a = py::none(), "reason"_a = py::none()));
  errors.model = ExceptionType(m, "ModelError",
                               "A JSON structure model refused by the model reader: where "
                               "(the member at fault, or a line and column) and why.",
                               errors.error, py::dict("where"_a = "", "why"_a = ""));
  errors.mechanism = ExceptionType(
      m, "MechanismError",
      "A structure that can move: node (a model's node by its name, a structure file's by its "
      "number) and direction ('x' or 'y') of the first equation without stiffness, message the "
      "program's own.",
      errors.error, py::dict("node"_a = 0, "direction"_a = "", "message"_a = ""));

  py::class_<Solution>(m, "Solution")
      .def("json", &Solution::Json)
      .def("results", &Solution::Results)
      .def("shown", &Solution::Shown)
      .def("picture_title", &Solution::PictureTitleLine, "index"_a, "title"_a)
      .def("figures", &Solution::Figures, "index"_a)
      .def("counts", &Solution::Counts, "index"_a)
      .def("nodes", &Solution::Nodes, "index"_a, "units"_a = py::none())
      .def("bars", &Solution::Bars, "index"_a, "units"_a = py::none())
      .def("envelope", &Solution::Envelope, "units"_a = py::none())
      .def("warnings", &Solution::Warnings)
      .def("statics", &Solution::Statics)
      .def("title", &Solution::Title)
      .def("picture", &Solution::Picture, "index"_a, "format"_a, "title"_a, "digits"_a,
           "units"_a = py::none(), "tables"_a = false);

  m.def(
      "solve_structure_file",
      [](const std::string& path, const std::string& precision, int threads) {
        return SolveStructureFile(path, PrecisionOf(precision), threads);
      },
      "path"_a, "precision"_a = "double", "threads"_a = 0);
  m.def(
      "solve_model_file",
      [](const std::string& path, const std::string& precision, int threads) {
        return SolveModelFile(path, PrecisionOf(precision), threads);
      },
      "path"_a, "precision"_a = "double", "threads"_a = 0);
  m.def(
      "solve_model_text",
      [](const std::string& text, const std::string& precision, int threads) {
        return SolveModel(text, PrecisionOf(precision), threads);
      },
      "text"_a, "precision"_a = "double", "threads"_a = 0);
  m.def(
      "read_file", [](const std::string& path) { return py::bytes(FileText(path)); }, "path"_a);
  m.def("structure_file_model", &StructureFileModel, "path"_a);
  m.def("check_model", &CheckModel, "text"_a);
  m.def("structure_file_of_model", &StructureFileOfModel, "text"_a);
  m.def("write_file", &WriteFile, "path"_a, "content"_a);
  m.def("unit_names", &UnitNames, "units"_a = py::none());
}
