#!/bin/sh
# The processor time the idle program takes: build/truss is started in a virtual
# X display at its start menu and its clock ticks are counted over 10 seconds.
#
# Usage: idle_cpu.sh TRUSS
set -eu
truss=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "idle processor time: not measured ($tool is not installed)"
    exit 0
  fi
done
if [ -z "${TRUSS_IDLE_DISPLAY:-}" ]; then
  TRUSS_IDLE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/truss-idle.XXXXXX")
(cd "$work" && exec "$truss") &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^truss$' >/dev/null
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
used=$(($(ticks) - before))
hz=$(getconf CLK_TCK)
xdotool key F12
wait "$pid" || true
rm -rf "$work"
echo "idle processor time at the start menu: $used of $((10 * hz)) clock ticks in 10 s" \
  "($(awk "BEGIN { printf \"%.1f\", 100 * $used / (10 * $hz) }") % of one core)"
