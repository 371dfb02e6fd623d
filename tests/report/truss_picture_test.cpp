// truss-solve's picture of a solved truss, drawn through cairo: each example's
// layout places no label on another label or on a line, every bar's force is in
// the drawing or in the table under it, the arrows point the way their forces
// act with unsigned values, and the PNG shows each bar in the colour of its
// force's sign; the SVG reads back with rsvg-convert and the PDF with pdfinfo
// and pdftoppm where they are installed.

#include "report/truss_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/model_solve.h"
#include "report/json_report.h"
#include "report/solve_report.h"
#include "report/table_text.h"
#include "support/png_image.h"
#include "support/test_folder.h"
#include "support/truss_models.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

std::vector<fs::path> Examples() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".kce") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool Inside(Point p, const Box& box) {
  const Point d = p - box.centre;
  const Point normal{-box.axis.y, box.axis.x};
  return std::abs(Dot(d, box.axis)) <= box.halfWidth && std::abs(Dot(d, normal)) <= box.halfHeight;
}

// Points spread over a box, its corners and edges among them, no farther apart
// than `step`.
std::vector<Point> Samples(const Box& box, double step) {
  std::vector<Point> points;
  const Point normal{-box.axis.y, box.axis.x};
  const int across = std::max(2, static_cast<int>(std::ceil(2 * box.halfWidth / step)));
  const int up = std::max(2, static_cast<int>(std::ceil(2 * box.halfHeight / step)));
  for (int i = 0; i <= across; ++i) {
    for (int j = 0; j <= up; ++j) {
      const double u = -box.halfWidth + 2 * box.halfWidth * i / across;
      const double v = -box.halfHeight + 2 * box.halfHeight * j / up;
      points.push_back(box.centre + u * box.axis + v * normal);
    }
  }
  return points;
}

// Each label against every other one and against every line, by points: no
// point of one label lies in another, and no point of a line (its middle and
// both edges, every half point) in a label.
void ExpectNothingUnderTheLabels(const PictureLayout& p) {
  for (std::size_t a = 0; a < p.labels.size(); ++a) {
    const Box& box = p.labels[a].box;
    const double step = std::max(0.25, std::min(box.halfHeight, box.halfWidth) / 2);
    const std::vector<Point> points = Samples(box, step);
    for (std::size_t b = 0; b < p.labels.size(); ++b) {
      if (a == b) continue;
      const Box& other = p.labels[b].box;
      if (std::hypot(other.centre.x - box.centre.x, other.centre.y - box.centre.y) >
          other.halfWidth + other.halfHeight + box.halfWidth + box.halfHeight) {
        continue;
      }
      for (const Point& q : points) {
        ASSERT_FALSE(Inside(q, other))
            << "\"" << p.labels[a].text << "\" overlaps \"" << p.labels[b].text << "\"";
      }
    }
  }
  for (const PictureLine& line : p.lines) {
    if (line.dashed) continue;  // the deformed shape runs under the labels
    const Point along = line.b - line.a;
    const double length = std::hypot(along.x, along.y);
    const Point normal =
        length > 0 ? (0.5 * line.width / length) * Point{-along.y, along.x} : Point{0, 0};
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (const PictureLabel& label : p.labels) {
      const Box& box = label.box;
      for (int k = 0; k <= steps; ++k) {
        const Point q = line.a + (static_cast<double>(k) / steps) * along;
        for (const Point r : {q, q + normal, q - normal}) {
          ASSERT_FALSE(Inside(r, box)) << "\"" << label.text << "\" lies on a line";
        }
      }
    }
  }
}

PictureOptions InKilonewtons(const std::string& title = "picture") {
  PictureOptions options;
  options.title = title;
  options.units = *ParseUnits("kN,m");
  return options;
}

SolveReport Solved(const fs::path& file) {
  const Outcome outcome = SolveInputFile(file, InputKind::StructureFile, Precision::Double);
  if (!outcome.Solved()) throw std::runtime_error(file.string() + ": " + outcome.failure.message);
  return outcome.results.front().report;
}

// Each bar is in the drawing ("N: ...") or in the table ("bar N: ..."), once.
void ExpectEveryBarOnce(const PictureLayout& p, std::size_t bars) {
  std::vector<int> seen(bars + 1, 0);
  const std::regex drawn("^([0-9]+): .*"), listed("^bar ([0-9]+): .*");
  std::smatch m;
  for (const PictureLabel& label : p.labels) {
    if (std::regex_match(label.text, m, drawn)) ++seen[std::stoul(m[1])];
  }
  for (const std::string& row : p.leftOut) {
    if (std::regex_match(row, m, listed)) ++seen[std::stoul(m[1])];
  }
  for (std::size_t bar = 1; bar <= bars; ++bar) EXPECT_EQ(seen[bar], 1) << "bar " << bar;
}

TEST(PictureLayout, EveryExampleLabelledWithoutOverlapAndEveryBarOnce) {
  for (const fs::path& example : Examples()) {
    SCOPED_TRACE(example.filename().string());
    const SolveReport report = Solved(example);
    const PictureLayout p = MeasuredLayout(report, InKilonewtons());
    ASSERT_FALSE(p.labels.empty());
    ExpectNothingUnderTheLabels(p);
    ExpectEveryBarOnce(p, report.bars.size());
  }
}

// A lattice of 40 x 8 panels: most numbers find no room and go to the table.
TEST(PictureLayout, ADenseLatticeListsWhatFindsNoRoom) {
  const TestFolder dir("picture_dense");
  const fs::path file = dir / "lattice.kce";
  std::ofstream(file, std::ios::binary) << testing::StructureFileFor(testing::Lattice(40, 8));
  const SolveReport report = Solved(file);
  const PictureLayout p = MeasuredLayout(report, InKilonewtons());
  ExpectNothingUnderTheLabels(p);
  ExpectEveryBarOnce(p, report.bars.size());
  EXPECT_FALSE(p.leftOut.empty());
  EXPECT_GT(p.labels.size(), 40u);  // the outer chords at least
  EXPECT_GT(p.height, p.tableTop);  // the table has its room
}

// The bracket: bar 1 (0,0)-(3,0) in compression (15 kN), bar 2 (0,2)-(3,0) in
// tension (18.03 kN); node 2 at (3,0) loaded 10 kN down; node 1 pushes right with
// 15 kN, node 3 pulls left with 15 kN and up with 10 kN.
TEST(PictureLayout, BracketNumbersAndArrowsInTheirTrueDirections) {
  const SolveReport report = Solved(kExamples / "bracket.kce");
  PictureOptions options = InKilonewtons("Bracket");
  const PictureLayout p = MeasuredLayout(report, options);
  EXPECT_EQ(p.title, "Bracket");
  std::vector<std::string> texts;
  for (const PictureLabel& label : p.labels) texts.push_back(label.text);
  for (const char* text : {"1: 15 C", "2: 18.03 T", "10 kN", "15 kN", "1", "2", "3"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  }
  // Down, right, left, up on the page (y grows downwards).
  int down = 0, right = 0, left = 0, up = 0;
  for (const PictureArrow& arrow : p.arrows) {
    const Point d = arrow.tip - arrow.tail;
    if (arrow.ink == Ink::Load && d.y > 0 && d.x == 0) ++down;
    if (arrow.ink == Ink::Reaction && d.x > 0 && d.y == 0) ++right;
    if (arrow.ink == Ink::Reaction && d.x < 0 && d.y == 0) ++left;
    if (arrow.ink == Ink::Reaction && d.y < 0 && d.x == 0) ++up;
  }
  EXPECT_EQ(p.arrows.size(), 4u);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(up, 1);

  options.digits = 6;
  const PictureLayout precise = MeasuredLayout(report, options);
  EXPECT_TRUE(std::any_of(precise.labels.begin(), precise.labels.end(),
                          [](const PictureLabel& l) { return l.text == "2: 18.0278 T"; }));
}

// The roof truss model's envelope: each bar with its extremes over the
// combinations, no deformed shape, no arrows.
TEST(PictureLayout, AnEnvelopeShowsEachBarsExtremes) {
  std::ifstream in(kExamples / "roof-cases.json", std::ios::binary);
  const Outcome model =
      SolveInput({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                 InputKind::Json, Precision::Double);
  ASSERT_TRUE(model.Solved()) << model.failure.message;
  PictureOptions options = InKilonewtons();
  for (const BarEnvelope& b : model.envelope.bars) {
    options.extremes.emplace_back(b.tension, b.compression);
  }
  options.extremesOver = "combinations";
  const PictureLayout p = MeasuredLayout(model.results.back().report, options);
  EXPECT_TRUE(p.arrows.empty());
  EXPECT_EQ(p.magnification, 0);
  ExpectNothingUnderTheLabels(p);
  ExpectEveryBarOnce(p, model.envelope.bars.size());
  const BarEnvelope& bar8 = model.envelope.bars[7];
  const std::string expected = "8: " + SignificantDigits(-bar8.compression / 1000, 4) + " C";
  EXPECT_TRUE(std::any_of(p.labels.begin(), p.labels.end(), [&](const PictureLabel& l) {
    return l.text == expected;
  })) << expected;
  for (std::size_t k = 0; k < p.lines.size(); ++k) {
    EXPECT_FALSE(p.lines[k].dashed);
    const BarEnvelope& b = model.envelope.bars[static_cast<std::size_t>(p.lineBar[k] - 1)];
    EXPECT_EQ(p.lines[k].ink, b.tension >= -b.compression ? Ink::Tension : Ink::Compression);
  }
}

TEST(SignificantDigits, ShortPlainOrWithAnExponent) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {33.541019, 4, "33.54"},  {15000, 4, "15000"}, {123456, 4, "123500"}, {0.0125, 4, "0.0125"},
      {2.5E-7, 4, "2.5e-07"},   {1, 4, "1"},         {9.99996, 4, "10"},    {0, 4, "0"},
      {18.027756, 6, "18.0278"}};
  for (const Case& c : cases) EXPECT_EQ(SignificantDigits(c.value, c.digits), c.text) << c.value;
}

// How near the pixels around `at` (3 x 3, lines are drawn smoothed) come to
// an ink: the smallest largest difference of a channel.
double Nearness(const testing::RgbImage& image, Point at, Ink ink) {
  const truss::Colour c = InkColour(ink);
  double best = 1E9;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      const int x = static_cast<int>(std::lround(at.x)) + dx;
      const int y = static_cast<int>(std::lround(at.y)) + dy;
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const auto pixel = image.At(x, y);
      best = std::min(best, std::max({std::abs(pixel.r - c.r * 255), std::abs(pixel.g - c.g * 255),
                                      std::abs(pixel.b - c.b * 255)}));
    }
  }
  return best;
}

// The picture shows the ink there, and not one of the other force inks.
bool Shows(const testing::RgbImage& image, Point at, Ink ink) {
  const double near = Nearness(image, at, ink);
  if (!(near < 40)) return false;
  for (const Ink other : {Ink::Tension, Ink::Compression, Ink::NoForce}) {
    if (other != ink && Nearness(image, at, other) <= near) return false;
  }
  return true;
}

Ink ExpectedInk(const SolveReport& report, int bar) {
  double largest = 0;
  for (const BarReport& b : report.bars) largest = std::max(largest, std::abs(b.force));
  const double force = report.bars[static_cast<std::size_t>(bar - 1)].force;
  if (!(std::abs(force) > 1E-6 * largest)) return Ink::NoForce;
  return force > 0 ? Ink::Tension : Ink::Compression;
}

// The picture's bars in the colours of their forces' signs, at their middles.
void ExpectBarColours(const SolveReport& report, const PictureLayout& p,
                      const testing::RgbImage& image, double scale = 1) {
  ASSERT_EQ(p.lines.size(), p.lineBar.size());
  for (std::size_t k = 0; k < p.lines.size(); ++k) {
    if (p.lineBar[k] == 0) continue;
    const Point middle = scale * (0.5 * (p.lines[k].a + p.lines[k].b));
    EXPECT_TRUE(Shows(image, middle, ExpectedInk(report, p.lineBar[k]))) << "bar " << p.lineBar[k];
  }
}

std::size_t InkedPixels(const testing::RgbImage& image) {
  std::size_t inked = 0;
  for (const auto& pixel : image.pixels) inked += pixel.r < 250 || pixel.g < 250 || pixel.b < 250;
  return inked;
}

TEST(TrussPicture, PngOfEveryExampleShowsTheForcesColours) {
  for (const fs::path& example : Examples()) {
    SCOPED_TRACE(example.filename().string());
    const SolveReport report = Solved(example);
    const PictureOptions options = InKilonewtons(example.filename().string());
    const PictureLayout p = MeasuredLayout(report, options);
    const testing::RgbImage image =
        testing::DecodePng(PictureFile(report, Diagnosis{}, options, PictureFormat::Png));
    EXPECT_EQ(image.width, static_cast<int>(p.width));
    EXPECT_EQ(image.height, static_cast<int>(p.height));
    EXPECT_GT(InkedPixels(image), image.pixels.size() / 100);
    ExpectBarColours(report, p, image);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Have(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(TrussPicture, SvgReadsBackWithTheSameColours) {
  if (!Have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is not installed";
  const TestFolder dir("picture_svg");
  const SolveReport report = Solved(kExamples / "howe.kce");
  const PictureOptions options = InKilonewtons("Roof & truss");
  const PictureLayout p = MeasuredLayout(report, options);
  std::ofstream(dir / "howe.svg", std::ios::binary)
      << PictureFile(report, Diagnosis{}, options, PictureFormat::Svg);
  const std::string command =
      "rsvg-convert '" + (dir / "howe.svg").string() + "' -o '" + (dir / "howe.png").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const testing::RgbImage image = testing::DecodePng(ReadFile(dir / "howe.png"));
  // rsvg-convert draws a point of the page as 96/72 pixels.
  const double scale = static_cast<double>(image.width) / p.width;
  EXPECT_NEAR(scale, 96.0 / 72, 0.01);
  EXPECT_GT(InkedPixels(image), image.pixels.size() / 100);
  ExpectBarColours(report, p, image, scale);
}

// pdfinfo's page count of a PDF.
int Pages(const fs::path& pdf) {
  FILE* pipe = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string out;
  char buffer[512];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  pclose(pipe);
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("Pages:\\s+([0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

TEST(TrussPicture, PdfIsThePicturePageAndWithTablesTheirPagesAfter) {
  if (!Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
  const TestFolder dir("picture_pdf");
  const Outcome outcome =
      SolveInputFile(kExamples / "howe.kce", InputKind::StructureFile, Precision::Double);
  ASSERT_TRUE(outcome.Solved());
  const PictureOptions options = InKilonewtons("howe.kce");
  const std::string plain =
      PictureFile(outcome.results.front().report, *outcome.diagnosis, options, PictureFormat::Pdf);
  EXPECT_EQ(plain.rfind("%PDF-", 0), 0u);
  std::ofstream(dir / "plain.pdf", std::ios::binary) << plain;
  EXPECT_EQ(Pages(dir / "plain.pdf"), 1);
  const std::string command = "pdftoppm -png -r 40 -f 1 -l 1 -singlefile '" +
                              (dir / "plain.pdf").string() + "' '" + (dir / "page").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const testing::RgbImage page = testing::DecodePng(ReadFile(dir / "page.png"));
  EXPECT_GT(page.width, page.height);  // A4 lying down
  EXPECT_GT(InkedPixels(page), page.pixels.size() / 200);

  // The 13 bars and 8 nodes of the table format take a page of their own.
  std::ofstream(dir / "report.pdf", std::ios::binary) << PictureFile(
      outcome.results.front().report, *outcome.diagnosis, options, PictureFormat::Pdf, true);
  EXPECT_EQ(Pages(dir / "report.pdf"), 2);
  // A lattice of 1200 bars: its tables run over several pages.
  const fs::path lattice = dir / "lattice.kce";
  std::ofstream(lattice, std::ios::binary) << testing::StructureFileFor(testing::Lattice(100, 4));
  const Outcome large = SolveInputFile(lattice, InputKind::StructureFile, Precision::Double);
  ASSERT_TRUE(large.Solved());
  std::ofstream(dir / "large.pdf", std::ios::binary) << PictureFile(
      large.results.front().report, *large.diagnosis, options, PictureFormat::Pdf, true);
  const std::size_t lines =
      large.results.front().report.nodes.size() + large.results.front().report.bars.size();
  EXPECT_GE(Pages(dir / "large.pdf"), 1 + static_cast<int>(lines / 80));
}

}  // namespace
}  // namespace truss
