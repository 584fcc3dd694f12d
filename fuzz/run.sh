#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# in build-fuzz/, replays the saved crash inputs in fuzz/regressions/, then fuzzes every target
# at once for a bounded time, seeded from tests/fixtures.
#
#   bash fuzz/run.sh [SECONDS]     (default 25 s per target; PELLIX_FUZZ_SECONDS also works)
#
# New inputs found are kept in build-fuzz/corpus/<target>/ between runs; a crash leaves its
# input in build-fuzz/artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-${PELLIX_FUZZ_SECONDS:-25}}
build=${PELLIX_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${PELLIX_JOBS:-$(nproc)}
targets=(fuzz_logiqx fuzz_clrmamepro fuzz_settings fuzz_clone_list fuzz_output_roundtrip)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build" -j "$jobs"

# Seeds: the hand-made fixtures of each reader's kind.
seed_dir() { echo "$build/seeds/$1"; }
rm -rf "$build/seeds"
for target in "${targets[@]}"; do mkdir -p "$(seed_dir "$target")" "$build/corpus/$target"; done
for f in tests/fixtures/dat/* tests/fixtures/process_dat/* tests/fixtures/output/*; do
  cp "$f" "$(seed_dir fuzz_logiqx)/"
  cp "$f" "$(seed_dir fuzz_clrmamepro)/"
  cp "$f" "$(seed_dir fuzz_output_roundtrip)/"
done
for f in tests/fixtures/config/*.yaml; do
  # The settings target takes its schema from the first byte: 0 user, 1 system.
  { printf '\0'; cat "$f"; } >"$(seed_dir fuzz_settings)/user-$(basename "$f")"
  { printf '\1'; cat "$f"; } >"$(seed_dir fuzz_settings)/system-$(basename "$f")"
done
find tests/fixtures/clone_lists -name '*.json' -exec cp {} "$(seed_dir fuzz_clone_list)/" \;
cp tests/fixtures/config/internal-config.json "$(seed_dir fuzz_clone_list)/"

mkdir -p "$build/artifacts" "$build/logs"
status=0
# Saved crash inputs first: each must now run clean.
for target in "${targets[@]}"; do
  regressions="fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$build/$target" "$regressions"/* >"$build/logs/$target-regressions.log" 2>&1; then
      echo "FAILED: $target on a saved crash input (see $build/logs/$target-regressions.log)"
      tail -n 40 "$build/logs/$target-regressions.log"
      status=1
    fi
  fi
done

pids=()
for target in "${targets[@]}"; do
  "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=3 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    "$build/corpus/$target" "$(seed_dir "$target")" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: no crash in ${seconds} s ($runs inputs)"
  else
    echo "FAILED: $target crashed (log $build/logs/$target.log, input in $build/artifacts/)"
    grep -A 30 'ERROR\|runtime error' "$build/logs/$target.log" | head -n 60
    status=1
  fi
done
exit $status
