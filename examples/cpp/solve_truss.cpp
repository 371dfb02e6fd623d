// The truss library from another program: a truss built node by node and bar by
// bar, solved, and its results looked up by name; or a structure file or JSON
// model read, solved and written out.
//
//   solve_truss                 the roof triangle below: its tie's force and the
//                               apex's deflection
//   solve_truss FILE [OUT]      FILE (.kce or .json) solved: each bar's force of
//                               the case a picture shows, and with OUT (.json,
//                               .svg, .pdf or .png) the results written there
#include <truss/model.h>
#include <truss/report.h>
#include <truss/solve.h>
#include <truss/version.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int Triangle() {
  truss::Model m;  // N, m, Pa
  m.SetDefaults({.E = 2.1e11, .A = 1e-3, .density = 7850});
  m.AddNode("A", 0, 0, truss::Fix::XY);
  m.AddNode("B", 4, 0, truss::Fix::Y);
  m.AddNode("C", 2, 2);
  m.AddBar("A", "B");
  m.AddBar("B", "C");
  m.AddBar("C", "A");
  m.AddCase("dead").SelfWeight().Load("C", 0, -10e3);
  m.AddCombination("ULS", {{"dead", 1.35}});
  const truss::Results r = truss::Solve(m);
  const double n1 = r.Case("ULS").Bar(1).force, uy = r.Case("dead").Node("C").uy;
  std::printf("truss %s\nULS bar 1 force %.3f N\ndead node C uy %.6e m\n", truss::Version(), n1,
              uy);
  return 0;
}

int Solved(const std::string& file, const std::string& out) {
  const truss::Model model = truss::ReadModel(file);  // .kce or .json
  const truss::Results r = truss::Solve(model);
  const truss::CaseResults shown = r.Shown();
  std::printf("bar      force [N]   (%s)\n", shown.Name().c_str());
  for (int bar = 1; bar <= shown.BarCount(); ++bar) {
    std::printf("%3d %14.2f\n", bar, shown.Bar(bar).force);
  }
  if (out.size() > 5 && out.compare(out.size() - 5, 5, ".json") == 0) {
    std::ofstream json(out);
    truss::WriteJson(r, json);
  } else if (!out.empty()) {
    truss::WritePicture(r, out);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: %s [FILE [OUT]]\n", argv[0]);
    return 2;
  }
  try {
    if (argc == 1) return Triangle();
    return Solved(argv[1], argc == 3 ? argv[2] : "");
  } catch (const truss::MechanismError& error) {
    std::fprintf(stderr, "%s (node %s, %s)\n", error.what(), error.Node().c_str(),
                 error.Direction().c_str());
  } catch (const truss::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  return 1;
}
