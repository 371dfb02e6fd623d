#!/bin/sh
# truss --dir in the real window under a virtual X display: started in one
# folder with --dir naming another (relative to the first), the program reads a
# structure with F4 from the other folder and saves it there with Ctrl+S, and
# writes nothing where it was started.
#
# Usage: window_dir_test.sh TRUSS EXAMPLE.kce
# Exit status 0 when the check passes, 1 when it fails, 77 when a needed tool
# is missing.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 TRUSS EXAMPLE.kce" >&2
  exit 2
fi
for tool in xvfb-run Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed" >&2
    exit 77
  fi
done
if [ -z "${TRUSS_WINDOW_TEST_DISPLAY:-}" ]; then
  TRUSS_WINDOW_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi

# The program is started from another folder: its path must not be relative.
case $1 in
  /*) truss=$1 ;;
  *) truss="$PWD/$1" ;;
esac
example=$2
name=$(basename "$example" .kce)
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-dir.XXXXXX")
mkdir "$work/structures" "$work/start" "$work/runtime"
chmod 700 "$work/runtime"
cp "$example" "$work/structures/"

# Whether process $1 runs (one that ended but was not yet waited for does not).
running() {
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}

(cd "$work/start" && XDG_RUNTIME_DIR="$work/runtime" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$truss" --dir ../structures 2>"$work/stderr") &
pid=$!
wid=
tries=0
while [ -z "$wid" ] && running "$pid" && [ $tries -lt 200 ]; do
  sleep 0.1
  tries=$((tries + 1))
  wid=$(xdotool search --onlyvisible --name '^truss$' 2>/dev/null | head -n 1)
done
status=0
if [ -n "$wid" ]; then
  xdotool windowfocus --sync "$wid"
  xdotool key F4
  xdotool type --delay 20 -- "$name"
  xdotool key Return ctrl+s
  xdotool type --delay 20 -- saved
  xdotool key Return F12
  tries=0
  while running "$pid" && [ $tries -lt 200 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
fi
wait "$pid" || status=$?

failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}
[ -n "$wid" ] || fail "truss --dir ../structures opened no window; standard error: $(cat "$work/stderr")"
[ $status -eq 0 ] || fail "truss --dir ../structures: status $status; standard error: $(cat "$work/stderr")"
cmp -s "$example" "$work/structures/saved.kce" ||
  fail "truss --dir ../structures: no saved.kce in that folder equal to $name.kce read from it"
[ -z "$(ls -A "$work/start")" ] || fail "truss --dir wrote into the folder it was started in: $(ls -A "$work/start")"

if [ $failures -eq 0 ]; then
  echo "truss --dir ../structures read $name.kce from there and saved it there as saved.kce"
  rm -rf "$work"
else
  echo "$failures problem(s); the folders are kept in $work" >&2
  exit 1
fi
