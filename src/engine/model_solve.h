// The one solve: a structure model (from a JSON model or a structure file) to
// its outcome.  In double precision every case with one factorization of the
// stiffness, every combination as the factored sum of its cases, and the
// envelopes; in single precision, a model of one case of nodal loads by the
// program's own arithmetic (Analyse), with the accuracy figure against a double
// solve.  No console, no screen, no process exit: whatever stops the work is
// the outcome's failure.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "base/fault.h"
#include "engine/analyse.h"
#include "engine/outcome.h"
#include "model/structure_model.h"

namespace truss {

// How a text is read: by the program's structure file reader, or as a JSON model.
enum class InputKind { StructureFile, Json };

// The largest input solved: about 6 million bars of a structure file, which the
// double-precision solve handles in a few gigabytes.  (The window's program,
// which solves in single precision with a dense matrix, keeps the smaller
// kLargestReadableFile.)
inline constexpr std::size_t kLargestSolvedFile = std::size_t{256} << 20;

// When the single-precision forces are less accurate than this fraction of the
// largest force, a warning suggests the double-precision solve.
inline constexpr double kAccuracyWarningLimit = 1E-3;

// What a caller may give a solve besides its input.
struct SolveOptions {
  // Called between the phases (reading, the warnings, factorization, each
  // case's solve and bar forces, the reports, the envelopes) and every some
  // thousand pivots or rows of the long loops, never on another thread: a
  // caller stops a long solve by throwing from it.  What it throws (anything
  // but the program's Fault, ModelFault and the standard library's memory
  // errors, which become the outcome's failure) leaves the solve, everything
  // it made freed.
  Heartbeat heartbeat;
  // The threads of the solve's parallel loops (see base/threads.h): 0 for the
  // cores the machine leaves idle, else this many.  The results do not depend
  // on it, to the bit.
  int threads = 0;
  // Given each case's and combination's result of a double-precision solve as it
  // is made, in the order of the outcome's results, on the thread of the solve,
  // with the outcome so far (its title, names, diagnosis and factorizations, and
  // the results kept before): true keeps the result in the outcome, false leaves
  // it to the caller alone, so that a caller who writes each one out holds no
  // more than one.  None: every result is kept.  Should the solve fail after
  // some were given, the outcome is its failure all the same.
  std::function<bool(const Outcome& head, const NamedResult& result)> onResult;
};

Outcome SolveModel(const StructureModel& model, Precision precision,
                   const SolveOptions& options = {});

// The text read as `kind` says, then solved.
Outcome SolveInput(const std::string& text, InputKind kind, Precision precision,
                   const SolveOptions& options = {});
// The same from the file at `path` as given (nothing appended), up to
// kLargestSolvedFile.
Outcome SolveInputFile(const std::filesystem::path& path, InputKind kind, Precision precision,
                       const SolveOptions& options = {});

}  // namespace truss
