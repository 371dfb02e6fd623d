// truss-solve's output formats: each a writer that takes the outcomes of the
// inputs one by one as they are solved, and one table that names the formats
// and makes their writers.  A new format is a new writer in a file of its own
// and one line in the table (formats.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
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
class FileInPieces;

// Where the results go: standard output as they are made, or the output file,
// put in place whole once everything is written (its pieces go to the file as
// they come, where the system lets a file be made unnamed first, else they are
// held and written at the end).  What a writer writes of one input while its
// solve goes on is held back until the solve is done: kept if it succeeds,
// dropped if not (its failure told instead); to standard output it goes then.
class Destination {
 public:
  // `file` empty: standard output.
  Destination(std::ostream& out, std::string file);
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  void operator()(std::string_view piece);
  // From here on the pieces are held (no-op when they already are).
  void Hold();
  // The pieces held go out, or are forgotten.
  void Release();
  void Drop();
  // The output file put in place if anything was written to it (false, with
  // the reason on `err`, when it cannot be); a writer that stopped in the
  // middle of its document (`broken`) leaves the file as it was.
  bool Finish(bool broken, std::ostream& err);

 private:
  void Open();
  std::uint64_t Size() const;
  std::ostream& out_;
  std::string file_;
  std::string text_;
  std::unique_ptr<FileInPieces> pieces_;
  bool opened_ = false;
  std::optional<std::uint64_t> held_;  // where the held pieces start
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
  // Whether the writer takes a model's results one by one as its solve makes
  // them (Result); the outcome Add is then given holds none of them.
  virtual bool TakesResults() const { return false; }
  // One result of the input `file` as its solve makes it, with the outcome so
  // far; before that input's Add.
  virtual void Result(const Outcome& /*head*/, const NamedResult& /*result*/,
                      const std::string& /*file*/) {}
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
