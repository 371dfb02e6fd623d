#include "report/solve_run.h"

#include <cerrno>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "base/fault.h"
#include "engine/model_solve.h"
#include "model/model_json.h"
#include "model/whole_file.h"
#include "report/solve_report.h"
#include "report/writer.h"

namespace truss {

namespace {

constexpr int kFailed = 1;

// Standard input whole, up to the size of the largest file truss-solve reads;
// the fault that says it is too large beyond it.
std::string ReadStandardInput(std::istream& in) {
  std::string content;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kLargestSolvedFile) throw Fault(FileTooLarge(kLargestSolvedFile).Told());
  }
  return content;
}

// The text of a FILE, "-" being standard input; a file too large is told so.
std::string InputText(const std::string& file, std::istream& in) {
  if (file == "-") return ReadStandardInput(in);
  try {
    return ReadWholeFile(file, kLargestSolvedFile);
  } catch (const FileTooLarge& large) {
    throw Fault(large.Told());
  }
}

bool IsModel(const SolveRequest& request, const std::string& file) {
  return request.modelInput || HasExtension(file, ".json");
}

// The outcome of one input.  A model's results go to `writer` as they are made
// when it takes them (and every one is shown), so that none is held beyond
// what the writer makes of it.
Outcome Solved(const SolveRequest& request, const std::string& file, std::istream& in,
               Writer& writer) {
  const InputKind kind = IsModel(request, file) ? InputKind::Json : InputKind::StructureFile;
  SolveOptions options;
  options.threads = request.threads;
  if (!request.caseName.empty()) {
    // Of a model whose one result is shown, that one is kept (with any other
    // of its name, as the writers look it up), the rest only enveloped.
    options.onResult = [&request](const Outcome&, const NamedResult& r) {
      return r.name == request.caseName;
    };
  } else if (writer.TakesResults()) {
    options.onResult = [&writer, &file](const Outcome& head, const NamedResult& r) {
      if (head.shape != OutcomeShape::Cases) return true;
      writer.Result(head, r, file);
      return false;
    };
  }
  if (file != "-") return SolveInputFile(file, kind, request.precision, options);
  std::string text;
  try {
    text = ReadStandardInput(in);
  } catch (const Fault& fault) {
    Outcome outcome;
    outcome.failure = {fault.what(), 0, ""};
    return outcome;
  }
  return SolveInput(text, kind, request.precision, options);
}

// --format model: each structure file's JSON model, as the model reader takes it.
bool WriteModels(const SolveRequest& request, std::istream& in, Destination& destination,
                 std::ostream& err) {
  const bool several = request.files.size() > 1;
  bool allWritten = true;
  for (const std::string& file : request.files) {
    try {
      destination(StructureModelOfText(InputText(file, in)));
    } catch (const Fault& fault) {
      allWritten = false;
      err << NamedLines(std::string(fault.what()) + "\n", file, several);
    }
  }
  return allWritten;
}

}  // namespace

int RunSolve(const SolveRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
  const OutputFormat* format = FindFormat(request.format);
  if (format == nullptr) {
    err << "no output format \"" << request.format << "\"\n";
    return kFailed;
  }
  const bool several = request.files.size() > 1;
  Destination destination(out, request.output);
  bool anyFailed = false;
  bool broken = false;  // a writer stopped in the middle of its document
  if (format->make == nullptr) {
    anyFailed = !WriteModels(request, in, destination, err);
  } else {
    WriterSettings settings;
    settings.units = request.units;
    settings.several = several;
    settings.output = request.output;
    settings.caseName = request.caseName;
    for (const std::string& file : request.files) settings.anyModel |= IsModel(request, file);
    settings.title = request.title;
    settings.digits = request.digits;
    settings.tablePages = request.tablePages;
    settings.envelopePicture = request.envelopePicture;
    const WriterContext context{settings, destination, err};
    const std::unique_ptr<Writer> writer = format->make(context);
    for (const std::string& file : request.files) {
      const Outcome outcome = Solved(request, file, in, *writer);
      if (!outcome.Solved()) {
        anyFailed = true;
        err << NamedLines(FailureLines(outcome), file, several);
      } else if (!request.caseName.empty() && outcome.shape == OutcomeShape::Cases &&
                 outcome.Find(request.caseName) == nullptr) {
        anyFailed = true;
        err << NamedLines("no case or combination \"" + request.caseName + "\"\n", file, several);
        continue;
      }
      // Results too large to write are a failure of this input, told as the
      // solve's are.
      try {
        if (!writer->Add(outcome, file)) anyFailed = true;
      } catch (const std::bad_alloc&) {
        anyFailed = broken = true;
        err << NamedLines("Out of memory\n", file, several);
      } catch (const std::length_error&) {
        anyFailed = broken = true;
        err << NamedLines("Out of memory\n", file, several);
      }
      err << NamedLines(WarningLines(outcome), file, several);
    }
    try {
      if (!writer->Finish()) anyFailed = true;
    } catch (const std::bad_alloc&) {
      anyFailed = broken = true;
      err << "Out of memory\n";
    }
  }
  bool written = true;
  // A document a writer could not finish goes to no output file.
  try {
    written = destination.Finish(broken, err);
  } catch (const std::bad_alloc&) {
    err << "Out of memory\n";
    written = false;
  }
  out.flush();
  if (!out) {
    // The results could not be written out: say so, as a failed save does.
    const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    err << (full ? "Disk full" : "Device I/O error") << "\n";
    written = false;
  }
  return anyFailed || !written ? kFailed : 0;
}

}  // namespace truss
