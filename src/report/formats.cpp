#include <filesystem>
#include <ostream>
#include <sstream>

#include "model/whole_file.h"
#include "report/solve_report.h"
#include "report/writer.h"

namespace truss {

// Each writer's maker, in the writer's own file.
std::unique_ptr<Writer> MakeTableWriter(const WriterContext& context);
std::unique_ptr<Writer> MakeJsonWriter(const WriterContext& context);
std::unique_ptr<Writer> MakeCsvWriter(const WriterContext& context);
std::unique_ptr<Writer> MakeSvgWriter(const WriterContext& context);
std::unique_ptr<Writer> MakePdfWriter(const WriterContext& context);
std::unique_ptr<Writer> MakePngWriter(const WriterContext& context);

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {"table", false, false, MakeTableWriter}, {"json", false, false, MakeJsonWriter},
      {"csv", false, false, MakeCsvWriter},     {"svg", true, false, MakeSvgWriter},
      {"pdf", true, true, MakePdfWriter},       {"png", true, true, MakePngWriter},
      {"model", false, false, nullptr},
  };
  return formats;
}

const OutputFormat* FindFormat(std::string_view name) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

void Destination::operator()(std::string_view piece) {
  if (toFile_) {
    text_ += piece;
  } else {
    out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

std::string NamedLines(const std::string& lines, const std::string& name, bool several) {
  if (!several || lines.empty()) return lines;
  std::string named;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) named += name + ": " + line + "\n";
  return named;
}

bool WriteOutput(const std::string& path, const std::string& content, std::ostream& err) {
  try {
    WriteFileSafely(path, content);
    return true;
  } catch (const WriteFault& fault) {
    err << "cannot write " << path << ": " << fault.what() << " (" << fault.Reason() << ")\n";
    return false;
  }
}

const Outcome& Chosen(const Outcome& outcome, const std::string& caseName, Outcome& narrowed) {
  if (caseName.empty() || outcome.shape != OutcomeShape::Cases) return outcome;
  narrowed = Narrowed(outcome, *outcome.Find(caseName));
  return narrowed;
}

}  // namespace truss
