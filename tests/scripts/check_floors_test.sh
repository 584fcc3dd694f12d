#!/usr/bin/env bash
# scripts/check-floors.py on the source tree ("tree": every include of modules/ keeps to the
# floors) or on small trees made here ("fixtures": it names each upward include with its file,
# line and floors, gives a new file of a folder the folder's floor, and refuses a new file of
# modules/ itself that has no floor).
#
# Usage: check_floors_test.sh <source folder> tree|fixtures
set -euo pipefail
source_dir=$1
mode=$2

if ! command -v python3 >/dev/null; then
  echo "python3 is missing; skipping"
  exit 77
fi
check="$source_dir/scripts/check-floors.py"

if [ "$mode" = tree ]; then
  exec python3 "$check" --root "$source_dir"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/modules/base" "$work/modules/config" "$work/modules/dat" "$work/modules/loading" \
  "$work/modules/title_selection"
put() { printf '%b' "$2" >"$work/modules/$1"; }
put base/text.hpp '#pragma once\n'
put config/config.hpp '#pragma once\n#include "modules/base/text.hpp"\n'
put dat/dat_node.hpp '#pragma once\n#include "modules/config/config.hpp"\n#include "modules/titletools.hpp"\n'
put dat/dat_node.cpp '#include "dat_node.hpp"\n// #include "modules/stats.hpp" in a comment is no include\n'
put titletools.hpp '#pragma once\n#include "modules/dat/dat_node.hpp"\n'
put stats.hpp '#pragma once\n#include "modules/dat/dat_node.hpp"\n'
put loading/process_dat.hpp '#pragma once\n#include "modules/stats.hpp"\n'
put title_selection/excludes.cpp '#include "modules/loading/process_dat.hpp"\n'

status=0
run() {
  status=0
  python3 "$check" --root "$work" >"$work/out" 2>&1 || status=$?
}
expect() {
  local want=$1 what=$2
  run
  if [ "$status" -ne "$want" ]; then
    echo "FAILED: $what: status $status, expected $want"
    cat "$work/out"
    exit 1
  fi
}
expect_line() {
  if ! grep -qxF -- "$1" "$work/out"; then
    echo "FAILED: the check does not say: $1"
    cat "$work/out"
    exit 1
  fi
}

expect 0 "a tree whose includes keep to the floors, with a cycle within one floor"

put dat/xml_stream.cpp '#include "modules/dat/dat_node.hpp"\n\n#include "modules/stats.hpp"\n'
put base/thread_holder.cpp '#include "modules/base/text.hpp"\n#include "modules/config/config.hpp"\n'
expect 1 "a reader and a new base unit that include upward"
expect_line "modules/dat/xml_stream.cpp:3: includes modules/stats.hpp: from floor titles up to floor data files"
expect_line "modules/base/thread_holder.cpp:2: includes modules/config/config.hpp: from floor base up to floor settings"
[ "$(grep -c ': includes ' "$work/out")" -eq 2 ] || { echo "FAILED: more than the two upward includes listed"; cat "$work/out"; exit 1; }
rm "$work/modules/dat/xml_stream.cpp" "$work/modules/base/thread_holder.cpp"

put brand_new.cpp '#include "modules/base/text.hpp"\n'
expect 1 "a new file of modules/ itself without a floor"
grep -q "^modules/brand_new.cpp: has no floor: give it one in FLOORS of scripts/check-floors.py" "$work/out" ||
  { echo "FAILED: the file without a floor is not named"; cat "$work/out"; exit 1; }
rm "$work/modules/brand_new.cpp"

put dat/dat.cpp '#include "modules/dat/gone.hpp"\n'
expect 1 "an include that names no file"
expect_line 'modules/dat/dat.cpp:1: "modules/dat/gone.hpp" names no file of modules/'
rm "$work/modules/dat/dat.cpp"

expect 0 "the tree mended"
status=0
python3 "$check" --root "$work/modules" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAILED: a root without modules/: status $status, expected 2"; cat "$work/out"; exit 1; }
echo "check-floors.py finds what it should"
