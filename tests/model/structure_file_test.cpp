// Reading and writing structure files as text: the exact bytes written in every
// structure state, what a file's text reads into, the refusal of damaged files,
// and that whatever is written reads back to the same structure.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "draw/viewport.h"
#include "model/node_numbering.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_file.h"
#include "support/example_file.h"

namespace truss {
namespace {

using truss::testing::kExampleFile;
using truss::testing::kTwoBarLines;

// Checks the text form of a structure in both directions: StructureFileText against exact expected
// bytes, ReadStructure against structures built by hand, and then the two chained. Small helpers
// build the structures, supports, loads and node tables in the 1-based layout the model uses. The
// structure's flag decides where supports and loads come from: with flag 2 and a filled node table
// they are taken from that table, otherwise from the lists. As flag 2 is written as 1, the round
// trip compares the supports and loads per node and not the lists themselves.
struct Bar {
  float x1, y1, x2, y2, E, A;
};

// The capacity of n + 10 is part of what is compared: ReadStructure has to make its table the same
// size, so a change here must go with one there. The default E and A are left as Structure sets
// them, and show up in the files as 2.1E+11 and 1.
Structure MakeStructure(const std::vector<Bar>& bars, float state) {
  Structure s;
  s.bars.n = static_cast<int>(bars.size());
  s.bars.Create(s.bars.n + 10);
  // Reads n after Create, so it relies on Create leaving n as it was set.
  for (int i = 1; i <= s.bars.n; ++i) {
    const Bar& b = bars[i - 1];
    s.bars.x1[i] = b.x1;
    s.bars.y1[i] = b.y1;
    s.bars.x2[i] = b.x2;
    s.bars.y2[i] = b.y2;
    s.bars.E[i] = b.E;
    s.bars.A[i] = b.A;
  }
  s.structureState = state;
  return s;
}

// A list without supports still holds its filler in slot 0. The node vectors are compared whole,
// so a file with flag 1 and a support count of 0 must read into the same one-element vector.
void SetSupports(Structure& s, const std::vector<float>& fixedX, const std::vector<float>& fixedY) {
  s.supports.fixedXCount = static_cast<float>(fixedX.size());
  s.supports.fixedXNodes = {0};
  s.supports.fixedXNodes.insert(s.supports.fixedXNodes.end(), fixedX.begin(), fixedX.end());
  s.supports.fixedYCount = static_cast<float>(fixedY.size());
  s.supports.fixedYNodes = {0};
  s.supports.fixedYNodes.insert(s.supports.fixedYNodes.end(), fixedY.begin(), fixedY.end());
}

// The counts are passed apart from the entries because the tests need counts that do not match the
// letters, such as -1 and 1 with no entry at all.
void SetLoads(Structure& s, float xCount, float yCount, const std::vector<LoadEntry>& entries) {
  s.loads.xLoadCount = xCount;
  s.loads.yLoadCount = yCount;
  s.loads.entries.clear();
  // Unlike the support lists, an empty load list gets no filler in slot 0. The sizes are compared,
  // so the reader must also leave the entries empty when nothing is announced.
  if (entries.empty()) return;
  s.loads.entries.push_back(LoadEntry{});
  s.loads.entries.insert(s.loads.entries.end(), entries.begin(), entries.end());
}

// A node table as the node editor holds it; the vectors list nodes 1, 2, ...
NodeTable MakeNodes(const std::vector<int>& freeX, const std::vector<int>& freeY,
                    const std::vector<float>& loadX, const std::vector<float>& loadY) {
  NodeTable t;
  // The count comes from freeX alone, so the other three lists must have the same length.
  t.nodeCount = static_cast<int>(freeX.size());
  // The positions can stay 0, since the expected text takes its coordinates from the bars and only
  // supports and loads from this table.
  t.nodeX.assign(t.nodeCount + 1, 0);
  t.nodeY.assign(t.nodeCount + 1, 0);
  t.freeX = {0};
  t.freeX.insert(t.freeX.end(), freeX.begin(), freeX.end());
  t.freeY = {0};
  t.freeY.insert(t.freeY.end(), freeY.begin(), freeY.end());
  t.loadX = {0};
  t.loadX.insert(t.loadX.end(), loadX.begin(), loadX.end());
  t.loadY = {0};
  t.loadY.insert(t.loadY.end(), loadY.begin(), loadY.end());
  return t;
}

// Numbered, these bars give three nodes: (0,0), (4,3) and (8,0). That is why the node tables used
// with them list three values.
const std::vector<Bar> kTwoBars = {{0, 0, 4, 3, 2.1E+11f, 1}, {4, 3, 8, 0, 2.1E+11f, 1}};

// Node 1 is held in x and y, node 3 in y only, and node 2 carries -1000 in y. Read back from the
// example file, the same state appears as the lists x {1}, y {1, 3} and one y load.
NodeTable ExampleNodes() {
  return MakeNodes({0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, -1000, 0});
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The asserts here leave only this helper, so the calling test goes on to its next case after a
// mismatch.
void ExpectSameStructure(const Structure& expected, const Structure& actual,
                         const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(expected.defaultE, actual.defaultE);
  EXPECT_EQ(expected.defaultA, actual.defaultA);
  ASSERT_EQ(expected.bars.n, actual.bars.n);
  // Checked before the columns, which are compared whole: the unused rows up to the capacity must
  // hold the same values as well.
  ASSERT_EQ(expected.bars.capacity, actual.bars.capacity);
  const BarTable& e = expected.bars;
  const BarTable& a = actual.bars;
  for (const auto& [column, eColumn, aColumn] :
       {std::tuple{"x1", &e.x1, &a.x1}, std::tuple{"y1", &e.y1, &a.y1},
        std::tuple{"x2", &e.x2, &a.x2}, std::tuple{"y2", &e.y2, &a.y2}, std::tuple{"E", &e.E, &a.E},
        std::tuple{"A", &e.A, &a.A}}) {
    EXPECT_EQ(*eColumn, *aColumn) << column;
  }
  EXPECT_EQ(expected.structureState, actual.structureState);
  EXPECT_EQ(expected.supports.fixedXCount, actual.supports.fixedXCount);
  EXPECT_EQ(expected.supports.fixedXNodes, actual.supports.fixedXNodes);
  EXPECT_EQ(expected.supports.fixedYCount, actual.supports.fixedYCount);
  EXPECT_EQ(expected.supports.fixedYNodes, actual.supports.fixedYNodes);
  EXPECT_EQ(expected.loads.xLoadCount, actual.loads.xLoadCount);
  EXPECT_EQ(expected.loads.yLoadCount, actual.loads.yLoadCount);
  ASSERT_EQ(expected.loads.entries.size(), actual.loads.entries.size());
  // Slot 0 is filler and is not compared. With no entries the size is 0 and the loop does not run.
  for (std::size_t j = 1; j < expected.loads.entries.size(); ++j) {
    EXPECT_EQ(expected.loads.entries[j].loadDirection, actual.loads.entries[j].loadDirection)
        << "entry " << j;
    EXPECT_EQ(expected.loads.entries[j].loadNode, actual.loads.entries[j].loadNode)
        << "entry " << j;
    EXPECT_EQ(expected.loads.entries[j].loadValue, actual.loads.entries[j].loadValue)
        << "entry " << j;
  }
}

TEST(StructureFileName, EmptyNameIsInputAndTheExtensionIsAlwaysAppended) {
  // A typed extension is not recognised as one, so "a.kce" becomes "a.kce.kce".
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {{"", "input.kce"}, {"most", "most.kce"}, {"a.kce", "a.kce.kce"}, {"a b", "a b.kce"}};
  for (const Case& c : cases) EXPECT_EQ(c.file, StructureFileName(c.typed)) << c.typed;
}

// Only flags 0 and 1 appear in the expected text: 2 with a node table becomes 1 with lists made
// from the nodes, and 3, or 2 without a table, becomes 0 followed by the load entries.
TEST(StructureFileText, WritesEachStructureStateExactly) {
  Structure example = MakeStructure(kTwoBars, 2);

  Structure newStructure = MakeStructure(kTwoBars, 0);

  Structure readWithLists = MakeStructure(kTwoBars, 1);
  // Nodes 3 and 1, and the y load ahead of the x load, check that lists are written in the order
  // held and are not sorted.
  SetSupports(readWithLists, {}, {3, 1});
  SetLoads(readWithLists, 1, 1, {{"y", 2, -1000}, {"x", 3, 250.5f}});

  Structure bothLoadsOnOneNode = MakeStructure(kTwoBars, 2);
  // Loads from a node table are written node by node, x before y: here y on node 1, then x and y
  // on node 2, with counts 1 and 2. The 1E-08 checks that a tiny load still counts as a load.
  const NodeTable bothLoadsNodes = MakeNodes({1, 1, 1}, {1, 1, 1}, {0, 5, 0}, {1E-08f, -7, 0});

  Structure nothingSet = MakeStructure(kTwoBars, 2);
  // A node table with nothing set still gives flag 1 and four zero counts, where a new structure
  // gives flag 0 and only the two load counts.
  const NodeTable nothingSetNodes = MakeNodes({1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0});

  // A hand-made file's flag other than 1 brought no support lists, but its load
  // entries were read and will be applied: they are written back as read.
  Structure oddFlagWithLoads = MakeStructure(kTwoBars, 3);
  SetLoads(oddFlagWithLoads, 1, 0, {{"x", 2, 5}});
  Structure flagZeroWithLoads = MakeStructure(kTwoBars, 0);
  // The letter q is neither x nor y, but the entry is written back all the same and is covered by
  // the counts 0 and 2.
  SetLoads(flagZeroWithLoads, 0, 2, {{"y", 3, -2}, {"q", 1, 4}});
  // The flag 2 straight from a file, before any node table exists.
  Structure flagTwoFromFile = MakeStructure(kTwoBars, 2);
  SetLoads(flagTwoFromFile, 1, 0, {{"x", 2, 5}});

  // Covers the number form: 12345.678 is cut to 12345.68, 12345678 turns to 1.234568E+07, .25 has
  // no leading zero, and 1E-04 is written as .0001.
  Structure sevenDigits = MakeStructure({{12345.678f, -1.5f, .25f, 12345678, 2.1E+11f, 1E-04f}}, 0);
  Structure noBars = MakeStructure({}, 0);

  struct Case {
    const char* name;
    // Only a reference, so the structures are named locals that outlive the table of cases.
    const Structure& structure;
    NodeTable nodes;
    std::string expected;
  } cases[] = {
      {"node editor example", example, ExampleNodes(), kExampleFile},
      {"new structure from the bar editor", newStructure, NodeTable{},
       kTwoBarLines + " 0 \r\n 0 \r\n 0 \r\n"},
      {"flag 1 lists as read", readWithLists, NodeTable{},
       kTwoBarLines + " 1 \r\n 0 \r\n 2 \r\n 3 \r\n 1 \r\n 1 \r\n 1 \r\n" +
           "y, 2 ,-1000 \r\nx, 3 , 250.5 \r\n"},
      {"loads in x and y on one node", bothLoadsOnOneNode, bothLoadsNodes,
       kTwoBarLines + " 1 \r\n 0 \r\n 0 \r\n 1 \r\n 2 \r\n" +
           "y, 1 , 1E-08 \r\nx, 2 , 5 \r\ny, 2 ,-7 \r\n"},
      {"node editor with nothing fixed or loaded", nothingSet, nothingSetNodes,
       kTwoBarLines + " 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"},
      {"flag 3 with loads", oddFlagWithLoads, NodeTable{},
       kTwoBarLines + " 0 \r\n 1 \r\n 0 \r\nx, 2 , 5 \r\n"},
      {"flag 0 with loads", flagZeroWithLoads, NodeTable{},
       kTwoBarLines + " 0 \r\n 0 \r\n 2 \r\ny, 3 ,-2 \r\nq, 1 , 4 \r\n"},
      {"flag 2 from a file before numbering", flagTwoFromFile, NodeTable{},
       kTwoBarLines + " 0 \r\n 1 \r\n 0 \r\nx, 2 , 5 \r\n"},
      {"seven significant digits", sevenDigits, NodeTable{},
       " 2.1E+11 \r\n 1 \r\n 1 \r\n 12345.68 ,-1.5 , .25 , 1.234568E+07 , 2.1E+11 , .0001 \r\n"
       " 0 \r\n 0 \r\n 0 \r\n"},
      {"no bars", noBars, NodeTable{}, " 2.1E+11 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, StructureFileText(c.structure, c.nodes)) << c.name;
  }
}

TEST(ReadStructure, ReadsEveryPartOfAFile) {
  // Expects flag 1 although the example was written from flag 2, because the file itself holds 1.
  Structure example = MakeStructure(kTwoBars, 1);
  SetSupports(example, {1}, {1, 3});
  SetLoads(example, 0, 1, {{"y", 2, -1000}});

  Structure flagZeroLoads = MakeStructure(kTwoBars, 0);
  SetLoads(flagZeroLoads, 1, 1, {{"x", 2, 5}, {"y", 1, -2}});

  // After a flag other than 1 the next numbers are the load counts.
  Structure flagThree = MakeStructure(kTwoBars, 3);
  SetLoads(flagThree, 1, 0, {{"x", 2, 5}});

  Structure onlyY = MakeStructure(kTwoBars, 1);
  SetSupports(onlyY, {}, {3, 1});

  // Counts and node numbers are held as read; a count stands for the nearest
  // whole number (a half to the even one): 2.5 bars are 2, .5 supports none.
  // The load counts count by their sum: 1 and -.4 are .6 entries, none.
  Structure rounded = MakeStructure({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, 1);
  SetSupports(rounded, {3.5f, 2.5f, -2.5f}, {});
  // Has to follow SetSupports, which sets this count to 0 from the empty list. The count .5 rounds
  // to 0, so the file goes straight on to the load counts.
  rounded.supports.fixedYCount = .5f;
  // The sum of the load counts is not rounded to the nearest: .6 would then be 1 and the reader
  // would look for an entry that is not there.
  SetLoads(rounded, 1, -.4f, {});

  // Node numbers beyond any node are held as read too.
  Structure farNodes = MakeStructure(kTwoBars, 1);
  // As a float 2147483647 becomes 2147483648, one more than a 32-bit int can hold, so these
  // numbers must be kept as floats and not converted while reading.
  SetSupports(farNodes, {2147483647.0f, 3E+09f}, {1E+30f, -1E+30f});
  SetLoads(farNodes, 1, 0, {{"y", 1E+30f, 5}});

  Structure noLoads = MakeStructure(kTwoBars, 0);
  // A negative load count is accepted, since only the sum matters: -1 and 1 make 0 entries, and 2
  // and -1 below make one.
  SetLoads(noLoads, -1, 1, {});
  Structure oneLoad = MakeStructure(kTwoBars, 0);
  SetLoads(oneLoad, 2, -1, {{"x", 1, 1}});

  Structure noBars = MakeStructure({}, 0);

  struct Case {
    const char* name;
    std::string content;
    const Structure& expected;
  } cases[] = {
      {"example file", kExampleFile, example},
      {"example file with LF line ends", WithoutCarriageReturns(kExampleFile), example},
      {"flag 0 followed by loads", kTwoBarLines + " 0 \r\n 1 \r\n 1 \r\nx, 2 , 5 \r\ny, 1 ,-2 \r\n",
       flagZeroLoads},
      {"flag 3 reads no support lists", kTwoBarLines + " 3 \r\n 1 \r\n 0 \r\nx, 2 , 5 \r\n",
       flagThree},
      {"flag 1, no x supports, two y supports",
       kTwoBarLines + " 1 \r\n 0 \r\n 2 \r\n 3 \r\n 1 \r\n 0 \r\n 0 \r\n", onlyY},
      {"whole numbers rounded",
       " 2.1E+11 \r\n 1 \r\n 2.5 \r\n 1,2,3,4,5,6\r\n7,8,9,10,11,12\r\n 1 \r\n 3 \r\n 3.5 \r\n"
       " 2.5 \r\n-2.5 \r\n .5 \r\n 1 \r\n-.4 \r\n",
       rounded},
      {"node numbers beyond any node",
       kTwoBarLines + " 1 \r\n 2 \r\n 2147483647 \r\n 3E+09 \r\n 2 \r\n 1E+30 \r\n-1E+30 \r\n"
                      " 1 \r\n 0 \r\ny, 1E+30 , 5 \r\n",
       farNodes},
      {"load counts -1 and 1 announce no entry", kTwoBarLines + " 0 \r\n-1 \r\n 1 \r\n", noLoads},
      {"load counts 2 and -1 announce one entry",
       kTwoBarLines + " 0 \r\n 2 \r\n-1 \r\nx, 1 , 1 \r\n", oneLoad},
      {"blanks alone separate numbers", " 2.1E+11 1 0 0 0 0", noBars},
  };
  for (const Case& c : cases) {
    Structure actual;
    // A fault is reported under the case's name and the loop goes on, so one unreadable file does
    // not hide the results of the others.
    try {
      actual = ReadStructure(c.content);
    } catch (const Fault& fault) {
      ADD_FAILURE() << c.name << ": " << fault.what();
      continue;
    }
    ExpectSameStructure(c.expected, actual, c.name);
  }
}

TEST(ReadStructure, RefusesAFileThatDoesNotHoldWhatItsCountsAnnounce) {
  const std::string pastEnd = "Input past end of file";
  // Running out of text and a negative bar or support count give different messages. With load
  // counts 1 and 1 two entries are announced, so a file with one ends too early. 1E+39 is above
  // the largest float, about 3.4E+38, and is an overflow rather than an infinite value.
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  } cases[] = {
      {"empty file", "", pastEnd},
      {"a bar missing", " 2.1E+11 \r\n 1 \r\n 2 \r\n 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n", pastEnd},
      {"ends after the bars", kTwoBarLines, pastEnd},
      {"ends after the flag", kTwoBarLines + " 0 \r\n", pastEnd},
      {"a support missing", kTwoBarLines + " 1 \r\n 2 \r\n 1 \r\n", pastEnd},
      {"a load missing", kTwoBarLines + " 0 \r\n 1 \r\n 1 \r\nx, 2 , 5 \r\n", pastEnd},
      {"a load line cut short", kTwoBarLines + " 0 \r\n 1 \r\n 0 \r\nx, 2 \r\n", pastEnd},
      // Counts that a file of this size cannot hold are refused before any table
      // is made for them.
      {"bar count beyond any file", " 1 \r\n 1 \r\n 1E+30 \r\n 0 , 0 , 1 , 1 , 1 , 1 \r\n",
       pastEnd},
      {"bar count beyond this file", " 1 \r\n 1 \r\n 2000000000 \r\n 0 , 0 , 1 , 1 , 1 , 1 \r\n",
       pastEnd},
      {"support count beyond this file", kTwoBarLines + " 1 \r\n 1E+09 \r\n 1 \r\n 1 \r\n",
       pastEnd},
      {"load counts beyond this file", kTwoBarLines + " 0 \r\n 2E+09 \r\n 2E+09 \r\nx, 1 , 1 \r\n",
       pastEnd},
      {"negative bar count", " 1 \r\n 1 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n", "Bad file format"},
      {"negative support count", kTwoBarLines + " 1 \r\n-2 \r\n 0 \r\n 0 \r\n 0 \r\n",
       "Bad file format"},
      {"a value beyond single precision", " 1E+39 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n",
       "Overflow"},
  };
  for (const Case& c : cases) {
    try {
      ReadStructure(c.content);
      // Reached only when no fault was thrown; without it a damaged file that was accepted would
      // pass unnoticed.
      ADD_FAILURE() << c.name << ": read without a fault";
    } catch (const Fault& fault) {
      // The expected message is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(c.message, fault.what()) << c.name;
    }
  }
}

// Both ends of a bar count, and x and y are found independently, neither going below 0: bars
// reaching x = 0 and y = 5 give 0 and 5 even though those values come from different bars.
TEST(StructureExtent, LargestEndPointsWithNegativesNeverCounting) {
  struct Case {
    const char* name;
    std::vector<Bar> bars;
    float largestX, largestY;
  } cases[] = {
      {"no bars", {}, 0, 0},
      {"bars only at x <= 0", {{-3, 1, 0, 2, 1, 1}, {-1, 5, -2, 4, 1, 1}}, 0, 5},
      {"bars only at y <= 0", {{1, -3, 6, 0, 1, 1}}, 6, 0},
      {"start points larger than end points", {{9, 7, 1, 1, 1, 1}, {2, 2, 3, 3, 1, 1}}, 9, 7},
      {"end points larger than start points", {{0, 0, 4, 3, 1, 1}, {4, 3, 8, 0, 1, 1}}, 8, 3},
  };
  for (const Case& c : cases) {
    const Structure s = MakeStructure(c.bars, 0);
    // Starting from -1 shows that StructureExtent sets both results itself, even with no bars,
    // where 0 is expected.
    float x = -1, y = -1;
    StructureExtent(s.bars, x, y);
    EXPECT_EQ(c.largestX, x) << c.name;
    EXPECT_EQ(c.largestY, y) << c.name;
  }
}

// The supports and loads a structure gives once its nodes are numbered.
NodeTable Applied(Structure s, const NodeTable& held) {
  // With flag 2 the supports and loads are already in the node table, and the lists may be empty,
  // so applying them would lose what the editor held.
  if (s.structureState == 2) return held;
  NodeTable nodes;
  NumberNodes(s.bars, CountNodes(s.bars), nodes);
  ApplySupportsAndLoads(s, nodes);
  return nodes;
}

// Counts and node numbers of the lists are written back as held, in the number
// text form, however far they are from any node or count a file can hold.
TEST(StructureFileText, ListsAreWrittenBackAsHeld) {
  struct Case {
    const char* name;
    // In the second case 1.5 rounds to 2, so 7 and 2.5 are the x supports; then comes one y
    // support on node 2. The load counts .5 and .7 add up to 1.2, which gives one entry.
    std::string lists;  // what follows the bars
  } cases[] = {
      {"node numbers beyond any node",
       " 1 \r\n 2 \r\n 2.147484E+09 \r\n 3E+09 \r\n 2 \r\n 1E+30 \r\n-1E+30 \r\n 1 \r\n 0 \r\n"
       "y, 1E+30 ,-2 \r\n"},
      {"counts that are not whole numbers",
       " 1 \r\n 1.5 \r\n 7 \r\n 2.5 \r\n 1 \r\n 2 \r\n .5 \r\n .7 \r\nx, 2.4 , 5 \r\n"},
      {"load counts that count by their sum", " 0 \r\n-1 \r\n 2 \r\ny, 1 , 5 \r\n"},
  };
  for (const Case& c : cases) {
    const std::string file = kTwoBarLines + c.lists;
    // Exact text can be expected because the numbers above already have at most seven digits in
    // the written form; 2147483647, for one, would come back as 2.147484E+09.
    EXPECT_EQ(file, StructureFileText(ReadStructure(file), NodeTable{})) << c.name;
  }
}

TEST(StructureFileText, EveryStateReadsBackToTheSameStructure) {
  // 12345.678 has more digits than the file keeps. It ends bar 1 and starts bar 2, and both are
  // written as 12345.68, so the two points still coincide after reading and the node count stays
  // 3.
  const std::vector<Bar> bars = {{0, 0, 12345.678f, 3, 2.1E+11f, 1},
                                 {12345.678f, 3, 8, -2.5f, 7E+10f, .0025f}};

  Structure fresh = MakeStructure(bars, 0);
  Structure fromNodeEditor = MakeStructure(bars, 2);
  const NodeTable editorNodes = MakeNodes({0, 1, 1}, {0, 0, 1}, {0, 12.5f, -3}, {0, -1000, 0});
  Structure withLists = MakeStructure(bars, 1);
  SetSupports(withLists, {1, 1}, {3});
  // Node 9 does not exist among the three nodes: the entry must survive in the text, but is
  // dropped when the loads are applied.
  SetLoads(withLists, 1, 1, {{"x", 2, 4}, {"y", 9, -1}});
  Structure oddFlag = MakeStructure(bars, 3);
  SetLoads(oddFlag, 0, 1, {{"y", 3, -6}});
  Structure zeroFlagLoads = MakeStructure(bars, 0);
  // Two x loads on one node check that the order survives, as the later 8 replaces the 2 when they
  // are applied.
  SetLoads(zeroFlagLoads, 2, 0, {{"x", 1, 2}, {"x", 1, 8}});

  struct Case {
    const char* name;
    const Structure& structure;
    NodeTable nodes;
  } cases[] = {
      {"new structure", fresh, NodeTable{}},
      {"node editor", fromNodeEditor, editorNodes},
      {"lists as read", withLists, NodeTable{}},
      {"flag 3 with loads", oddFlag, NodeTable{}},
      {"flag 0 with loads", zeroFlagLoads, NodeTable{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = StructureFileText(c.structure, c.nodes);
    const Structure back = ReadStructure(text);

    EXPECT_EQ(c.structure.defaultE, back.defaultE);
    EXPECT_EQ(c.structure.defaultA, back.defaultA);
    ASSERT_EQ(c.structure.bars.n, back.bars.n);
    EXPECT_EQ(c.structure.bars.n + 10, back.bars.capacity);
    for (int i = 1; i <= back.bars.n; ++i) {
      const BarTable& a = c.structure.bars;
      const BarTable& b = back.bars;
      for (const auto& [original, read] :
           {std::pair{a.x1[i], b.x1[i]}, std::pair{a.y1[i], b.y1[i]}, std::pair{a.x2[i], b.x2[i]},
            std::pair{a.y2[i], b.y2[i]}, std::pair{a.E[i], b.E[i]}, std::pair{a.A[i], b.A[i]}}) {
        // Seven digits keep a value to within 5E-7 of its size, so 1E-6 leaves a small margin. For
        // an original of 0 the tolerance is 0 as well, and exactly 0 must come back.
        EXPECT_LE(std::fabs(original - read), 1E-6f * std::fabs(original)) << "bar " << i;
      }
    }
    EXPECT_EQ(12345.68f, back.bars.x2[1]);
    // Flags 2 and 3 do not survive a save: the node editor's structure comes back with 1 and the
    // flag 3 one with 0.
    EXPECT_TRUE(back.structureState == 0 || back.structureState == 1) << back.structureState;

    // Saving the structure that was read writes the same file again.
    EXPECT_EQ(text, StructureFileText(back, NodeTable{}));

    // The lists cannot be compared directly, since the node editor's structure holds none while
    // the one read back does. Brought onto the nodes, both must give the same supports and loads.
    const NodeTable before = Applied(c.structure, c.nodes);
    const NodeTable after = Applied(back, NodeTable{});
    ASSERT_EQ(before.nodeCount, after.nodeCount);
    for (int k = 1; k <= before.nodeCount; ++k) {
      EXPECT_EQ(before.freeX[k], after.freeX[k]) << "node " << k;
      EXPECT_EQ(before.freeY[k], after.freeY[k]) << "node " << k;
      EXPECT_EQ(before.loadX[k], after.loadX[k]) << "node " << k;
      EXPECT_EQ(before.loadY[k], after.loadY[k]) << "node " << k;
    }
  }
}

}  // namespace
}  // namespace truss
