#!/usr/bin/env bash
# The command line with threads, on generated DATs in both formats (read piece by piece, and one
# read whole whose records are built on the threads while it is read) and on real DATs when they
# are present: every output is the same as with one thread. In a ThreadSanitizer build a report
# ends pellix with status 66, which fails the run.
#
# Usage: threaded_runs_test.sh <pellix binary> <pellix_gen_dat binary> <source folder>
set -euo pipefail
pellix=$1
gen=$2
source=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/pellix-threaded-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program/config" "$work/dats"
cp "$pellix" "$work/program/pellix"
cp "$source/config/internal-config.json" "$work/program/config/"
# The first run of a program folder makes its settings and ends.
"$work/program/pellix" "$source/samples/Sample - Handheld Console.dat" --output "$work/first" </dev/null \
  >/dev/null 2>&1 || true

"$gen" --titles 10000 --seed 20261215 --format both --output "$work/dats/Generated.dat" >/dev/null
# A document type with an internal subset keeps the file from being cut into pieces.
sed '2s/>$/ [ <!ENTITY pellix "Pellix"> ]>/' "$work/dats/Generated (Logiqx).dat" \
  >"$work/dats/Generated whole (Logiqx).dat"
dats=("$work/dats/"*.dat)
shared="$source/../shared/data/dats"
for name in "Sony - PlayStation (Logiqx).dat" "Nintendo - Game Boy Advance.dat"; do
  if [ -f "$shared/$name" ]; then dats+=("$shared/$name"); fi
done

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
failed=0
runs=0
n=0
for dat in "${dats[@]}"; do
  option_sets=("")
  # Every output file once.
  if [ "$dat" = "${dats[0]}" ]; then option_sets+=("--regionsplit --removesdat --listnames --report"); fi
  for options in "${option_sets[@]}"; do
    outs=()
    for threads in "" "--singlecpu"; do
      n=$((n + 1))
      out="$work/out-$n"
      outs+=("$out")
      status=0
      # shellcheck disable=SC2086
      "$work/program/pellix" "$dat" --test $options $threads --output "$out" </dev/null >"$out.log" 2>&1 || status=$?
      if [ "$status" -ne 0 ]; then
        echo "FAILED: $(basename "$dat") $options $threads ended with status $status:"
        tail -n 60 "$out.log"
        failed=1
      fi
      runs=$((runs + 1))
    done
    if ! diff -r "${outs[0]}" "${outs[1]}" >"$work/diff" 2>&1; then
      echo "FAILED: $(basename "$dat") $options: the output with threads differs from the one with one thread:"
      head -n 40 "$work/diff"
      failed=1
    fi
  done
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "$runs runs, the same output with threads as with one"
