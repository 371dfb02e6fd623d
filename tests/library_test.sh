#!/bin/sh
# The engine as an installed library: installs the build into a temporary
# prefix as `make install` does, builds the example program examples/cpp out of
# tree against it with find_package(Truss), runs it on examples/bracket.kce and
# checks the bar forces (bar 1 -15000 N in compression, bar 2 +18027.76 N in
# tension: 10000 N * sqrt(13) / 2); then compiles the same program once more
# with nothing but the flags `pkg-config --cflags --libs truss` gives, and
# checks that one's forces too.
#
# Usage: library_test.sh CMAKE BUILD_DIR SOURCE_DIR LIBDIR CXX PKG_CONFIG [FLAG...]
# LIBDIR is the build's CMAKE_INSTALL_LIBDIR; the FLAGs are added to the
# compile and link of the example (the sanitizers of an instrumented build).
# Exit status 0 when both programs give the forces, 1 otherwise.
set -eu

if [ $# -lt 6 ]; then
  echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR LIBDIR CXX PKG_CONFIG [FLAG...]" >&2
  exit 2
fi
cmake=$1
build=$2
source=$3
libdir=$4
cxx=$5
pkg_config=$6
shift 6
flags="$*"

root=$(mktemp -d "${TMPDIR:-/tmp}/truss-library.XXXXXX")
prefix="$root/prefix"
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}
# Runs a command with its output into $root/log; on failure shows the log and
# gives up.
step() {
  what=$1
  shift
  "$@" >"$root/log" 2>&1 || {
    cat "$root/log" >&2
    echo "$what failed; the tree is kept in $root" >&2
    exit 1
  }
}

step "cmake --install --strip" "$cmake" --install "$build" --prefix "$prefix" --strip

# The forces a program printed (a header line, then "BAR FORCE" per bar)
# against the bracket's.
check_forces() {
  program=$1
  status=0
  "$program" "$source/examples/bracket.kce" >"$root/forces" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    fail "$program examples/bracket.kce: exit status $status: $(cat "$root/forces")"
    return
  fi
  verdict=$(awk '
    NR == 1 { next }
    { force[$1] = $2; bars++ }
    function near(a, b) { return a - b < 0.01 && b - a < 0.01 }
    END {
      if (bars != 2) { print bars + 0 " bars, not 2"; exit }
      if (!near(force[1], -15000)) print "bar 1: " force[1] " N, not -15000 N"
      if (!near(force[2], 18027.76)) print "bar 2: " force[2] " N, not 18027.76 N"
    }' "$root/forces")
  [ -z "$verdict" ] || fail "$program examples/bracket.kce: $verdict; it printed: $(cat "$root/forces")"
}

# Out of tree with CMake: the package must be the one just installed.
example="$root/example"
step "configuring examples/cpp against the installed package" \
  "$cmake" -S "$source/examples/cpp" -B "$example" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
found=$(sed -n 's/^Truss_DIR:PATH=//p' "$example/CMakeCache.txt")
[ "$found" = "$prefix/$libdir/cmake/Truss" ] ||
  fail "find_package(Truss) found '$found', not the package installed in $prefix/$libdir/cmake/Truss"
step "building examples/cpp" "$cmake" --build "$example"
check_forces "$example/solve_bracket"

# With pkg-config's flags alone.
pc_dir="$prefix/$libdir/pkgconfig"
status=0
pc_flags=$(PKG_CONFIG_PATH="$pc_dir" "$pkg_config" --cflags --libs truss 2>"$root/log") || status=$?
if [ $status -ne 0 ]; then
  fail "pkg-config --cflags --libs truss with PKG_CONFIG_PATH=$pc_dir: $(cat "$root/log")"
else
  # shellcheck disable=SC2086 # the flags are words
  step "compiling solve_bracket.cpp with '$pc_flags'" \
    "$cxx" -std=c++20 -Wall -Wextra $flags -o "$root/solve_bracket_pc" \
    "$source/examples/cpp/solve_bracket.cpp" $pc_flags
  check_forces "$root/solve_bracket_pc"
fi

if [ $failures -eq 0 ]; then
  echo "installed into $prefix; examples/cpp built with find_package(Truss) and with pkg-config, both solve the bracket"
  rm -rf "$root"
else
  echo "$failures problem(s); the tree is kept in $root" >&2
  exit 1
fi
