#!/bin/sh
# truss-launch: starts the truss window in the folder "truss" of the user's
# documents, as the desktop entry does.  The documents folder is the one
# `xdg-user-dir DOCUMENTS` names, or $HOME/Documents when that command is
# missing or names no folder of its own (it answers $HOME itself when none is
# set).  On the first start the folder is made and the examples installed with
# the program are copied into it; after that it is the user's and nothing in it
# is touched.
#
# Installed as PREFIX/bin/truss-launch, it finds the examples from its own
# place, in ../share/truss/examples, so a staged (DESTDIR) tree works too.
set -eu

documents=
if command -v xdg-user-dir >/dev/null 2>&1; then
  documents=$(xdg-user-dir DOCUMENTS 2>/dev/null) || documents=
  case $documents in
    "" | "$HOME" | "$HOME/") documents= ;;
  esac
  [ -n "$documents" ] && [ -d "$documents" ] || documents=
fi
[ -n "$documents" ] || documents="$HOME/Documents"
folder="$documents/truss"

# The second mkdir, without -p, tells a first start: it fails on a folder that
# is there already.
mkdir -p "$documents"
if mkdir "$folder" 2>/dev/null; then
  examples="$(cd "$(dirname "$0")" && pwd -P)/../share/truss/examples"
  if [ -d "$examples" ]; then
    for example in "$examples"/*.kce; do
      [ -f "$example" ] || continue
      copy="$folder/$(basename "$example")"
      [ -e "$copy" ] || cp "$example" "$copy"
    done
  fi
fi

exec truss --dir "$folder"
