// truss-solve's output formats: each a writer that takes the outcomes of the
// inputs one by one as they are solved, and one table that names the formats
// and makes their writers.  A new format is a new writer in a file of its own
// and one line in the table (formats.cpp).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/outcome.h"
#include "report/units.h"

namespace truss {

struct FileToWrite;

// Where the results go: standard output as they are made, or a text written to
// the output file at the end.
class Destination {
 public:
  Destination(std::ostream& out, bool toFile) : out_(out), toFile_(toFile) {}
  void operator()(std::string_view piece);
  const std::string& Text() const { return text_; }

 private:
  std::ostream& out_;
  bool toFile_;
  std::string text_;
};

// What a writer is asked for, from the command line.
struct WriterSettings {
  Units units;
  bool several = false;  // more than one input: each one's results are named by it
  // Empty: standard output.  For CSV a prefix: PREFIX-nodes.csv and
  // PREFIX-bars.csv (a ".csv" at its end, in any case, is dropped first), replaced
  // together.
  std::string output;
  std::string caseName;  // of a model: its one case or combination to show
  // Some input is a JSON model: the CSV tables have a column naming the case,
  // unless one is chosen, and one naming each node and bar.
  bool anyModel = false;
  // The picture's: its title (none given: the model's, else the file's name; an
  // empty one leaves the title out), the significant digits of its numbers, the
  // table pages after a PDF's, and a model's envelope instead of one result.
  std::optional<std::string> title;
  int digits = 4;
  bool tablePages = false;
  bool envelopePicture = false;
};

struct WriterContext {
  const WriterSettings& settings;
  Destination& destination;
  std::ostream& err;  // messages, each line named by its input when there are several
};

class Writer {
 public:
  virtual ~Writer() = default;
  // One input's outcome, solved or not, in its turn; `file` as given.  False
  // when its results could not be made (the reason told on the context's err).
  virtual bool Add(const Outcome& outcome, const std::string& file) = 0;
  // After the last input; false when the results could not be written out.
  virtual bool Finish() { return true; }
};

struct OutputFormat {
  std::string_view name;
  // The help's lines for it after the name, each ending in a line end.
  std::string_view help;
  bool picture = false;    // draws one input
  bool needsFile = false;  // binary: written only to --output FILE
  // The writer; none for "model", which writes an input's model instead of
  // solving it.
  std::unique_ptr<Writer> (*make)(const WriterContext& context) = nullptr;
};

// The formats in the order the help lists them.
const std::vector<OutputFormat>& OutputFormats();
// The formats' help, each format's lines after its name, `indent` blanks in.
std::string FormatsHelp(std::size_t indent);
// The format of that name, or none.
const OutputFormat* FindFormat(std::string_view name);

// Each line of `lines` after "NAME: " when there are several inputs.
std::string NamedLines(const std::string& lines, const std::string& name, bool several);

// The names of the CSV files an output prefix stands for (PREFIX-TABLE.csv).
std::string CsvOutputName(const std::string& output, const char* table);

// `content` written whole to `path` or not at all; false with the reason on
// `err` when it cannot be.
bool WriteOutput(const std::string& path, const std::string& content, std::ostream& err);
// The files of one output (the CSV tables) written together or not at all
// (WriteFilesSafely); false with the reason on `err`, naming the file that could
// not be written.
bool WriteOutputs(const std::vector<FileToWrite>& files, std::ostream& err);

// The outcome as a writer shows it: a model narrowed to the case or combination
// asked for (made in `narrowed`), else the outcome itself.  Needs a solved
// outcome that has that result.
const Outcome& Chosen(const Outcome& outcome, const std::string& caseName, Outcome& narrowed);

}  // namespace truss
