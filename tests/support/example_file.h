// The structure file of two bars from (0, 0) to (4, 3) and from (4, 3) to (8, 0),
// E 2.1E+11, A 1, with node 1 fixed in x and y, node 3 fixed in y and -1000 in y
// at node 2, as the node editor saves it; and its first five lines alone.
#pragma once

#include <string>

namespace truss::testing {

inline const std::string kTwoBarLines =
    " 2.1E+11 \r\n"
    " 1 \r\n"
    " 2 \r\n"
    " 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n"
    " 4 , 3 , 8 , 0 , 2.1E+11 , 1 \r\n";

inline const std::string kExampleFile = kTwoBarLines +
                                        " 1 \r\n"  // the flag
                                        " 1 \r\n"  // fixed in x: one node,
                                        " 1 \r\n"  // node 1
                                        " 2 \r\n"  // fixed in y: two nodes,
                                        " 1 \r\n"
                                        " 3 \r\n"
                                        " 0 \r\n"  // x loads
                                        " 1 \r\n"  // y loads
                                        "y, 2 ,-1000 \r\n";

}  // namespace truss::testing
