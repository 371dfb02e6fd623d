#include "report/solve_run.h"

#include <cerrno>
#include <filesystem>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "model/item_file.h"
#include "report/csv_report.h"
#include "report/json_report.h"
#include "report/solve_report.h"
#include "report/table_text.h"
#include "report/truss_picture.h"

namespace truss {

namespace {

constexpr int kFailed = 1;

// Standard input whole, up to the size of the largest file truss-solve reads.
SolveOutcome SolveStandardInput(std::istream& in, Precision precision) {
  std::string content;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kLargestSolvedFile) {
      SolveOutcome outcome;
      outcome.failure = {"Out of memory", 0, ""};
      return outcome;
    }
  }
  return SolveStructureText(content, precision);
}

// Each line of `lines` after "NAME: " when several structures are solved.
std::string Named(const std::string& lines, const std::string& name, bool several) {
  if (!several || lines.empty()) return lines;
  std::string named;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) named += name + ": " + line + "\n";
  return named;
}

// Where the results go: standard output as they are made, or a text written to
// the output file at the end.
class Destination {
 public:
  Destination(std::ostream& out, bool toFile) : out_(out), toFile_(toFile) {}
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

bool WriteOutput(const std::string& path, const std::string& content, std::ostream& err) {
  try {
    WriteFileSafely(path, content);
    return true;
  } catch (const WriteFault& fault) {
    err << "cannot write " << path << ": " << fault.what() << " (" << fault.Reason() << ")\n";
    return false;
  }
}

std::string Heading(const std::string& name) {
  return name + "\n" + std::string(name.size(), '=') + "\n\n";
}

}  // namespace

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
  std::string nodeRows, barRows;  // CSV
  bool anyFailed = false;
  const auto sink = [&destination](std::string_view piece) { destination(piece); };
  if (request.format == SolveFormat::Json && several) destination("[");
  for (std::size_t k = 0; k < request.files.size(); ++k) {
    const std::string& file = request.files[k];
    const SolveOutcome outcome = file == "-" ? SolveStandardInput(in, request.precision)
                                             : SolveStructureFile(file, request.precision);
    if (!outcome.report) {
      anyFailed = true;
      err << Named(FailureLines(outcome.failure), file, several);
    }
    switch (request.format) {
      case SolveFormat::Json:
        if (several) destination(k > 0 ? ",\n" : "\n");
        WriteJson(outcome, sink, several ? file : "");
        break;
      case SolveFormat::Table:
        if (several) destination((k > 0 ? "\n" : "") + Heading(file));
        if (outcome.report) {
          destination(TableText(*outcome.report, *outcome.diagnosis, request.units));
        } else if (several) {
          destination(FailureLines(outcome.failure));
        }
        break;
      case SolveFormat::Csv:
        if (outcome.report) {
          nodeRows += CsvRows(CsvTable::Nodes, *outcome.report, request.units, several ? file : "");
          barRows += CsvRows(CsvTable::Bars, *outcome.report, request.units, several ? file : "");
        }
        break;
      case SolveFormat::Svg:
      case SolveFormat::Pdf:
      case SolveFormat::Png:
        if (outcome.report) {
          PictureOptions options;
          options.title = request.title.empty() ? std::filesystem::path(file).filename().string()
                                                : request.title;
          options.units = request.units;
          options.digits = request.digits;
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
    }
    err << Named(WarningLines(outcome), file, several);
  }
  if (request.format == SolveFormat::Json && several) destination("\n]\n");

  bool written = true;
  if (request.format == SolveFormat::Csv) {
    const std::string nodes = CsvHeader(CsvTable::Nodes, request.units, several) + nodeRows;
    const std::string bars = CsvHeader(CsvTable::Bars, request.units, several) + barRows;
    if (toFile) {
      // Both tables or, when the first cannot be written, neither.
      if (!nodeRows.empty() || !barRows.empty()) {
        written = WriteOutput(CsvOutputName(request.output, "nodes"), nodes, err) &&
                  WriteOutput(CsvOutputName(request.output, "bars"), bars, err);
      }
    } else if (!nodeRows.empty() || !barRows.empty()) {
      destination(nodes + "\r\n" + bars);
    }
  } else if (toFile && !destination.Text().empty()) {
    written = WriteOutput(request.output, destination.Text(), err);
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
