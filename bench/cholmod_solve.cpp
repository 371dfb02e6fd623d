// A comparison solve for the benchmark: a structure file solved by CHOLMOD's
// supernodal LL^T in its own fill-reducing order, as a plain user of the
// library would solve it, beside truss-solve's double precision.
//
//     cholmod-solve FILE DISPLACEMENTS FORCES
//
// Reads FILE with the program's own reader and numbers its nodes and supports
// with the program's own numbering (so the nodes are truss-solve's), assembles
// the stiffness of the free directions (x then y of each node, supported ones
// left out) in double precision from the bars' single-precision coordinates,
// moduli and areas, E*A/L * [c^2, cs; cs, s^2] per end pair, as one triplet
// matrix of its upper triangle, and factorizes it with one ordering tried
// (approximate minimum degree) in supernodes, whose dense blocks go to the
// machine's BLAS.  DISPLACEMENTS receives the displacements as scipy_solve.py
// writes them (little-endian doubles, x and y of node 1, node 2, ..., 0 for a
// supported direction), FORCES each bar's axial force, bar 1, 2, ..., as
// little-endian doubles in N (tension positive).  Standard error gets nnz(L),
// the factor's flop count and the time of each step.  Exit status 1 when the
// file cannot be read or the stiffness is not positive definite (a mechanism),
// 2 for a wrong command line.
#include <cholmod.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "model/node_numbering.h"
#include "model/structure.h"
#include "model/structure_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t Slot(int k) {
  return static_cast<std::size_t>(k);
}

// CHOLMOD's workspace, ended however the solve ends.
struct Common {
  cholmod_common c{};
  Common() { cholmod_l_start(&c); }
  ~Common() { cholmod_l_finish(&c); }
  Common(const Common&) = delete;
  Common& operator=(const Common&) = delete;
};

bool WriteDoubles(const std::string& path, const std::vector<double>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The machine is little-endian, as the files are.
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(double)));
  return static_cast<bool>(out);
}

// A bar's direction cosines and E*A/L, in double from its floats.
struct BarGeometry {
  double d[4];  // c, s, -c, -s
  double k;
};

BarGeometry Geometry(const truss::BarTable& bars, std::size_t b) {
  const double x1 = bars.x1[b], y1 = bars.y1[b], x2 = bars.x2[b], y2 = bars.y2[b];
  const double length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  const double c = (x2 - x1) / length, s = (y2 - y1) / length;
  return {{c, s, -c, -s}, static_cast<double>(bars.E[b]) * static_cast<double>(bars.A[b]) / length};
}

int Solve(const char* file, const char* displacementFile, const char* forceFile) {
  auto start = Clock::now();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "File not found\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  truss::Structure s = truss::ReadStructure(text.str());
  truss::NodeTable nodes;
  truss::NumberNodes(s.bars, truss::CountNodes(s.bars), nodes);
  truss::ApplySupportsAndLoads(s, nodes);
  const double readSeconds = SecondsSince(start);

  start = Clock::now();
  // The equation of each node's x and y, 1-based, 0 for a supported direction.
  const std::size_t nodeCount = Slot(nodes.nodeCount);
  std::vector<long> equation(2 * (nodeCount + 1), 0);
  long equations = 0;
  for (std::size_t n = 1; n <= nodeCount; ++n) {
    if (nodes.freeX[n] != 0) equation[2 * n] = ++equations;
    if (nodes.freeY[n] != 0) equation[2 * n + 1] = ++equations;
  }
  const auto barCount = Slot(s.bars.n);
  Common common;
  cholmod_common& cc = common.c;
  cholmod_triplet* triplet = cholmod_l_allocate_triplet(static_cast<std::size_t>(equations),
                                                        static_cast<std::size_t>(equations),
                                                        10 * barCount, 1, CHOLMOD_REAL, &cc);
  if (triplet == nullptr) {
    std::cerr << "Out of memory\n";
    return 1;
  }
  auto* rows = static_cast<long*>(triplet->i);
  auto* columns = static_cast<long*>(triplet->j);
  auto* values = static_cast<double*>(triplet->x);
  std::size_t entries = 0;
  // The equations of a bar's ends: x and y of its start node, then of its end.
  auto codes = [&](std::size_t b, long(&code)[4]) {
    const auto first = Slot(nodes.startNode[b]), second = Slot(nodes.endNode[b]);
    code[0] = equation[2 * first];
    code[1] = equation[2 * first + 1];
    code[2] = equation[2 * second];
    code[3] = equation[2 * second + 1];
  };
  for (std::size_t b = 1; b <= barCount; ++b) {
    const BarGeometry g = Geometry(s.bars, b);
    long code[4];
    codes(b, code);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // The upper triangle alone: the matrix is held symmetric.
        if (code[r] == 0 || code[c] == 0 || code[r] > code[c]) continue;
        rows[entries] = code[r] - 1;
        columns[entries] = code[c] - 1;
        values[entries] = g.k * g.d[r] * g.d[c];
        ++entries;
      }
    }
  }
  triplet->nnz = entries;
  cholmod_sparse* a = cholmod_l_triplet_to_sparse(triplet, entries, &cc);
  cholmod_l_free_triplet(&triplet, &cc);
  cholmod_dense* f = cholmod_l_zeros(static_cast<std::size_t>(equations), 1, CHOLMOD_REAL, &cc);
  if (a == nullptr || f == nullptr) {
    std::cerr << "Out of memory\n";
    return 1;
  }
  auto* load = static_cast<double*>(f->x);
  for (std::size_t n = 1; n <= nodeCount; ++n) {
    if (equation[2 * n] != 0) load[equation[2 * n] - 1] = nodes.loadX[n];
    if (equation[2 * n + 1] != 0) load[equation[2 * n + 1] - 1] = nodes.loadY[n];
  }
  const double assemblySeconds = SecondsSince(start);

  start = Clock::now();
  cc.print = 0;  // a mechanism is told below, in its own words
  cc.nmethods = 1;
  cc.method[0].ordering = CHOLMOD_AMD;
  cc.supernodal = CHOLMOD_SUPERNODAL;
  cholmod_factor* factor = cholmod_l_analyze(a, &cc);
  const double analysisSeconds = SecondsSince(start);
  start = Clock::now();
  if (factor != nullptr) cholmod_l_factorize(a, factor, &cc);
  const double factorSeconds = SecondsSince(start);
  if (factor == nullptr || cc.status < CHOLMOD_OK) {
    std::cerr << "Out of memory\n";
    return 1;
  }
  if (cc.status == CHOLMOD_NOT_POSDEF) {
    std::cerr << "not positive definite: the structure is a mechanism (column " << factor->minor
              << " of " << equations << ")\n";
    return 1;
  }
  start = Clock::now();
  cholmod_dense* u = cholmod_l_solve(CHOLMOD_A, factor, f, &cc);
  if (u == nullptr) {
    std::cerr << "Out of memory\n";
    return 1;
  }
  const auto* solution = static_cast<const double*>(u->x);
  std::vector<double> displacement(2 * nodeCount, 0.0);
  for (std::size_t k = 0; k < 2 * nodeCount; ++k) {
    const long e = equation[k + 2];
    if (e != 0) displacement[k] = solution[e - 1];
  }
  // N = E*A/L * (c (u2 - u1) + s (v2 - v1)): d . the end displacements.
  std::vector<double> force(barCount, 0.0);
  for (std::size_t b = 1; b <= barCount; ++b) {
    const BarGeometry g = Geometry(s.bars, b);
    const auto first = Slot(nodes.startNode[b] - 1), second = Slot(nodes.endNode[b] - 1);
    const double ends[4] = {displacement[2 * first], displacement[2 * first + 1],
                            displacement[2 * second], displacement[2 * second + 1]};
    double stretch = 0;
    for (int k = 0; k < 4; ++k) stretch -= g.d[k] * ends[k];
    force[b - 1] = g.k * stretch;
  }
  const double solveSeconds = SecondsSince(start);
  cholmod_l_free_dense(&u, &cc);
  cholmod_l_free_dense(&f, &cc);
  cholmod_l_free_factor(&factor, &cc);
  cholmod_l_free_sparse(&a, &cc);

  if (!WriteDoubles(displacementFile, displacement) || !WriteDoubles(forceFile, force)) {
    std::cerr << "cannot write the results\n";
    return 1;
  }
  std::fprintf(stderr,
               "%d nodes, %ld equations, nnz(L) %.0f, %.4g flops; read %.3f s, assembly %.3f s, "
               "analysis %.3f s, factorization %.3f s, solve and forces %.3f s\n",
               nodes.nodeCount, equations, cc.lnz, cc.fl, readSeconds, assemblySeconds,
               analysisSeconds, factorSeconds, solveSeconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: cholmod-solve FILE DISPLACEMENTS FORCES\n";
    return 2;
  }
  try {
    return Solve(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const truss::ProgramEnd& end) {
    std::cerr << end.message << "\n";
    return 1;
  }
}
