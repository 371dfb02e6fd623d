#!/bin/sh
# The real window against the scripted run: build/truss is started in a virtual
# X display and driven with real key events from each key script; its window is
# grabbed, the whole-number scale undone, and the picture compared pixel for
# pixel with truss-play's PNG of the same keys.  Then the program must end
# cleanly when asked to.
#
# Usage: window_test.sh TRUSS TRUSS_PLAY KEYS_FILE...
# Exit status 0 when every script agrees, 1 on a difference (the pictures are
# kept and named), 77 when a needed tool is missing.
set -eu

if [ $# -lt 3 ]; then
  echo "usage: $0 TRUSS TRUSS_PLAY KEYS_FILE..." >&2
  exit 2
fi

for tool in xvfb-run xdotool import convert compare identify; do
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

# Grabs the window into $work/window.png and writes $work/unscaled.png; fails
# when the picture is not the 640 x 480 screen scaled by a whole number.
grab() {
  import -window "$wid" "$work/window.png" 2>/dev/null || return 1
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

failures=0
for keys in "$@"; do
  name=$(basename "$keys" .keys)
  work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-$name.XXXXXX")
  mkdir "$work/play" "$work/window"

  "$play" --dir "$work/play" --keys-file "$keys" --png "$work/expected.png" >"$work/play.out"

  # In a sanitizer build, the leak check is left to the unit tests: the display
  # libraries SDL loads (D-Bus, the GL driver) keep some memory until exit.
  (cd "$work/window" &&
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$truss") &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^truss$' | head -n 1)
  if [ -z "$wid" ]; then
    echo "$name: the window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    failures=$((failures + 1))
    continue
  fi
  xdotool windowfocus --sync "$wid"

  # Tokens are words, split at any white space, as truss-play splits them.
  # shellcheck disable=SC2013
  for token in $(sed 's/#.*//' "$keys"); do press "$token"; done

  # The window shows the keys' effect once the program has read them: look
  # again for a while before calling a difference a failure.
  agreed=no
  tries=0
  while [ $tries -lt 50 ]; do
    if grab && [ "$(compare -metric AE "$work/expected.png" "$work/unscaled.png" null: 2>&1)" = 0 ]; then
      agreed=yes
      break
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
  if [ $agreed = yes ]; then
    echo "$name: window (scale $scale) and truss-play agree pixel for pixel"
  else
    differing=$(compare -metric AE "$work/expected.png" "$work/unscaled.png" "$work/difference.png" 2>&1 || true)
    echo "$name: the window differs from truss-play in $differing pixels; see $work" >&2
    failures=$((failures + 1))
  fi

  # Closing the window ends the program as F12 does, with status 0.
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: truss ended with status $status after the window was closed" >&2
    failures=$((failures + 1))
  fi
  [ $agreed = yes ] && rm -rf "$work"
done

# At the start menu: the window opens at the largest whole-number scale that
# fits the display; a resized window shows the picture at a whole-number scale, centred on black; F12 ends
# the program at once, with status 0.
work=$(mktemp -d "${TMPDIR:-/tmp}/truss-window-f12.XXXXXX")
mkdir "$work/play"
"$play" --dir "$work/play" --png "$work/expected.png" >/dev/null
(cd "$work" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$truss") &
pid=$!
letterboxed=no
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^truss$' | head -n 1)
if [ -n "$wid" ]; then
  xdotool windowfocus --sync "$wid"
  grabbed=no
  tries=0
  while [ $tries -lt 20 ]; do
    if grab; then
      grabbed=yes
      break
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
  if [ $grabbed = yes ]; then
    # The test's own display is 1600 x 1200: the scale must be 2.
    display=$(xdotool getdisplaygeometry)
    display_width=${display% *}
    display_height=${display#* }
    larger=$((scale + 1))
    if [ $((640 * larger)) -le "$display_width" ] && [ $((480 * larger)) -le "$display_height" ]; then
      echo "the window's scale $scale is not the largest that fits ${display_width}x${display_height}" >&2
      failures=$((failures + 1))
    fi
  else
    echo "the start menu's window is not the screen at a whole-number scale" >&2
    failures=$((failures + 1))
  fi

  xdotool windowsize --sync "$wid" 1000 800
  convert "$work/expected.png" -background black -gravity center -extent 1000x800 \
    "$work/letterboxed.png"
  tries=0
  while [ $tries -lt 50 ]; do
    if import -window "$wid" "$work/resized.png" 2>/dev/null &&
      [ "$(compare -metric AE "$work/letterboxed.png" "$work/resized.png" null: 2>&1)" = 0 ]; then
      letterboxed=yes
      break
    fi
    tries=$((tries + 1))
    sleep 0.2
  done
  if [ $letterboxed = yes ]; then
    echo "the window resized to 1000x800 shows the screen at scale 1, centred on black"
  else
    echo "the window resized to 1000x800 is not the screen centred on black; see $work" >&2
    failures=$((failures + 1))
  fi
  xdotool key F12
fi
waited=0
while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "F12 at the start menu did not end the program" >&2
  kill -TERM "$pid" 2>/dev/null || true
  failures=$((failures + 1))
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "truss ended with status $status after F12" >&2
  failures=$((failures + 1))
else
  echo "F12 at the start menu ended the program"
fi
[ $letterboxed = yes ] && rm -rf "$work"

[ $failures -eq 0 ]
