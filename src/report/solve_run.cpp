/*
 * Solves the requested structures one after another and sends their results to a stream or to
 * output files, with failures and warnings going to the error stream. For each input the loop
 * either converts the text to a model or solves it, then turns the outcome into text in the chosen
 * format. Text and picture pieces pass through one Destination, while CSV rows gather in strings
 * until the loop ends, because their headers depend on what the loop met. A failed input sets a
 * flag and the loop goes on, so the exit status is settled only after the last write and flush.
 */
#include "report/solve_run.h"

#include <cerrno>
#include <filesystem>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "base/fault.h"
#include "model/item_file.h"
#include "report/csv_report.h"
#include "report/json_report.h"
#include "report/model_solve.h"
#include "report/solve_report.h"
#include "report/table_text.h"
#include "report/truss_picture.h"

namespace truss {

namespace {

constexpr int kFailed = 1;

// Standard input whole, up to the size of the largest file truss-solve reads;
// Fault "Out of memory" beyond it.
std::string ReadStandardInput(std::istream& in) {
  std::string content;
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet its bytes still count, hence the gcount
  // test. With 70000 bytes the first read takes 65536, the second fails with 4464 in the buffer,
  // and the third gets none and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Tested after each block, so endless input is stopped at most one buffer past the limit.
    if (content.size() > kLargestSolvedFile) throw Fault("Out of memory");
  }
  return content;
}

// The text of a FILE, "-" being standard input.
std::string InputText(const std::string& file, std::istream& in) {
  return file == "-" ? ReadStandardInput(in) : ReadWholeFile(file, kLargestSolvedFile);
}

// The name must be longer than its ending, so a file called just ".json" is not taken for a model
// by name. Nor is "-", which needs modelInput.
bool IsModel(const SolveRequest& request, const std::string& file) {
  return request.modelInput || (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0);
}

// Each line of `lines` after "NAME: " when several structures are solved.
std::string Named(const std::string& lines, const std::string& name, bool several) {
  if (!several || lines.empty()) return lines;
  std::string named;
  // getline drops the line ends and one is put back after each line, so a closing newline in
  // `lines` yields no extra line holding only the name.
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) named += name + ": " + line + "\n";
  return named;
}

// Where the results go: standard output as they are made, or a text written to
// the output file at the end.
class Destination {
 public:
  Destination(std::ostream& out, bool toFile) : out_(out), toFile_(toFile) {}
  // Text for a file is held whole in memory, so the output file is not touched until every
  // structure has been handled.
  void operator()(std::string_view piece) {
    if (toFile_) {
      text_ += piece;
    } else {
      out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
  }
  const std::string& Text() const { return text_; }

 private:
  std::ostream& out_;
  bool toFile_;
  std::string text_;
};

// Turns a WriteFault into a message and false, which the caller needs for the exit status; other
// exceptions pass through.
bool WriteOutput(const std::string& path, const std::string& content, std::ostream& err) {
  try {
    WriteFileSafely(path, content);
    return true;
  } catch (const WriteFault& fault) {
    err << "cannot write " << path << ": " << fault.what() << " (" << fault.Reason() << ")\n";
    return false;
  }
}

bool IsText(SolveFormat format) {
  return format == SolveFormat::Table || format == SolveFormat::Json || format == SolveFormat::Csv;
}

// What a picture of a model shows without --case: the first combination, else
// the first case.
const NamedResult& FirstToDraw(const ModelOutcome& model) {
  for (const NamedResult& r : model.results) {
    if (r.combination) return r;
  }
  return model.results.front();
}

std::string Heading(const std::string& name) {
  return name + "\n" + std::string(name.size(), '=') + "\n\n";
}

}  // namespace

// "out.csv" with "nodes" gives "out-nodes.csv", and plain "out" gives the same. A prefix that is
// only ".csv" is kept whole, since nothing would be left of it.
std::string CsvOutputName(const std::string& output, const char* table) {
  std::string prefix = output;
  if (prefix.size() > 4 && prefix.compare(prefix.size() - 4, 4, ".csv") == 0) {
    prefix.resize(prefix.size() - 4);
  }
  return prefix + "-" + table + ".csv";
}

int RunSolve(const SolveRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
  const bool several = request.files.size() > 1;
  const bool toFile = !request.output.empty();
  Destination destination(out, toFile);
  // Rows of all files are kept apart by table, because each table is written once, under a single
  // header, after the loop.
  std::string nodeRows, barRows;            // CSV
  bool caseColumn = false;                  // a model's rows name their case
  std::string envelopeBars, envelopeNodes;  // a model's envelopes
  bool anyFailed = false;
  int documents = 0;  // in a JSON list of several
  const auto sink = [&destination](std::string_view piece) { destination(piece); };
  // The list's punctuation is written around the documents: two of them come out as "[", newline,
  // first, comma, newline, second, newline, "]". `documents` counts those written rather than
  // files read, so a skipped file leaves no stray comma.
  if (request.format == SolveFormat::Json && several) destination("[");
  for (std::size_t k = 0; k < request.files.size(); ++k) {
    const std::string& file = request.files[k];
    if (request.format == SolveFormat::Model) {
      // A structure file's JSON model, as the model reader takes it.
      try {
        destination(StructureModelOfText(InputText(file, in)));
      } catch (const Fault& fault) {
        anyFailed = true;
        err << Named(std::string(fault.what()) + "\n", file, several);
      }
      continue;
    }
    // From here on a filled `model` means that all its cases are reported; otherwise `outcome`
    // holds the one result to show.
    SolveOutcome outcome;
    std::optional<ModelOutcome> model;
    std::vector<std::pair<double, double>> extremes;  // of an envelope picture
    std::string extremesOver;
    std::string title = request.title;  // of a picture
    if (IsModel(request, file)) {
      try {
        model = SolveModelText(InputText(file, in), request.precision);
      } catch (const Fault& fault) {
        // A reading fault is put in the form of a failed solve, so the block below reports both
        // kinds.
        model = ModelOutcome{};
        model->failure = {fault.what(), 0, ""};
      }
      if (!model->Solved()) {
        anyFailed = true;
        err << Named(FailureLines(model->failure), file, several);
        // WarningLines takes a SolveOutcome, so the model's diagnosis is wrapped in one that has
        // no report.
        if (model->diagnosis) {
          SolveOutcome described;
          described.diagnosis = model->diagnosis;
          err << Named(WarningLines(described), file, several);
        }
        // A model that cannot be read has nothing to show; a failed solve is told
        // in JSON as a structure's is.
        if (request.format == SolveFormat::Json && !model->modelError) {
          if (several) destination(documents++ > 0 ? ",\n" : "\n");
          WriteModelJson(*model, sink, several ? file : "");
        }
        continue;
      }
      if (!request.caseName.empty() || !IsText(request.format)) {
        // One case or combination (the first combination, else the first case,
        // for a picture) as a structure's results.
        const NamedResult* chosen = FindResult(*model, request.caseName);
        // Without a case name the lookup's answer is replaced, so the null test below matters only
        // for a name that was asked for.
        if (request.caseName.empty()) chosen = &FirstToDraw(*model);
        if (chosen == nullptr) {
          anyFailed = true;
          err << Named("no case or combination \"" + request.caseName + "\"\n", file, several);
          continue;
        }
        // Copied out before model.reset(), because `chosen` points into the model.
        outcome.report = chosen->report;
        outcome.diagnosis = model->diagnosis;
        if (title.empty()) title = model->title;
        if (request.envelopePicture) {
          for (const BarEnvelope& b : model->envelope.bars) {
            extremes.emplace_back(b.tension, b.compression);
          }
          extremesOver = model->envelope.overCombinations ? "combinations" : "cases";
        }
        // Emptying `model` sends the chosen case through the same branches below as a plain
        // structure's result.
        model.reset();
      }
    } else {
      try {
        outcome = file == "-" ? SolveStructureText(ReadStandardInput(in), request.precision)
                              : SolveStructureFile(file, request.precision);
      } catch (const Fault& fault) {
        outcome.failure = {fault.what(), 0, ""};
      }
      // No `continue` here: the failed outcome still reaches the switch, where JSON writes it, a
      // table of several files shows it under its heading, and CSV adds no rows.
      if (!outcome.report) {
        anyFailed = true;
        err << Named(FailureLines(outcome.failure), file, several);
      }
    }
    std::vector<std::string> leading;
    if (several) leading.push_back(file);
    switch (request.format) {
      case SolveFormat::Json:
        if (several) destination(documents++ > 0 ? ",\n" : "\n");
        if (model) {
          WriteModelJson(*model, sink, several ? file : "");
        } else {
          WriteJson(outcome, sink, several ? file : "");
        }
        break;
      case SolveFormat::Table:
        if (several) destination((k > 0 ? "\n" : "") + Heading(file));
        if (model) {
          destination(ModelTableText(*model, request.units));
        } else if (outcome.report) {
          destination(TableText(*outcome.report, *outcome.diagnosis, request.units));
        } else if (several) {
          destination(FailureLines(outcome.failure));
        }
        break;
      case SolveFormat::Csv:
        if (model) {
          // Every case and combination, named in a column of their own.
          caseColumn = true;
          envelopeBars += EnvelopeCsvRows(CsvTable::Bars, *model, request.units, leading);
          envelopeNodes += EnvelopeCsvRows(CsvTable::Nodes, *model, request.units, leading);
          for (const NamedResult& r : model->results) {
            // A fresh copy for each result, so case names do not pile up. File first, then case,
            // must match the order of `names` in the header below.
            std::vector<std::string> fields = leading;
            fields.push_back(r.name);
            nodeRows += CsvRows(CsvTable::Nodes, r.report, request.units, fields);
            barRows += CsvRows(CsvTable::Bars, r.report, request.units, fields);
          }
        } else if (outcome.report) {
          nodeRows += CsvRows(CsvTable::Nodes, *outcome.report, request.units, leading);
          barRows += CsvRows(CsvTable::Bars, *outcome.report, request.units, leading);
        }
        break;
      case SolveFormat::Svg:
      case SolveFormat::Pdf:
      case SolveFormat::Png:
        if (outcome.report) {
          PictureOptions options;
          // A title from the request wins, then the model's own, then the file name without its
          // directories: "jobs/roof.txt" gives "roof.txt".
          options.title = title.empty() ? std::filesystem::path(file).filename().string() : title;
          options.units = request.units;
          options.digits = request.digits;
          options.extremes = extremes;
          options.extremesOver = extremesOver;
          const PictureFormat format = request.format == SolveFormat::Svg   ? PictureFormat::Svg
                                       : request.format == SolveFormat::Pdf ? PictureFormat::Pdf
                                                                            : PictureFormat::Png;
          try {
            destination(PictureFile(*outcome.report, *outcome.diagnosis, options, format,
                                    request.tablePages));
          } catch (const std::bad_alloc&) {
            err << Named("Out of memory\n", file, several);
            anyFailed = true;
          } catch (const std::runtime_error& error) {
            err << Named(std::string("cannot draw the picture: ") + error.what() + "\n", file,
                         several);
            anyFailed = true;
          }
        }
        break;
      case SolveFormat::Model:
        break;
    }
    if (model) {
      SolveOutcome described;
      described.diagnosis = model->diagnosis;
      err << Named(WarningLines(described), file, several);
    } else {
      err << Named(WarningLines(outcome), file, several);
    }
  }
  if (request.format == SolveFormat::Json && several) destination("\n]\n");

  bool written = true;
  if (request.format == SolveFormat::Csv) {
    std::vector<std::string> names;
    if (several) names.push_back("file");
    if (caseColumn) names.push_back("case");
    // The header makes this text non-empty even without results, so the tests below look at the
    // rows instead.
    const std::string nodes = CsvHeader(CsvTable::Nodes, request.units, names) + nodeRows;
    const std::string bars = CsvHeader(CsvTable::Bars, request.units, names) + barRows;
    // Envelope rows span the cases and were built with `leading` alone, so their header gets no
    // "case" column.
    std::vector<std::string> fileName;
    if (several) fileName.push_back("file");
    const std::string envelopes =
        envelopeBars.empty()
            ? ""
            : EnvelopeCsvHeader(CsvTable::Bars, request.units, fileName) + envelopeBars;
    const std::string nodeEnvelopes =
        envelopeNodes.empty()
            ? ""
            : EnvelopeCsvHeader(CsvTable::Nodes, request.units, fileName) + envelopeNodes;
    if (toFile) {
      // The tables one after another; when one cannot be written, none after it.
      if (!nodeRows.empty() || !barRows.empty()) {
        written = WriteOutput(CsvOutputName(request.output, "nodes"), nodes, err) &&
                  WriteOutput(CsvOutputName(request.output, "bars"), bars, err);
      }
      if (written && !envelopes.empty()) {
        written = WriteOutput(CsvOutputName(request.output, "envelope-bars"), envelopes, err) &&
                  WriteOutput(CsvOutputName(request.output, "envelope-nodes"), nodeEnvelopes, err);
      }
    } else if (!nodeRows.empty() || !barRows.empty()) {
      std::string tables = nodes + "\r\n" + bars;
      if (!envelopes.empty()) tables += "\r\n" + envelopes + "\r\n" + nodeEnvelopes;
      destination(tables);
    }
  } else if (toFile && !destination.Text().empty()) {
    written = WriteOutput(request.output, destination.Text(), err);
  }
  // Flushed before the stream is tested, since a write error may not show until the buffered text
  // goes out.
  out.flush();
  if (!out) {
    // The results could not be written out: say so, as a failed save does.
    const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    err << (full ? "Disk full" : "Device I/O error") << "\n";
    written = false;
  }
  // One failed file among three gives status 1, though the results of the other two have been
  // written.
  return anyFailed || !written ? kFailed : 0;
}

}  // namespace truss
