#!/bin/sh
# The real window against the scripted run: build/truss is started in a virtual
# X display and driven with real key events from each key script; its window is
# grabbed, the whole-number scale undone, and the picture compared pixel for
# pixel with truss-play's PNG of the same keys.  Then the program must end
# cleanly when asked to.  Then the ends that are failures (a singular system, a
# fatal stop, no display) and a long solve that must stay answerable.
#
# Usage: window_test.sh TRUSS TRUSS_PLAY KEYS_FILE...
# Exit status 0 when every check passes, 1 on a failure (the pictures of a
# failed check are kept and named), 77 when a needed tool is missing.
set -eu

if [ $# -lt 3 ]; then
  echo "usage: $0 TRUSS TRUSS_PLAY KEYS_FILE..." >&2
  exit 2
fi

for tool in xvfb-run Xvfb xdotool import convert compare identify python3 awk; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed" >&2
    exit 77
  fi
done

# Everything below runs inside a display of its own, large enough for a
# picture scaled by 2.
if [ -z "${TRUSS_WINDOW_TEST_DISPLAY:-}" ]; then
  TRUSS_WINDOW_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$@"
fi

truss=$1
play=$2
shift 2
set -f  # key tokens such as "*" must not be expanded as file names
close_window="$(cd "$(dirname "$0")/../.." && pwd)/support/close_window.py"

# Presses the key a token stands for, or types the token's characters.
press() {
  case $1 in
    Esc) xdotool key Escape ;;
    Enter) xdotool key Return ;;
    Backspace) xdotool key BackSpace ;;
    Space) xdotool key space ;;
    F1 | F2 | F3 | F4 | F5 | F6 | F7 | F8 | F9 | F10 | F11 | F12) xdotool key "$1" ;;
    Up | Down | Left | Right) xdotool key "$1" ;;
    Ctrl+S) xdotool key ctrl+s ;;
    Ctrl+X) xdotool key ctrl+x ;;
    Ctrl+Y) xdotool key ctrl+y ;;
    *) xdotool type --delay 20 -- "$1" ;;
  esac
}

# Starts truss in the folder $1 with its standard error into $1/stderr; sets
# pid, and wid to its window (empty when none appeared) with the focus on it.
# In a sanitizer build, the leak check is left to the unit tests: the display
# libraries SDL loads (D-Bus, the GL driver) keep some memory until exit.
launch() {
  (cd "$1" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$truss" 2>stderr) &
  pid=$!
  wid=
  since=$(now_ms)
  while [ -z "$wid" ] && running "$pid" && [ $(($(now_ms) - since)) -lt 20000 ]; do
    sleep 0.1
    wid=$(xdotool search --onlyvisible --name '^truss$' 2>/dev/null | head -n 1)
  done
  if [ -n "$wid" ]; then xdotool windowfocus --sync "$wid"; fi
}

# Whether process $1 runs (one that ended but was not yet waited for does not).
running() {
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Milliseconds since the epoch.
now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# Waits up to $2 milliseconds for process $1 to end, then waits for it and sets
# status to its exit status and took to the milliseconds it took; a process
# that is still there is killed (status 137).
ends_within() {
  since=$(now_ms)
  while running "$1" && [ $(($(now_ms) - since)) -lt "$2" ]; do sleep 0.05; done
  took=$(($(now_ms) - since))
  ended=yes
  if running "$1"; then
    ended=no
    kill -KILL "$1" 2>/dev/null || true
  fi
  status=0
  wait "$1" || status=$?
  [ $ended = yes ]
}

# Processor time that process $1 has used, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Whether process $1 computes: in a second it uses a fifth of a second of
# processor time at least (waiting for a key, the program uses almost none;
# the bound leaves room for a machine busy with other tests).
busy() {
  before=$(cpu_ticks "$1")
  sleep 1
  [ $(($(cpu_ticks "$1") - before)) -ge $(($(getconf CLK_TCK) / 5)) ]
}

# Whether standard error in the file $1 is exactly the line $2.
stderr_is() {
  printf '%s\n' "$2" | cmp -s - "$1"
}

# Grabs the window into $work/window.png and writes $work/unscaled.png; fails
# when the picture is not the 640 x 480 screen scaled by a whole number.
grab() {
  # import waits for ever on a window that has gone.
  timeout 10 import -window "$wid" "$work/window.png" 2>/dev/null || return 1
  size=$(identify -format '%w %h' "$work/window.png")
  width=${size% *}
  height=${size#* }
  scale=$((width / 640))
  if [ "$scale" -lt 1 ] || [ "$width" -ne $((640 * scale)) ] || [ "$height" -ne $((480 * scale)) ]; then
    echo "window is ${width}x${height}, not 640x480 times a whole number" >&2
    return 1
  fi
  convert "$work/window.png" -sample 640x480! "$work/unscaled.png"
  # Each screen pixel must be a whole square of one colour in the window.
  convert "$work/unscaled.png" -sample "${width}x${height}!" "$work/rescaled.png"
  [ "$(compare -metric AE "$work/window.png" "$work/rescaled.png" null: 2>&1)" = 0 ] || return 1
  return 0
}

# Whether the window of process $pid shows the 640 x 480 picture $1 at a
# whole-number scale, looking $2 times 0.2 s apart: the window shows the keys'
# effect once the program has read them.
shows() {
  tries=0
  while [ $tries -lt "$2" ] && running "$pid"; do
    if grab && [ "$(compare -metric AE "$1" "$work/unscaled.png" null: 2>&1)" = 0 ]; then
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
  return 1
}

# Resizes the window of process $pid to 1000 x 800; whether it then shows the picture $1 at
# scale 1, centred on black, looking $2 times 0.2 s apart.
shows_letterboxed() {
  xdotool windowsize --sync "$wid" 1000 800
  convert "$1" -background black -gravity center -extent 1000x800 "$work/letterboxed.png"
  tries=0
  while [ $tries -lt "$2" ] && running "$pid"; do
    if timeout 10 import -window "$wid" "$work/resized.png" 2>/dev/null &&
      [ "$(compare -metric AE "$work/letterboxed.png" "$work/resized.png" null: 2>&1)" = 0 ]; then
      return 0
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
  return 1
}

# Writes a cantilever lattice of $1 x $2 square panels of 1 m, one diagonal
# each, with its bars in a shuffled order (a wide band: the elimination runs at
# nearly dense cost), fixed along x = 0 and loaded down along its right edge,
# as the structure file $3.  Nodes are numbered as the program numbers them: in
# the order the bars' end points first appear.
write_lattice() {
  awk -v nx="$1" -v ny="$2" 'function node(x, y) {
      if (!((x, y) in number)) { number[x, y] = ++nodes; nodeX[nodes] = x }
    }
    BEGIN {
      srand(1)
      for (i = 0; i <= nx; i++) for (j = 0; j <= ny; j++) {
        if (i < nx) bar[++n] = i " " j " " i + 1 " " j
        if (j < ny) bar[++n] = i " " j " " i " " j + 1
        if (i < nx && j < ny) bar[++n] = i " " j " " i + 1 " " j + 1
      }
      for (k = n; k > 1; k--) { r = int(rand() * k) + 1; t = bar[k]; bar[k] = bar[r]; bar[r] = t }
      printf " 2.1E+11 \r\n .001 \r\n %d \r\n", n
      for (k = 1; k <= n; k++) {
        split(bar[k], c, " ")
        node(c[1], c[2])
        node(c[3], c[4])
        printf " %d , %d , %d , %d , 2.1E+11 , .001 \r\n", c[1], c[2], c[3], c[4]
      }
      for (m = 1; m <= nodes; m++) {
        if (nodeX[m] == 0) fixed[++fixedCount] = m
        if (nodeX[m] == nx) loaded[++loadCount] = m
      }
      printf " 1 \r\n"
      for (direction = 1; direction <= 2; direction++) {
        printf " %d \r\n", fixedCount
        for (m = 1; m <= fixedCount; m++) printf " %d \r\n", fixed[m]
      }
      printf " 0 \r\n %d \r\n", loadCount
      for (m = 1; m <= loadCount; m++) printf "y, %d ,-1000 \r\n", loaded[m]
    }' >"$3"
}

failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

for keys in "$@"; do
  name=$(basename "$keys" .keys)
  work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-$name.XXXXXX")
  mkdir "$work/play" "$work/window"

  "$play" --dir "$work/play" --keys-file "$keys" --png "$work/expected.png" >"$work/play.out"

  launch "$work/window"
  if [ -z "$wid" ]; then
    fail "$name: the window did not appear"
    kill "$pid" 2>/dev/null || true
    continue
  fi

  # Tokens are words, split at any white space, as truss-play splits them.
  # shellcheck disable=SC2013
  for token in $(sed 's/#.*//' "$keys"); do press "$token"; done

  agreed=no
  if shows "$work/expected.png" 50; then
    agreed=yes
    echo "$name: window (scale $scale) and truss-play agree pixel for pixel"
  else
    differing=$(compare -metric AE "$work/expected.png" "$work/unscaled.png" "$work/difference.png" 2>&1 || true)
    fail "$name: the window differs from truss-play in $differing pixels; see $work"
  fi

  # SIGTERM ends the program as F12 does: status 0, nothing on standard error.
  kill -TERM "$pid" 2>/dev/null || true
  ends_within "$pid" 5000 || fail "$name: truss did not end within 5 s of SIGTERM"
  if [ "$status" -ne 0 ] || [ -s "$work/window/stderr" ]; then
    fail "$name: truss ended with status $status after SIGTERM; standard error: $(cat "$work/window/stderr")"
  fi
  [ $agreed = yes ] && rm -rf "$work"
done

# At the start menu: the window opens at the largest whole-number scale that
# fits the display; a resized window shows the picture at a whole-number scale,
# centred on black; F12 ends the program at once, with status 0.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-f12.XXXXXX")
mkdir "$work/play"
"$play" --dir "$work/play" --png "$work/expected.png" >/dev/null
launch "$work"
letterboxed=no
if [ -n "$wid" ]; then
  if shows "$work/expected.png" 20; then
    # The test's own display is 1600 x 1200: the scale must be 2.
    display=$(xdotool getdisplaygeometry)
    display_width=${display% *}
    display_height=${display#* }
    larger=$((scale + 1))
    if [ $((640 * larger)) -le "$display_width" ] && [ $((480 * larger)) -le "$display_height" ]; then
      fail "the window's scale $scale is not the largest that fits ${display_width}x${display_height}"
    fi
  else
    fail "the start menu's window is not the screen at a whole-number scale"
  fi

  if shows_letterboxed "$work/expected.png" 50; then
    letterboxed=yes
    echo "the window resized to 1000x800 shows the screen at scale 1, centred on black"
  else
    fail "the window resized to 1000x800 is not the screen centred on black; see $work"
  fi
  xdotool key F12
fi
if ! ends_within "$pid" 10000; then
  fail "F12 at the start menu did not end the program"
elif [ "$status" -ne 0 ] || [ -s "$work/stderr" ]; then
  fail "truss ended with status $status after F12; standard error: $(cat "$work/stderr")"
else
  echo "F12 at the start menu ended the program"
fi
[ $letterboxed = yes ] && rm -rf "$work"

# A structure its supports leave free (one bar, no support): the screen with
# the singular system's message stays as the program's last word until a key;
# then the program ends with status 1 and the message on standard error.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-singular.XXXXXX")
mkdir "$work/play"
singular_keys="F3 Enter Enter Enter Enter F2 F4 F10 F10"
# shellcheck disable=SC2086
"$play" --dir "$work/play" --png "$work/expected.png" $singular_keys >/dev/null
launch "$work"
kept=no
if [ -n "$wid" ]; then
  for token in $singular_keys; do press "$token"; done
  if ! shows "$work/expected.png" 50; then
    fail "the singular system's screen did not appear in the window; see $work"
  else
    sleep 1.5
    if ! running "$pid" || ! shows "$work/expected.png" 1; then
      fail "the singular system's screen did not stay in the window for 1.5 s; see $work"
    else
      kept=yes
      xdotool key Return
    fi
  fi
else
  fail "singular system: the window did not appear"
fi
if ! ends_within "$pid" 5000; then
  fail "a key after the singular system's screen did not end the program"
elif [ $kept = yes ]; then
  if [ "$status" -ne 1 ] || ! stderr_is "$work/stderr" "truss: Je to linearne zavisle"; then
    fail "after a singular system truss ended with status $status; standard error: $(cat "$work/stderr")"
  else
    echo "a singular system: the message stays in the window until a key, then status 1 and the message on standard error"
    rm -rf "$work"
  fi
fi

# A fatal stop ("File not found"), after its "Hit any key to return to system"
# and the key: status 1 and the message on standard error.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-fatal.XXXXXX")
mkdir "$work/play"
"$play" --dir "$work/play" --png "$work/expected.png" F4 missing Enter >/dev/null
launch "$work"
kept=no
if [ -n "$wid" ]; then
  for token in F4 missing Enter; do press "$token"; done
  if shows "$work/expected.png" 50; then
    kept=yes
    xdotool key Return
  else
    fail "the fatal stop's screen did not appear in the window; see $work"
  fi
else
  fail "fatal stop: the window did not appear"
fi
if ! ends_within "$pid" 5000; then
  fail "the fatal stop's key did not end the program"
elif [ $kept = yes ]; then
  if [ "$status" -ne 1 ] || ! stderr_is "$work/stderr" "truss: File not found"; then
    fail "after a fatal stop truss ended with status $status; standard error: $(cat "$work/stderr")"
  else
    echo "a fatal stop: status 1 and the message on standard error after its key"
    rm -rf "$work"
  fi
fi

# No display: a clear message and status 1 at once, not a program running
# unseen on SDL's offscreen video driver; a video driver that does not exist
# the same.  (A private runtime folder, as a desktop session has one, keeps
# the display libraries' own complaints off standard error.)  Asked for by
# name, the offscreen driver is used.  A display that does not answer (an X
# server stopped) gives up after 10 s.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-nodisplay.XXXXXX")
mkdir -m 700 "$work/runtime"
for driver in "" nonsense; do
  started=$(now_ms)
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
    ${driver:+SDL_VIDEODRIVER=$driver} \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 10 "$truss" 2>stderr) ||
    status=$?
  took=$(($(now_ms) - started))
  if [ "$status" -ne 1 ] || [ "$took" -gt 5000 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
    ! grep -q '^truss: cannot open a window: ..*$' "$work/stderr"; then
    fail "no display${driver:+ (SDL_VIDEODRIVER=$driver)}: status $status after $took ms; standard error: $(cat "$work/stderr")"
  else
    echo "no display${driver:+ (SDL_VIDEODRIVER=$driver)}: status 1 after $took ms with: $(cat "$work/stderr")"
  fi
done
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
# A stopped server left behind would stay for ever.
trap 'kill -CONT "$server" 2>/dev/null; kill -TERM "$server" 2>/dev/null' EXIT INT TERM
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
kill -STOP "$server" 2>/dev/null || true
started=$(now_ms)
status=0
(cd "$work" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$(cat "$work/display")" \
  XDG_RUNTIME_DIR="$work/runtime" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  timeout -k 1 20 "$truss" 2>stderr) || status=$?
took=$(($(now_ms) - started))
kill -CONT "$server" 2>/dev/null || true
kill -TERM "$server" 2>/dev/null || true
wait "$server" || true
trap - EXIT INT TERM
if [ "$status" -ne 1 ] || [ "$took" -gt 15000 ] ||
  ! stderr_is "$work/stderr" "truss: cannot open a window: the display does not answer"; then
  fail "a stopped X server: status $status after $took ms; standard error: $(cat "$work/stderr")"
else
  echo "a stopped X server: status 1 after $took ms with: $(cat "$work/stderr")"
fi
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" SDL_VIDEODRIVER=offscreen \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$truss" 2>stderr) &
pid=$!
sleep 1
if ! running "$pid"; then
  wait "$pid" || true
  fail "SDL_VIDEODRIVER=offscreen: truss did not run; standard error: $(cat "$work/stderr")"
else
  kill -TERM "$pid" 2>/dev/null || true
  if ! ends_within "$pid" 5000 || [ "$status" -ne 0 ]; then
    fail "SDL_VIDEODRIVER=offscreen: truss did not end with status 0 on SIGTERM (status $status)"
  else
    echo "SDL_VIDEODRIVER=offscreen: truss runs, unseen, as asked"
  fi
fi
rm -rf "$work"

# A long solve (9600 equations, the bars in a shuffled order) stays answerable:
# SIGTERM, and in a second run the window's close, end the program within 2 s;
# a window resized meanwhile shows the last picture letterboxed.  The solve
# must still be running: the window shows the node editor, F10 has been
# pressed, and the program is computing.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-solve.XXXXXX")
write_lattice 240 19 "$work/lattice.kce"
"$play" --dir "$work" --png "$work/editor.png" F4 lattice Enter F10 >/dev/null
solve_kept=yes
for ending in SIGTERM close; do
  launch "$work"
  if [ -z "$wid" ]; then
    fail "long solve ($ending): the window did not appear"
    solve_kept=no
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    continue
  fi
  for token in F4 lattice Enter F10 F10; do press "$token"; done
  solving=no
  if ! shows "$work/editor.png" 100; then
    fail "long solve ($ending): the node editor did not appear in the window; see $work"
  elif ! busy "$pid"; then
    fail "long solve ($ending): the program was not solving a second after F10: the structure is too small"
  else
    solving=yes
  fi
  if [ $solving = no ]; then
    solve_kept=no
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    continue
  fi
  if [ $ending = SIGTERM ]; then
    kill -TERM "$pid" 2>/dev/null || true
  else
    if shows_letterboxed "$work/editor.png" 25; then
      echo "long solve: the window resized during the solve shows the screen at scale 1, centred on black"
    else
      fail "long solve: the window resized during the solve is not the screen centred on black; see $work"
      solve_kept=no
    fi
    python3 "$close_window" "$wid" || true
  fi
  if ! ends_within "$pid" 2000; then
    fail "long solve ($ending): truss was still there 2 s after the $ending; killed"
    solve_kept=no
  elif [ "$status" -ne 0 ] || [ -s "$work/stderr" ]; then
    fail "long solve ($ending): truss ended with status $status; standard error: $(cat "$work/stderr")"
    solve_kept=no
  else
    echo "long solve: the $ending ended the program after $took ms, with status 0"
  fi
done
[ $solve_kept = yes ] && rm -rf "$work"

[ $failures -eq 0 ]
