#!/usr/bin/env bash
# Benchmarks the whole pellix run, DAT in to DAT out, on the real DATs in ../shared/data/dats
# (when present) and on generated DATs of 10k, 100k and 500k titles in both formats. For each
# input it prints the title count, the file size, pellix's wall time and peak memory, the time of
# `xmllint --stream --noout` on the same titles (the Logiqx twin for CLRMamePro inputs), and the
# ratio of the two.
#
#   bash bench/run.sh [--sizes "10000 100000 500000"] [--no-real] [--no-generated]
#
# Environment: PELLIX_BUILD_DIR (default build/, configured with the default preset when
# missing), PELLIX_BENCH_DIR (where generated DATs are kept between runs, default
# ${TMPDIR:-/tmp}/pellix-bench), PELLIX_BENCH_SEED (default 20261215), PELLIX_BENCH_NO_BUILD=1
# (use the programs already built in PELLIX_BUILD_DIR/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sizes="10000 100000 500000"
real=1
generated=1
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --no-real) real=0; shift ;;
    --no-generated) generated=0; shift ;;
    *) echo "usage: bash bench/run.sh [--sizes \"N ...\"] [--no-real] [--no-generated]" >&2; exit 2 ;;
  esac
done

for tool in /usr/bin/time xmllint cmake; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench/run.sh needs $tool (bash scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

build_dir=${PELLIX_BUILD_DIR:-$root/build}
bench_dir=${PELLIX_BENCH_DIR:-${TMPDIR:-/tmp}/pellix-bench}
seed=${PELLIX_BENCH_SEED:-20261215}
if [ "${PELLIX_BENCH_NO_BUILD:-0}" = 1 ]; then
  :  # use the programs already in $build_dir/bin
elif [ ! -f "$build_dir/build.ninja" ]; then
  if [ "$build_dir" = "$root/build" ]; then
    cmake --preset default >/dev/null
  else
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_BUILD_GUI=OFF >/dev/null
  fi
fi
if [ "${PELLIX_BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build_dir" --target pellix pellix_gen_dat >/dev/null
fi
mkdir -p "$bench_dir"

# A program folder of its own: the binary, its program data, and the settings file that a
# first run creates.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program="$work/program"
mkdir -p "$program/config"
cp "$build_dir/bin/pellix" "$program/"
cp "$build_dir/bin/config/internal-config.json" "$program/config/"
(cd "$program" && ./pellix "$root/README.md" --output "$work" </dev/null >/dev/null 2>&1) || true
if [ ! -f "$program/config/user-config.yaml" ]; then
  echo "the first run of pellix created no config/user-config.yaml" >&2
  exit 1
fi

is_logiqx() { head -c 512 "$1" | tr -d ' \t\r\n' | grep -q '^<'; }

count_titles() {
  if is_logiqx "$1"; then grep -c '<game \|<machine ' "$1" || true
  else grep -c '^game (\|^machine (' "$1" || true
  fi
}

# Seconds and peak resident kilobytes of one command, as "seconds kilobytes status".
measure() {
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" </dev/null >"$work/log" 2>&1 || status=$?
  echo "$(tail -n 1 "$work/time" | awk '{print $1, $2}') $status"
}

printf '%-44s %-6s %9s %8s %9s %9s %8s %9s %7s\n' \
  input format titles MB pellix_s peak_MB mem/size xmllint_s ratio
row() {  # row LABEL DAT [LOGIQX_TWIN]
  local label=$1 dat=$2 twin=${3:-} format=clrmamepro
  is_logiqx "$dat" && format=logiqx && twin=$dat
  local titles bytes mb
  titles=$(count_titles "$dat")
  bytes=$(stat -c %s "$dat")
  mb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b/1048576}')
  rm -rf "$work/out" && mkdir -p "$work/out"
  read -r seconds kilobytes status < <(cd "$program" && measure ./pellix "$dat" --output "$work/out")
  if [ "$status" != 0 ] || [ -z "$(ls -A "$work/out")" ]; then
    echo "pellix failed on $dat (status $status):" >&2
    tail -n 20 "$work/log" >&2
    seconds="failed"
  fi
  local peak_mb mem_ratio xml_seconds="-" ratio="-"
  peak_mb=$(awk -v k="$kilobytes" 'BEGIN{printf "%.0f", k/1024}')
  mem_ratio=$(awk -v k="$kilobytes" -v b="$bytes" 'BEGIN{printf "%.1fx", k*1024/b}')
  if [ -n "$twin" ] && [ -f "$twin" ]; then
    read -r xml_seconds _ _ < <(measure xmllint --stream --noout "$twin")
    ratio=$(awk -v p="$seconds" -v x="$xml_seconds" 'BEGIN{if (x > 0 && p + 0 == p) printf "%.1fx", p/x; else print "-"}')
  fi
  printf '%-44s %-6s %9s %8s %9s %9s %8s %9s %7s\n' \
    "${label:0:44}" "${format:0:6}" "$titles" "$mb" "$seconds" "$peak_mb" "$mem_ratio" "$xml_seconds" "$ratio"
}

real_dir="$root/../shared/data/dats"
if [ "$real" = 1 ] && [ -d "$real_dir" ]; then
  for dat in "$real_dir"/*.dat; do
    [ -f "$dat" ] || continue
    name=$(basename "$dat")
    case "$name" in *" (Logiqx).dat") row "$name" "$dat"; continue ;; esac
    row "$name" "$dat" "${dat%.dat} (Logiqx).dat"
  done
elif [ "$real" = 1 ]; then
  echo "(no real DATs: $real_dir is absent)"
fi

if [ "$generated" = 1 ]; then
  for size in $sizes; do
    dat="$bench_dir/Synthetic $size seed $seed.dat"
    twin="$bench_dir/Synthetic $size seed $seed (Logiqx).dat"
    if [ ! -f "$dat" ] || [ ! -f "$twin" ]; then
      "$build_dir/bin/pellix_gen_dat" --titles "$size" --seed "$seed" --format both --output "$dat"
    fi
    row "generated $size (Logiqx)" "$twin"
    row "generated $size (CLRMamePro)" "$dat" "$twin"
  done
fi
