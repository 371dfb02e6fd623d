/*
 * Keeps the one table of output formats and carries a writer's text to its target. FormatsHelp and
 * FindFormat both walk that table, so a new entry shows up in the help and the lookup at once.
 * Destination takes a document piece by piece and passes it to a file written in pieces, to a text
 * in memory or straight to the stream. Between Hold and then Release or Drop the newest pieces can
 * still be taken back, and Finish puts a file in place. A WriteFault ends here as a line on err
 * and a false result.
 */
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
  // Built on the first call and kept until the program ends, so pointers into it stay good. The
  // "model" entry has no maker, so a caller must test for that before making a writer.
  static const std::vector<OutputFormat> formats = {
      {"table", "a table to read (the default);\n", false, false, MakeTableWriter},
      {"json",
       "one JSON document, always in N, m and Pa (a list\n"
       "of them for several files);\n",
       false, false, MakeJsonWriter},
      {"csv",
       "the nodes and the bars as two CSV tables with a\n"
       "header row (with several files, a first column names\n"
       "the file);\n",
       false, false, MakeCsvWriter},
      {"svg", "", true, false, MakeSvgWriter},
      {"pdf", "", true, true, MakePdfWriter},
      {"png",
       "a picture of the solved truss for a\n"
       "report (one FILE only; pdf and png need --output):\n"
       "bar and node numbers, each bar's force in tension\n"
       "(T) or compression (C), loads, reactions, supports\n"
       "and the deformed shape; numbers that find no room in\n"
       "the drawing are listed under it.\n",
       true, true, MakePngWriter},
      {"model",
       "the JSON model of a structure file, its loads as\n"
       "one case named \"file\".\n",
       false, false, nullptr},
  };
  return formats;
}

std::string FormatsHelp(std::size_t indent) {
  // Formats with no help of their own share the next one's: "svg, pdf, png: ...".
  std::string help, names;
  const std::string margin(indent, ' ');
  for (const OutputFormat& format : OutputFormats()) {
    // Names pile up until an entry has a help text: svg and pdf have none, so png's text opens
    // with "svg, pdf, png: ". The last entry therefore needs a help text, or the names gathered by
    // then are never printed.
    names += (names.empty() ? "" : ", ") + std::string(format.name);
    if (format.help.empty()) continue;
    std::string_view text = format.help;
    std::string first = names + ": ";
    names.clear();
    bool start = true;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      help += start ? margin + first : margin + "  ";
      help += line;
      help += '\n';
      start = false;
      // A last line without a line end gives npos, and npos + 1 would wrap to 0, remove nothing
      // and loop for ever.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  }
  return help;
}

const OutputFormat* FindFormat(std::string_view name) {
  for (const OutputFormat& format : OutputFormats()) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

Destination::Destination(std::ostream& out, std::string file) : out_(out), file_(std::move(file)) {}

Destination::~Destination() = default;

void Destination::Open() {
  // Tried once only: when no file in pieces comes back, pieces_ stays null and the text gathers in
  // text_ for Finish to write whole.
  if (opened_ || file_.empty()) return;
  opened_ = true;
  pieces_ = FileInPieces::Open(file_);
}

std::uint64_t Destination::Size() const {
  return pieces_ ? pieces_->Size() : text_.size();
}

void Destination::operator()(std::string_view piece) {
  Open();
  if (pieces_) {
    pieces_->Append(piece);
  } else if (!file_.empty() || held_) {
    text_ += piece;
  } else {
    out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

void Destination::Hold() {
  Open();
  // The file is opened first so that the mark is measured where the pieces will go. A second Hold
  // keeps the earlier mark, and a mark of 0 still counts as a hold.
  if (!held_) held_ = Size();
}

void Destination::Release() {
  if (!held_) return;
  // With a file the pieces already lie in their place and only the mark goes. For the stream, what
  // gathered since Hold is written now and cut from text_, so that it is not written twice.
  if (file_.empty()) {
    const auto from = static_cast<std::size_t>(*held_);
    out_.write(text_.data() + from, static_cast<std::streamsize>(text_.size() - from));
    text_.resize(from);
  }
  held_.reset();
}

void Destination::Drop() {
  if (!held_) return;
  if (pieces_) {
    pieces_->Truncate(*held_);
  } else {
    text_.resize(static_cast<std::size_t>(*held_));
  }
  held_.reset();
}

bool Destination::Finish(bool broken, std::ostream& err) {
  // True here means that no write failed, not that a file was written: a broken or empty document
  // is not committed.
  if (file_.empty() || broken || Size() == 0) return true;
  if (!pieces_) return WriteOutput(file_, text_, err);
  try {
    pieces_->Commit();
    return true;
  } catch (const WriteFault& fault) {
    err << "cannot write " << file_ << ": " << fault.what() << " (" << fault.Reason() << ")\n";
    return false;
  }
}

std::string NamedLines(const std::string& lines, const std::string& name, bool several) {
  // Unchanged text comes back as it is, even without a last line end. Otherwise each line gets
  // one: "a\nb" for the name f becomes "f: a\nf: b\n".
  if (!several || lines.empty()) return lines;
  std::string named;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) named += name + ": " + line + "\n";
  return named;
}

bool WriteOutput(const std::string& path, const std::string& content, std::ostream& err) {
  return WriteOutputs({{path, content}}, err);
}

bool WriteOutputs(const std::vector<FileToWrite>& files, std::ostream& err) {
  try {
    WriteFilesSafely(files);
    return true;
  } catch (const WriteFault& fault) {
    err << "cannot write " << fault.Path().string() << ": " << fault.what() << " ("
        << fault.Reason() << ")\n";
    return false;
  }
}

const Outcome& Chosen(const Outcome& outcome, const std::string& caseName, Outcome& narrowed) {
  // The result refers either to `outcome` or to the caller's `narrowed`, so both must outlive its
  // use. The name must be one that Find knows, since what it returns is dereferenced at once.
  if (caseName.empty() || outcome.shape != OutcomeShape::Cases) return outcome;
  narrowed = Narrowed(outcome, *outcome.Find(caseName));
  return narrowed;
}

}  // namespace truss
