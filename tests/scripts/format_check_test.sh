#!/usr/bin/env bash
# scripts/format.sh --check judges the sources a change brings as well as those already under
# version control: a new file not yet added fails the check, a file in an ignored build folder or
# one deleted from the work tree does not.
#
# Usage: format_check_test.sh <source folder>
set -euo pipefail
source_dir=$1

for tool in git clang-format; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; skipping"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/modules" "$work/build"
cp "$source_dir/scripts/format.sh" "$work/scripts/"
cp "$source_dir/.clang-format" "$source_dir/.gitignore" "$work/"
printf 'int kept = 1;\n' >"$work/modules/kept.cpp"
printf 'int gone = 1;\n' >"$work/modules/gone.cpp"
git -C "$work" init -q
git -C "$work" add -A
git -C "$work" -c user.name=t -c user.email=t@t commit -qm start

expect() {
  local want=$1 what=$2 status=0
  bash "$work/scripts/format.sh" --check >"$work/out" 2>&1 || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAILED: $what: status $status, expected $want"
    cat "$work/out"
    exit 1
  fi
}

rm "$work/modules/gone.cpp"
printf 'int   ignored ;\n' >"$work/build/ignored.cpp"
expect 0 "a deleted file and an ignored build folder"
printf 'int   added ;\n' >"$work/modules/added.cpp"
expect 1 "a new file that is not formatted"
grep -q "not formatted: modules/added.cpp" "$work/out" || { echo "FAILED: the new file is not named"; cat "$work/out"; exit 1; }
printf 'int added = 1;\n' >"$work/modules/added.cpp"
expect 0 "the new file once formatted"
