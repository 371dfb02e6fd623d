#!/bin/sh
# Installs the build into a fresh prefix and checks what a user gets there: the
# three programs, runnable from PREFIX/bin, and the desktop entry that starts
# the window from an applications menu.
#
# Usage: install_test.sh CMAKE BUILD_DIR EXAMPLE.kce
# Exit status 0 when everything is in place, 1 otherwise.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 CMAKE BUILD_DIR EXAMPLE.kce" >&2
  exit 2
fi
cmake=$1
build=$2
example=$3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/truss-install.XXXXXX")
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log" >&2
  rm -rf "$prefix" "$prefix.log"
  echo "cmake --install failed" >&2
  exit 1
}
rm -f "$prefix.log"

for program in truss truss-play truss-solve; do
  if [ ! -f "$prefix/bin/$program" ] || [ ! -x "$prefix/bin/$program" ]; then
    fail "$prefix/bin/$program is missing or not executable"
  fi
done

# The installed programs run on their own, away from the build folder.
work="$prefix/run"
mkdir "$work"
end=$(cd "$work" && "$prefix/bin/truss-play" --text screen.txt F12 | tail -n 1) || true
[ "$end" = "end: program ended" ] || fail "installed truss-play: last line '$end', not 'end: program ended'"
if [ -f "$work/screen.txt" ]; then
  first=$(head -n 1 "$work/screen.txt")
  case $first in
    "F3-nova kce   F4-nacti kci   F12-konec"*) ;;
    *) fail "installed truss-play does not show the start menu: '$first'" ;;
  esac
else
  fail "installed truss-play wrote no screen text"
fi
status=0
"$prefix/bin/truss-solve" --format json "$example" >"$work/solution.json" || status=$?
[ $status -eq 0 ] || fail "installed truss-solve $example: exit status $status"
grep -q '"bars"' "$work/solution.json" || fail "installed truss-solve printed no bars"

# The desktop entry: a window program named truss, found in a menu category.
entry="$prefix/share/applications/truss.desktop"
if [ -f "$entry" ]; then
  [ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "$entry: first line is not [Desktop Entry]"
  for line in "Type=Application" "Name=truss" "Exec=truss" "Terminal=false"; do
    grep -qx "$line" "$entry" || fail "$entry: no line $line"
  done
  grep -Eqx 'Categories=([A-Za-z]+;)+' "$entry" || fail "$entry: no Categories line of ';'-ended names"
  # Every line is a group header, a comment or a key=value pair.
  if grep -Evq '^(\[.+\]|#.*|[A-Za-z0-9-]+=.*|)$' "$entry"; then
    fail "$entry: a line that is neither a key nor a group"
  fi
  # The program the entry starts is the one installed.
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec_name" ] || fail "$entry: Exec=$exec_name is not in $prefix/bin"
else
  fail "$entry is missing"
fi

# The licence of the console font drawn into every picture goes with the program.
licence="$prefix/share/doc/truss/FONT-LICENSE.txt"
grep -q "SIL OPEN FONT LICENSE" "$licence" 2>/dev/null || fail "$licence is missing or not the font's licence"

if [ $failures -eq 0 ]; then
  echo "installed into $prefix: bin/truss, bin/truss-play, bin/truss-solve, share/applications/truss.desktop, share/doc/truss/FONT-LICENSE.txt"
  rm -rf "$prefix"
else
  echo "$failures problem(s); the installed tree is kept in $prefix" >&2
  exit 1
fi
