// The public face as a program outside sees it: a model built by names and
// solved, results looked up by name and number, the files it reads, and each
// kind of error with what it names.

#include <gtest/gtest.h>
#include <truss/model.h>
#include <truss/report.h>
#include <truss/solve.h>
#include <truss/version.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

// A symmetric roof triangle: pin A, roller B, apex C loaded by P down.
truss::Model Triangle(double load) {
  truss::Model m;
  m.SetDefaults({.E = 2.1e11, .A = 1e-3});
  m.AddNode("A", 0, 0, truss::Fix::XY);
  m.AddNode("B", 4, 0, truss::Fix::Y);
  m.AddNode("C", 2, 2);
  m.AddBar("A", "B", {.name = "tie"});
  m.AddBar("B", "C");
  m.AddBar("C", "A", {.A = 2e-3});
  m.AddCase("snow").Load("C", 0, -load);
  return m;
}

TEST(Api, ABuiltModelIsSolvedAndItsResultsFoundByName) {
  truss::Model m = Triangle(10e3);
  m.AddCase("wind").Load("C", 1000, 0);
  m.AddCombination("ULS", {{"snow", 1.5}, {"wind", 0.9}});
  const truss::Results r = truss::Solve(m);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"snow", "wind", "ULS"}));
  EXPECT_EQ(r.Shown().Name(), "ULS");
  EXPECT_TRUE(r.Shown().IsCombination());
  // Statics of the triangle: the tie takes P/2, each rafter P/sqrt(2) in compression.
  const truss::CaseResults snow = r.Case("snow");
  EXPECT_NEAR(snow.Bar("tie").force, 5000, 1e-6);
  EXPECT_EQ(snow.Bar(1).name, "tie");
  EXPECT_NEAR(snow.Bar(3).force, -10e3 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(snow.Bar(3).stress, snow.Bar(3).force / 2e-3, 1e-3);
  EXPECT_NEAR(snow.Node("A").ry + snow.Node("B").ry, 10e3, 1e-6);
  EXPECT_EQ(snow.Node("C").number, 3);
  EXPECT_TRUE(snow.Node("A").fixedX && snow.Node("A").fixedY);
  EXPECT_LT(snow.Node("C").uy, 0);
  const truss::CaseResults uls = r.Case("ULS");
  EXPECT_NEAR(uls.Bar(2).force, 1.5 * snow.Bar(2).force + 0.9 * r.Case("wind").Bar(2).force, 1e-9);
  EXPECT_STREQ(truss::Version(), TRUSS_VERSION_STRING);
}

// The threads a solve takes change no bit of its results: a lattice of 40 x 40
// panels (4,800 bars, its loops and its cases' block on several threads) with
// eighteen cases, one and eight threads.
TEST(Api, TheThreadsChangeNoBitOfTheResults) {
  truss::Model m;
  m.SetDefaults({.E = 2.1e11, .A = 1e-3});
  constexpr int kPanels = 40;
  auto name = [](int i, int j) { return std::to_string(i) + "," + std::to_string(j); };
  for (int i = 0; i <= kPanels; ++i) {
    for (int j = 0; j <= kPanels; ++j) {
      m.AddNode(name(i, j), i, j, i == 0 ? truss::Fix::XY : truss::Fix::None);
      if (i > 0) m.AddBar(name(i - 1, j), name(i, j));
      if (j > 0) m.AddBar(name(i, j - 1), name(i, j));
      if (i > 0 && j > 0) m.AddBar(name(i - 1, j - 1), name(i, j));
    }
  }
  for (int c = 1; c <= 18; ++c) {
    m.AddCase("case " + std::to_string(c)).Load(name(kPanels, c), 100.0 * c, -1000);
  }
  const truss::Results one = truss::Solve(m, {.threads = 1});
  const truss::Results eight = truss::Solve(m, {.threads = 8});
  for (const std::string& c : one.Names()) {
    for (int bar = 1; bar <= 3 * kPanels * kPanels + 2 * kPanels; ++bar) {
      ASSERT_EQ(one.Case(c).Bar(bar).force, eight.Case(c).Bar(bar).force) << c << ", bar " << bar;
    }
    ASSERT_EQ(one.Case(c).Node(name(kPanels, kPanels)).uy,
              eight.Case(c).Node(name(kPanels, kPanels)).uy)
        << c;
  }
}

TEST(Api, LookupsOfWhatIsNotThereAreErrors) {
  const truss::Results r = truss::Solve(Triangle(1000));
  EXPECT_THROW(r.Case("rain"), truss::Error);
  EXPECT_THROW(r.Case("snow").Node("D"), truss::Error);
  EXPECT_THROW(r.Case("snow").Bar(4), truss::Error);
  EXPECT_THROW(r.Case("snow").Bar("strut"), truss::Error);
}

TEST(Api, AModelErrorNamesTheMemberAndAMechanismItsNode) {
  truss::Model m = Triangle(1000);
  m.AddBar("C", "D");
  try {
    truss::Solve(m);
    ADD_FAILURE() << "a bar to a node not added solved";
  } catch (const truss::ModelError& error) {
    EXPECT_EQ(error.Where(), "bars[3].to");
    EXPECT_EQ(error.Why(), "no node \"D\"");
  }
  truss::Model loose;
  loose.SetDefaults({.E = 2.1e11, .A = 1e-3});
  loose.AddNode("left", 0, 0, truss::Fix::XY);
  loose.AddNode("right", 4, 0);
  loose.AddNode("top", 2, 2);
  loose.AddBar("left", "right");
  loose.AddBar("right", "top");
  loose.AddCase("snow").Load("top", 0, -1000);
  try {
    truss::Solve(loose);
    ADD_FAILURE() << "a mechanism solved";
  } catch (const truss::MechanismError& error) {
    EXPECT_EQ(error.Node(), "top");
    EXPECT_EQ(error.Direction(), "x");
  }
}

// A number beyond double precision is an Error (no mechanism) whose message
// names where it was met, as truss-solve's two lines do.
TEST(Api, AnOverflowIsAnErrorThatNamesItsPlace) {
  truss::Model m = Triangle(1000);
  m.AddCombination("ULS", {{"snow", 1e308}});
  try {
    truss::Solve(m);
    ADD_FAILURE() << "a load beyond double precision solved";
  } catch (const truss::MechanismError& error) {
    ADD_FAILURE() << error.what();
  } catch (const truss::Error& error) {
    EXPECT_STREQ(error.what(),
                 "Overflow\noverflow: combination \"ULS\": node \"C\": load in y beyond double "
                 "precision");
  }
}

TEST(Api, FilesAreReadAsTrussSolveReadsThem) {
  // A structure file keeps its shape: its one case "file", nodes by number.
  const truss::Results howe = truss::Solve(truss::ReadModel((kExamples / "howe.kce").string()));
  EXPECT_EQ(howe.Names(), std::vector<std::string>{"file"});
  std::ostringstream json;
  truss::WriteJson(howe, json);
  const nlohmann::json document = nlohmann::json::parse(json.str());
  EXPECT_TRUE(document.contains("nodes"));
  EXPECT_EQ(howe.Case("file").Bar(1).force, document["bars"][0]["force"].get<double>());
  EXPECT_EQ(howe.Case("file").Node("1").ry, document["nodes"][0]["ry"].get<double>());

  // A model read, then changed, solves as the model it has become.
  truss::Model roof = truss::ReadModel((kExamples / "roof-cases.json").string());
  const truss::Results before = truss::Solve(roof);
  roof.AddCase("extra").Load(before.Case(before.Names().front()).NodeNumber(2).name, 0, -1);
  EXPECT_EQ(truss::Solve(roof).Names().size(), before.Names().size() + 1);
  // Its JSON reads back to the same results.
  const fs::path copy = fs::temp_directory_path() / "truss-api-test.json";
  std::ofstream(copy) << roof.ToJson();
  const truss::Results again = truss::Solve(truss::ReadModel(copy.string()));
  fs::remove(copy);
  EXPECT_EQ(again.Case("extra").Bar(1).force, truss::Solve(roof).Case("extra").Bar(1).force);

  EXPECT_THROW(truss::ReadModel((kExamples / "no-such.kce").string()), truss::ModelError);
}

TEST(Api, APictureIsWrittenWholeInTheFormatOfItsName) {
  const truss::Results r = truss::Solve(Triangle(1000));
  const fs::path svg = fs::temp_directory_path() / "truss-api-test.svg";
  truss::WritePicture(r, svg.string());
  std::ifstream in(svg);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_THROW(truss::WritePicture(r, "triangle.gif"), truss::Error);
  EXPECT_THROW(truss::WritePicture(r, svg.string(), "rain"), truss::Error);
}

// Results and cases outlive what made them: a case of a result solved and
// dropped in one statement, a load case of a model that was moved.
TEST(Api, ACaseKeepsItsResultsAndALoadCaseItsModel) {
  const truss::CaseResults snow = truss::Solve(Triangle(1000)).Case("snow");
  EXPECT_EQ(snow.Name(), "snow");
  EXPECT_NEAR(snow.Bar("tie").force, 500, 1e-9);

  truss::Model m = Triangle(1000);
  truss::LoadCase wind = m.AddCase("wind");
  truss::Model moved = std::move(m);
  wind.Load("C", 2000, 0);
  EXPECT_GT(truss::Solve(moved).Case("wind").Node("B").ux, 0);
}

TEST(Api, ATextThatIsNotUtf8IsAModelError) {
  truss::Model m = Triangle(1000);
  m.AddNode("K\xe8", 9, 9);
  EXPECT_THROW(truss::Solve(m), truss::ModelError);
  EXPECT_THROW(static_cast<void>(m.ToJson()), truss::ModelError);
}

// A file's kind is told by its name in any case: HOWE.KCE is a structure file, a
// picture named .PNG or .Pdf is one.
TEST(Api, AFilesKindIsToldByItsNameInAnyCase) {
  const fs::path dir = fs::temp_directory_path() / "truss-api-case-test";
  fs::create_directories(dir);
  fs::copy_file(kExamples / "howe.kce", dir / "HOWE.KCE", fs::copy_options::overwrite_existing);
  const truss::Results howe = truss::Solve(truss::ReadModel((dir / "HOWE.KCE").string()));
  EXPECT_EQ(howe.Names(), std::vector<std::string>{"file"});
  const truss::Results r = truss::Solve(Triangle(1000));
  struct Case {
    const char* name;
    std::string start;  // of the file written
  };
  const Case cases[] = {{"t.PNG", "\x89PNG"}, {"t.Pdf", "%PDF-"}, {"t.SVG", "<?xml"}};
  for (const Case& c : cases) {
    truss::WritePicture(r, (dir / c.name).string());
    std::ifstream in(dir / c.name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.substr(0, c.start.size()), c.start) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
