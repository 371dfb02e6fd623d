#!/bin/sh
# The library as installed: installs the build into a temporary prefix as `make
# install` does; checks that the public headers include nothing but each other
# and the standard library, and that nothing else of the program's headers is
# installed; builds the example program examples/cpp out of tree against it
# with find_package(Truss), and again with nothing but the flags `pkg-config
# --cflags --libs truss` gives and those of `pkg-config --static`; each build
# must solve the roof triangle it builds by names (its tie's force in the
# combination 1.35 x dead: 1.35 x (10000 N + the rafters' weight) / 2), the
# bracket read from examples/bracket.kce (bar 1 -15000 N, bar 2 +18027.76 N:
# 10000 N * sqrt(13) / 2), and write howe's picture as a PDF.
#
# Usage: library_test.sh CMAKE BUILD_DIR SOURCE_DIR LIBDIR CXX PKG_CONFIG [FLAG...]
# LIBDIR is the build's CMAKE_INSTALL_LIBDIR; the FLAGs are added to the
# compile and link of the example (the sanitizers of an instrumented build).
# Exit status 0 when every build gives the results, 1 otherwise.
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

# The public headers: only <truss/...> and the standard library's, and no
# header of the layers beside them.
for header in "$prefix"/include/truss/*.h; do
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//p' "$header" | while read -r included; do
    case "$included" in
      '<truss/'*'.h>' | '"truss/'*'.h"') ;;
      '<'*'.h>' | '<'*'/'*'>' | '"'*) echo "$header includes $included" ;;
    esac
  done
done >"$root/includes"
[ -s "$root/includes" ] && fail "a public header reaches outside <truss/...> and the standard library: $(cat "$root/includes")"
unexpected=$(find "$prefix/include" -name '*.h' ! -path "$prefix/include/truss/*" -o -path "$prefix/include/truss/*/*" | head -5)
[ -z "$unexpected" ] || fail "headers installed beside the public ones: $unexpected"
for header in model.h solve.h report.h version.h; do
  [ -f "$prefix/include/truss/$header" ] || fail "$prefix/include/truss/$header is not installed"
done

# What a build of the example gives: the triangle's tie, the bracket's forces,
# howe's picture.
check_program() {
  program=$1
  status=0
  "$program" >"$root/triangle" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    fail "$program: exit status $status: $(cat "$root/triangle")"
  else
    verdict=$(awk '
      /^ULS bar 1 force/ { force = $5; seen = 1 }
      END {
        weight = 7850 * 9.81 * 1e-3 * sqrt(8)
        expected = 1.35 * (10000 + weight) / 2
        if (!seen) print "no tie force"
        else if (force - expected > 0.01 || expected - force > 0.01) print "tie " force " N, not " expected " N"
      }' "$root/triangle")
    [ -z "$verdict" ] || fail "$program: $verdict; it printed: $(cat "$root/triangle")"
  fi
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
  rm -f "$root/howe.pdf"
  "$program" "$source/examples/howe.kce" "$root/howe.pdf" >/dev/null 2>"$root/log" ||
    fail "$program examples/howe.kce howe.pdf: $(cat "$root/log")"
  [ "$(head -c 4 "$root/howe.pdf" 2>/dev/null)" = "%PDF" ] || fail "$program wrote no PDF of howe"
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
check_program "$example/solve_truss"

# With pkg-config's flags alone, as they are and for static linking.
pc_dir="$prefix/$libdir/pkgconfig"
for kind in plain static; do
  option=""
  [ $kind = static ] && option=--static
  status=0
  # shellcheck disable=SC2086 # the option is a word or none
  pc_flags=$(PKG_CONFIG_PATH="$pc_dir" "$pkg_config" $option --cflags --libs truss 2>"$root/log") ||
    status=$?
  if [ $status -ne 0 ]; then
    fail "pkg-config $option --cflags --libs truss with PKG_CONFIG_PATH=$pc_dir: $(cat "$root/log")"
    continue
  fi
  # shellcheck disable=SC2086 # the flags are words
  step "compiling solve_truss.cpp with '$pc_flags'" \
    "$cxx" -std=c++20 -Wall -Wextra $flags -o "$root/solve_truss_$kind" \
    "$source/examples/cpp/solve_truss.cpp" $pc_flags
  check_program "$root/solve_truss_$kind"
done

if [ $failures -eq 0 ]; then
  echo "installed into $prefix; examples/cpp built with find_package(Truss) and with pkg-config (plain and static) solves the triangle, the bracket and draws howe"
  rm -rf "$root"
else
  echo "$failures problem(s); the tree is kept in $root" >&2
  exit 1
fi
