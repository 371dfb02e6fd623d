// The results written as truss-solve writes them: its JSON document (always in
// N, m and Pa), its table, and its picture of the case or combination shown.
#pragma once

#include <iosfwd>
#include <string>

#include "truss/solve.h"

namespace truss {

void WriteJson(const Results& results, std::ostream& out);
// The table in units "FORCE,LENGTH" (N, kN, MN; m, cm, mm).
void WriteTable(const Results& results, std::ostream& out, const std::string& units = "N,m");
// The picture of the results shown (Results::Shown) or of the case or
// combination named, as SVG, PDF or PNG by the file's extension (in any case:
// .PNG too), written whole or not at all; Error when it cannot be.
void WritePicture(const Results& results, const std::string& path,
                  const std::string& caseName = "");

}  // namespace truss
