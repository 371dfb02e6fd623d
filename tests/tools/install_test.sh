#!/bin/sh
# Installs the build as a package would, stripped into a staging folder
# (DESTDIR) under the prefix /usr, and checks what a user gets there: the three
# programs, stripped and runnable from PREFIX/bin; their manual pages, which
# render without a warning; the icon, the examples and the desktop entry; the
# launcher the entry starts, which makes the user's folder of structure files
# on the first start and leaves it alone after; and truss refusing a --dir that
# is no folder before it opens any window.
#
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
# Exit status 0 when everything is in place, 1 otherwise.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
cmake=$1
build=$2
source=$3

root=$(mktemp -d "${TMPDIR:-/tmp}/truss-install.XXXXXX")
prefix="$root/usr"
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

DESTDIR="$root" "$cmake" --install "$build" --prefix /usr --strip >"$root.log" 2>&1 || {
  cat "$root.log" >&2
  rm -rf "$root" "$root.log"
  echo "cmake --install --strip failed" >&2
  exit 1
}
rm -f "$root.log"

for program in truss truss-play truss-solve truss-launch; do
  if [ ! -f "$prefix/bin/$program" ] || [ ! -x "$prefix/bin/$program" ]; then
    fail "$prefix/bin/$program is missing or not executable"
  fi
done

# Stripped: the section table is read (it has .text) and holds no symbol table
# and no debugging information.
if command -v readelf >/dev/null 2>&1; then
  for program in truss truss-play truss-solve; do
    sections=$(readelf -S -W "$prefix/bin/$program" 2>&1) || true
    case $sections in
      *" .text "*) ;;
      *) fail "readelf cannot list the sections of $prefix/bin/$program: $sections" ;;
    esac
    case $sections in
      *" .symtab "* | *" .debug_info "*) fail "$prefix/bin/$program is not stripped" ;;
    esac
  done
else
  fail "readelf (binutils) is needed to check that the programs are stripped"
fi

# The installed programs run on their own, away from the build folder.
work="$root/run"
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
"$prefix/bin/truss-solve" --format json "$source/examples/three-bar.kce" >"$work/solution.json" ||
  status=$?
[ $status -eq 0 ] || fail "installed truss-solve three-bar.kce: exit status $status"
grep -q '"bars"' "$work/solution.json" || fail "installed truss-solve printed no bars"

# A manual page for each program, with the sections a reader looks for, that
# man and groff render without a single warning.
for program in truss truss-play truss-solve; do
  page="$prefix/share/man/man1/$program.1"
  if [ ! -f "$page" ]; then
    fail "$page is missing"
    continue
  fi
  title=$(echo "$program" | tr '[:lower:]' '[:upper:]')
  grep -q "^\.TH $title 1 " "$page" || fail "$page: no .TH $title 1"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
    grep -qx "\.SH $section" "$page" || fail "$page: no section .SH $section"
  done
  grep -q "^$program \\\\- " "$page" || fail "$page: the NAME line does not begin '$program \\-'"
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$page" 2>&1) || fail "$page: groff failed"
    [ -z "$warnings" ] || fail "$page: groff -man -ww warns: $warnings"
  fi
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || fail "$page: man -l failed"
    [ -z "$warnings" ] || fail "$page: man -l warns: $warnings"
    MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^NAME/{n;p;q;}' | grep -q "^ *$program " ||
      fail "$page: man -l shows no line under NAME that begins with $program"
  fi
done

# The icon, scalable and at 256 x 256 pixels (the PNG's header gives its size).
icons="$prefix/share/icons/hicolor"
svg="$icons/scalable/apps/truss.svg"
if [ -f "$svg" ]; then
  grep -q '<svg[^>]* viewBox="0 0 48 48"' "$svg" || fail "$svg: no <svg> with a 48 x 48 viewBox"
  if command -v rsvg-convert >/dev/null 2>&1; then
    rsvg-convert -w 48 -h 48 -o "$work/icon.png" "$svg" 2>"$work/rsvg.err" ||
      fail "$svg does not render: $(cat "$work/rsvg.err")"
  fi
else
  fail "$svg is missing"
fi
png="$icons/256x256/apps/truss.png"
if [ -f "$png" ]; then
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' \n' ' ')
  [ "$signature" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$size" = " 0 0 1 0 0 0 1 0 " ] || fail "$png is not 256 x 256 (its header's size bytes:$size)"
else
  fail "$png is missing"
fi

# The examples, each as in the source: the structure files, the JSON models and
# the C++ program built against the library.
installed_examples="$prefix/share/truss/examples"
for example in "$source"/examples/*.kce "$source"/examples/*.json "$source"/examples/cpp/*; do
  name=${example#"$source"/examples/}
  cmp -s "$example" "$installed_examples/$name" || fail "$installed_examples/$name is missing or differs"
done

# The desktop entry: a window program named truss with its icon, found in a
# menu category, started through the launcher.
entry="$prefix/share/applications/truss.desktop"
if [ -f "$entry" ]; then
  [ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "$entry: first line is not [Desktop Entry]"
  for line in "Type=Application" "Name=truss" "Exec=truss-launch" "Icon=truss" "Terminal=false"; do
    grep -qx "$line" "$entry" || fail "$entry: no line $line"
  done
  grep -Eqx 'Categories=([A-Za-z]+;)+' "$entry" || fail "$entry: no Categories line of ';'-ended names"
  # Every line is a group header, a comment or a key=value pair.
  if grep -Evq '^(\[.+\]|#.*|[A-Za-z0-9-]+=.*|)$' "$entry"; then
    fail "$entry: a line that is neither a key nor a group"
  fi
  # The program the entry starts and its icon are the ones installed.
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec_name" ] || fail "$entry: Exec=$exec_name is not in $prefix/bin"
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$icons/scalable/apps/$icon_name.svg" ] || fail "$entry: Icon=$icon_name is not in $icons"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    status=0
    verdict=$(desktop-file-validate "$entry" 2>&1) || status=$?
    case $status:$verdict in
      0:*error:* | 0:*warning:* | [!0]*) fail "desktop-file-validate $entry: $verdict" ;;
    esac
  fi
else
  fail "$entry is missing"
fi

# The launcher, with a stand-in truss that prints its process id and arguments
# ahead on the PATH.  It is started by a shell that prints its own process id
# and execs it: the same id from the stand-in shows that the launcher exec'd
# truss.  Each run is from a home folder of its own, without the caller's
# documents folder settings.
stubs="$root/stubs"
mkdir "$stubs"
cat >"$stubs/truss" <<'EOF'
#!/bin/sh
echo "pid $$"
printf '%s\n' "$@"
EOF
chmod +x "$stubs/truss"
home="$root/home"
mkdir "$home"
# Runs the launcher with HOME=$home and the folders $1 (a PATH prefix) first on
# the PATH; sets launched to what it printed.
# shellcheck disable=SC2016 # the $$ in single quotes is the inner shell's
launch() {
  launched=$(cd / && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$home" PATH="$1:$PATH" \
    sh -c 'echo "pid $$"; exec "$0"' "$prefix/bin/truss-launch" 2>&1) || true
}
# Whether the launcher printed that it exec'd truss --dir $1.
launched_in() {
  pid=$(echo "$launched" | head -n 1)
  [ "$launched" = "$(printf '%s\n%s\n--dir\n%s' "$pid" "$pid" "$1")" ]
}

launch "$stubs"
folder="$home/Documents/truss"
launched_in "$folder" || fail "truss-launch (first start): not 'exec truss --dir $folder' but: $launched"
for example in "$source"/examples/*.kce; do
  name=$(basename "$example")
  cmp -s "$example" "$folder/$name" || fail "truss-launch did not copy $name into $folder"
done
# A second start: a changed example stays as the user left it, a removed one
# stays removed.
if [ -f "$folder/howe.kce" ] && [ -f "$folder/bracket.kce" ]; then
  printf ' 0 \r\n' >>"$folder/howe.kce"
  cp "$folder/howe.kce" "$work/howe-changed.kce"
  rm "$folder/bracket.kce"
  launch "$stubs"
  launched_in "$folder" || fail "truss-launch (second start): not 'exec truss --dir $folder' but: $launched"
  cmp -s "$work/howe-changed.kce" "$folder/howe.kce" || fail "truss-launch overwrote the changed $folder/howe.kce"
  [ ! -e "$folder/bracket.kce" ] || fail "truss-launch copied bracket.kce into $folder again"
fi
# The documents folder xdg-user-dir names, when it names one.
mkdir "$root/xdg" "$home/Papers"
cat >"$root/xdg/xdg-user-dir" <<'EOF'
#!/bin/sh
[ "$1" = DOCUMENTS ] && echo "$HOME/Papers"
EOF
chmod +x "$root/xdg/xdg-user-dir"
launch "$root/xdg:$stubs"
launched_in "$home/Papers/truss" || fail "truss-launch in xdg-user-dir's DOCUMENTS: $launched"
cmp -s "$source/examples/howe.kce" "$home/Papers/truss/howe.kce" ||
  fail "truss-launch did not copy the examples into $home/Papers/truss"

# truss --dir with no folder there: status 2 and the folder named on standard
# error, before any window is tried (there is no display to try; trying one
# would end with status 1 and a message about the display).  A folder that is
# there goes on to the window, refused here on a video driver that does not
# exist.
stderr_is() {
  printf '%s\n' "$2" | cmp -s - "$1"
}
# Runs the installed truss with the arguments given, with no display (and the
# video driver $driver when set); sets status.  (A private runtime folder, as a
# desktop session has one, keeps the display libraries' own complaints off
# standard error.)
mkdir -m 700 "$work/runtime"
without_display() {
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${driver:+SDL_VIDEODRIVER=$driver} \
    XDG_RUNTIME_DIR="$work/runtime" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$prefix/bin/truss" "$@" \
    >stdout 2>stderr) || status=$?
}
# Whether truss --dir $1 ended with status 2 and, on standard error, only the
# line 'truss: $1: $2'.
refuses_folder() {
  driver=
  without_display --dir "$1"
  [ $status -eq 2 ] && [ ! -s "$work/stdout" ] && stderr_is "$work/stderr" "truss: $1: $2"
}
refuses_folder "$root/nonexistent" "no such folder" ||
  fail "truss --dir $root/nonexistent: status $status, standard error: $(cat "$work/stderr")"
refuses_folder "$installed_examples/howe.kce" "not a folder" ||
  fail "truss --dir $installed_examples/howe.kce: status $status, standard error: $(cat "$work/stderr")"
driver=nonsense
without_display --dir "$installed_examples"
if [ $status -ne 1 ] || ! grep -q '^truss: cannot open a window: ' "$work/stderr"; then
  fail "truss --dir $installed_examples, no video driver: status $status, standard error: $(cat "$work/stderr")"
fi
driver=
without_display --bogus
if [ $status -ne 2 ] || ! grep -q "^truss: unknown argument '--bogus'" "$work/stderr"; then
  fail "truss --bogus: status $status, standard error: $(cat "$work/stderr")"
fi
without_display --help
if [ $status -ne 0 ] || [ "$(head -n 1 "$work/stdout")" != "Usage: truss [--dir DIR]" ]; then
  fail "truss --help: status $status, standard output: $(head -n 1 "$work/stdout")"
fi

# The licence of the console font drawn into every picture goes with the program.
licence="$prefix/share/doc/truss/FONT-LICENSE.txt"
grep -q "SIL OPEN FONT LICENSE" "$licence" 2>/dev/null || fail "$licence is missing or not the font's licence"

if [ $failures -eq 0 ]; then
  echo "installed into $root with the prefix /usr, stripped: the programs, manual pages, icon, examples, desktop entry and launcher"
  rm -rf "$root"
else
  echo "$failures problem(s); the installed tree is kept in $root" >&2
  exit 1
fi
