#!/usr/bin/env bash
# Benchmarks the whole pellix run, DAT in to DAT out, and prints each speed and memory target
# with its measured figure and "met" or "not met".
#
# Every whole-run input is timed twice: with the default options, and with --singlecpu (one
# thread: the work itself, not only its spread over the processors).
#
# Inputs: the real DATs in ../shared/data/dats (when present), the sample DAT in samples/ (the
# start-up), and generated DATs of 10k, 14k and 500k titles in both formats (fixed seed). Each
# input is timed against `xmllint --stream --noout` on the same titles (the Logiqx twin for a
# CLRMamePro input) by bench/pair_time.cpp: the two commands run in turn, A B A B, and the ratio
# is taken pair by pair, median over the rounds, so that a drift of the machine's speed cancels.
# The 500k inputs are timed in rounds of three, pellix on 500k, xmllint on 500k and pellix on
# 10k, which gives their row and the 500k-to-10k ratio from the same rounds. Peak memory is GNU
# time's maximum resident set of one more run, which also checks that the run made a DAT.
#
#   bash bench/run.sh [--quick] [--runs N] [--big-runs N] [--sizes "N ..."] [--no-real] [--busy]
#
#   --quick      leave out the 500k DATs (and so the 500k-to-10k target)
#   --runs N     rounds for each input (default 10); --big-runs N for the 500k ones (default 5)
#   --sizes      more generated sizes to show in the table (no target reads them)
#   --no-real    leave out the real DATs
#   --busy       judge the targets even on a busy machine (marked so in the output)
#
# The figures compare only on a quiet machine: under load xmllint slows down more than pellix, so
# a ratio looks better than it is. When the load average (of the last minute) is above 1.0 at the
# start or at the end, no target is judged: each says "busy", unless --busy is given. The end is
# read once the benchmark's own runs have left the average, waiting at most two minutes.
#
# The one-thread rows and the start-up run both commands of each pair on one processor (the
# timer's --cpu, which binds its child before the command starts: taskset would add its own
# start, about 3 ms of processor time here, to every figure). The processors of a virtual
# machine can differ in speed (on the development machine by half, and which ones changes within
# minutes), and a pair whose commands land on processors of different speeds compares the
# processors, not the programs. The processor is
# the one on which a short probe finds xmllint fastest, or PELLIX_BENCH_CPU. The whole-run rows
# use every processor, as a run does. The probe's fastest and slowest times head the output: the
# host can slow the processors while the load average inside reads 0, and xmllint then slows more
# than the threads of pellix, as under load.
#
# Environment: PELLIX_BUILD_DIR (default build/, configured with the default preset when
# missing), PELLIX_BENCH_DIR (where generated DATs are kept between runs, default
# ${TMPDIR:-/tmp}/pellix-bench, about 430 MB with the 500k DATs), PELLIX_BENCH_SEED (default
# 20261215), PELLIX_BENCH_NO_BUILD=1 (use the programs already built in PELLIX_BUILD_DIR/bin),
# PELLIX_BENCH_CPU (the processor of the one-thread and start-up pairs, default: the probe's).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=10
big_runs=5
big=1
real=1
extra_sizes=""
busy_allowed=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) big=0; shift ;;
    --runs) runs="$2"; shift 2 ;;
    --big-runs) big_runs="$2"; shift 2 ;;
    --sizes) extra_sizes="$2"; shift 2 ;;
    --no-real) real=0; shift ;;
    --busy) busy_allowed=1; shift ;;
    *) echo "usage: bash bench/run.sh [--quick] [--runs N] [--big-runs N] [--sizes \"N ...\"] [--no-real] [--busy]" >&2; exit 2 ;;
  esac
done

# The targets.
WALL_AIM=3
CPU_AIM=8
ONE_THREAD_AIM=6
STARTUP_AIM_MS=15
MEMORY_AIM=8
MEMORY_FROM_BYTES=$((3 * 1048576))
SCALE_AIM=50
SCALE_SMALL=10000
SCALE_BIG=500000
RUN_SIZE=14000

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
  cmake --build "$build_dir" --target pellix pellix_gen_dat pellix_pair_time >/dev/null
fi
pair_time="$build_dir/bin/pellix_pair_time"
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

load() { cut -d ' ' -f 1-3 /proc/loadavg; }
# True (status 0) when the load average of the last minute is above 1.0.
busy() { awk '{ exit !($1 > 1.0) }' /proc/loadavg; }
QUIET_LOAD=1.0
start_load=$(load)
start_busy=0
busy && start_busy=1
cpu_model=$(grep -m 1 '^model name' /proc/cpuinfo | sed 's/^[^:]*: *//' || true)
echo "machine: $(nproc) processors, ${cpu_model:-unknown CPU}; load average $start_load at the start"
echo "rounds: $runs for each input, $big_runs for the ${SCALE_BIG} ones; pellix with default options"
echo

is_logiqx() { head -c 512 "$1" | tr -d ' \t\r\n' | grep -q '^<'; }

count_titles() {
  if is_logiqx "$1"; then grep -c '<game \|<machine ' "$1" || true
  else grep -c '^game (\|^machine (' "$1" || true
  fi
}

# Peak resident kilobytes of one pellix run on DAT, or "failed" with the log on standard error.
peak_kb() {
  local dat=$1 status=0
  rm -rf "$work/out" && mkdir -p "$work/out"
  (cd "$program" && /usr/bin/time -f "%M" -o "$work/time" ./pellix "$dat" --output "$work/out" \
    </dev/null >"$work/log" 2>&1) || status=$?
  if [ "$status" != 0 ] || [ -z "$(ls -A "$work/out")" ]; then
    echo "pellix failed on $dat (status $status):" >&2
    tail -n 20 "$work/log" >&2
    echo failed
    return
  fi
  tail -n 1 "$work/time"
}

# Rounds of pellix on DAT against the commands after it (each a quoted word list), printing
# pellix_pair_time's lines; stops the benchmark when a run fails.
paired() {
  local rounds=$1 dat=$2
  shift 2
  local args=("${pin[@]}" -- ./pellix "$dat" --output "$work/out" "${pellix_options[@]}")
  local other
  for other in "$@"; do
    local words
    eval "words=($other)"  # the callers quote each word with printf %q
    args+=(--vs "${words[@]}")
  done
  : >"$work/pair.log"
  mkdir -p "$work/out"
  if ! (cd "$program" && "$pair_time" --runs "$rounds" --log "$work/pair.log" --clear "$work/out" "${args[@]}"); then
    echo "a timed run failed on $dat:" >&2
    tail -n 20 "$work/pair.log" >&2
    exit 1
  fi
}

# Field FIELD (1-based) of the line of pellix_pair_time's output that starts with PREFIX.
field() { awk -v p="$1" -v f="$2" 'index($0, p " ") == 1 { print $f; exit }'; }

# The targets, each kept as "ORDER|line" so that they print grouped by kind.
TARGET_FORMAT='%-26s %-40s %9s %9s  %s'
declare -a targets=()
declare -a pellix_options=()  # options of the timed pellix runs
declare -a pin=()             # the timer's option that puts both commands of a pair on one processor
one_processor=()
# Prints the processor on which xmllint reads DAT fastest, then its time and the slowest
# processor's time in milliseconds (3 runs each).
probe_processors() {
  local dat=$1 best="" best_ns="" worst_ns="" cpu n start ns
  for ((cpu = 0; cpu < $(nproc); cpu++)); do
    start=$(date +%s%N)
    for n in 1 2 3; do taskset -c "$cpu" xmllint --stream --noout "$dat" >/dev/null 2>&1 || true; done
    ns=$(($(date +%s%N) - start))
    if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best=$cpu best_ns=$ns; fi
    if [ -z "$worst_ns" ] || [ "$ns" -gt "$worst_ns" ]; then worst_ns=$ns; fi
  done
  echo "$best $((best_ns / 3000000)) $((worst_ns / 3000000))"
}
if command -v taskset >/dev/null; then
  probe="$root/samples/Sample - Handheld Console.dat"
  for candidate in "$root/../shared/data/dats/"*"(Logiqx).dat"; do [ -f "$candidate" ] && probe=$candidate; done
  read -r fastest fastest_ms slowest_ms <<<"$(probe_processors "$probe")"
  pin_cpu=${PELLIX_BENCH_CPU:-$fastest}
  one_processor=(--cpu "$pin_cpu")
  # The host may slow some processors of a virtual machine, or all of them, while the load
  # inside it reads 0: the probe's times show it (compare them between runs).
  echo "xmllint on $(basename "$probe"): ${fastest_ms} ms on the fastest processor, ${slowest_ms} ms on the slowest"
  echo "one-thread and start-up pairs on processor $pin_cpu"
  echo
fi

target() {  # target KIND INPUT MEASURED_TEXT AIM_TEXT MET(0|1)
  local result="not met" order
  [ "$5" = 1 ] && result="met"
  case "$1" in
    "whole run, wall") order=1 ;; "whole run, CPU") order=2 ;; "one thread"*) order=3 ;; start-up*) order=4 ;;
    peak*) order=5 ;; *) order=6 ;;
  esac
  targets+=("$order|$(printf "$TARGET_FORMAT" "$1" "${2:0:40}" "$3" "$4" "$result")")
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 <= b + 0) ? 1 : 0 }'; }

printf '%-56s %-6s %7s %6s %8s %9s %7s %11s %6s %7s %8s\n' \
  input format titles MB pellix_s xmllint_s wall_x wall_x_range cpu_x peak_MB mem/size

# table_row LABEL DAT TIMES PEAK_KB: prints one row from pellix_pair_time's lines (TIMES) and
# records the memory target for a DAT above the size where it applies. PEAK_KB "-": no figure.
table_row() {
  local label=$1 dat=$2 times=$3 kilobytes=$4 format=clrmamepro
  is_logiqx "$dat" && format=logiqx
  local titles bytes
  titles=$(count_titles "$dat")
  bytes=$(stat -c %s "$dat")
  local mb pellix_s xml_s wall_x range cpu_x peak_mb mem_x
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }')
  pellix_s=$(field "command 1" 4 <<<"$times")
  xml_s=$(field "command 2" 4 <<<"$times")
  wall_x=$(field "ratio 2" 4 <<<"$times")
  range="$(field "ratio 2" 5 <<<"$times")-$(field "ratio 2" 6 <<<"$times")"
  cpu_x=$(field "ratio 2" 8 <<<"$times")
  peak_mb="-" mem_x="-"
  [ "$kilobytes" = "-" ] && bytes=0  # a row without its own memory figure judges no memory target
  if [ "$kilobytes" != failed ] && [ "$kilobytes" != "-" ]; then
    peak_mb=$(awk -v k="$kilobytes" 'BEGIN { printf "%.0f", k / 1024 }')
    mem_x=$(awk -v k="$kilobytes" -v b="$bytes" 'BEGIN { printf "%.1f", k * 1024 / b }')
  fi
  local mem_text=$mem_x
  [ "$mem_x" != "-" ] && mem_text="${mem_x}x"
  printf '%-56s %-6s %7s %6s %8.3f %9.3f %6.1fx %11s %5.1fx %7s %8s\n' \
    "${label:0:56}" "${format:0:6}" "$titles" "$mb" "$pellix_s" "$xml_s" "$wall_x" \
    "$(awk -v r="$range" 'BEGIN { split(r, p, "-"); printf "%.1f-%.1f", p[1], p[2] }')" "$cpu_x" "$peak_mb" "$mem_text"
  if [ "$bytes" -gt "$MEMORY_FROM_BYTES" ]; then
    if [ "$kilobytes" = failed ]; then
      target "peak memory / DAT size" "$label" "failed" "<= ${MEMORY_AIM}x" 0
    else
      target "peak memory / DAT size" "$label" "${mem_x}x" "<= ${MEMORY_AIM}x" "$(at_most "$mem_x" "$MEMORY_AIM")"
    fi
  fi
}

# whole_run LABEL DAT TWIN: a table row and the whole-run targets of one input.
whole_run() {
  local label=$1 dat=$2 twin=$3 times kilobytes
  kilobytes=$(peak_kb "$dat")
  times=$(paired "$runs" "$dat" "xmllint --stream --noout $(printf %q "$twin")")
  table_row "$label" "$dat" "$times" "$kilobytes"
  local wall_x cpu_x
  wall_x=$(field "ratio 2" 4 <<<"$times")
  cpu_x=$(field "ratio 2" 8 <<<"$times")
  target "whole run, wall" "$label" "$(printf '%.1fx' "$wall_x")" "<= ${WALL_AIM}x" "$(at_most "$wall_x" "$WALL_AIM")"
  target "whole run, CPU" "$label" "$(printf '%.1fx' "$cpu_x")" "<= ${CPU_AIM}x" "$(at_most "$cpu_x" "$CPU_AIM")"
  pellix_options=(--singlecpu)
  pin=("${one_processor[@]}")
  times=$(paired "$runs" "$dat" "xmllint --stream --noout $(printf %q "$twin")")
  pin=()
  pellix_options=()
  table_row "$label, --singlecpu" "$dat" "$times" "-"
  wall_x=$(field "ratio 2" 4 <<<"$times")
  target "one thread, wall" "$label" "$(printf '%.1fx' "$wall_x")" "<= ${ONE_THREAD_AIM}x" \
    "$(at_most "$wall_x" "$ONE_THREAD_AIM")"
}

# generated SIZE: the CLRMamePro DAT of SIZE titles and its Logiqx twin, made when missing.
generated() {
  local dat="$bench_dir/Synthetic $1 seed $seed.dat"
  local twin="$bench_dir/Synthetic $1 seed $seed (Logiqx).dat"
  if [ ! -f "$dat" ] || [ ! -f "$twin" ]; then
    "$build_dir/bin/pellix_gen_dat" --titles "$1" --seed "$seed" --format both --output "$dat"
  fi
}
generated_dat() { echo "$bench_dir/Synthetic $1 seed $seed.dat"; }
generated_twin() { echo "$bench_dir/Synthetic $1 seed $seed (Logiqx).dat"; }

# The start-up: the sample DAT, its CPU time in milliseconds against the aim (the wall time
# stands in the table).
sample="$root/samples/Sample - Handheld Console.dat"
pin=("${one_processor[@]}")
times=$(paired "$runs" "$sample" "xmllint --stream --noout $(printf %q "$sample")")
pin=()
table_row "$(basename "$sample")" "$sample" "$times" "$(peak_kb "$sample")"
startup_ms=$(awk -v s="$(field "command 1" 8 <<<"$times")" 'BEGIN { printf "%.1f", s * 1000 }')
target "start-up, CPU" "$(basename "$sample")" "$startup_ms ms" "<= $STARTUP_AIM_MS ms" "$(at_most "$startup_ms" "$STARTUP_AIM_MS")"

real_dir="$root/../shared/data/dats"
if [ "$real" = 1 ] && [ -d "$real_dir" ]; then
  for dat in "$real_dir"/*.dat; do
    [ -f "$dat" ] || continue
    name=$(basename "$dat")
    case "$name" in
      *" (Logiqx).dat") whole_run "$name" "$dat" "$dat" ;;
      *) whole_run "$name" "$dat" "${dat%.dat} (Logiqx).dat" ;;
    esac
  done
elif [ "$real" = 1 ]; then
  echo "(no real DATs: $real_dir is absent)"
fi

generated "$RUN_SIZE"
whole_run "generated $RUN_SIZE (Logiqx)" "$(generated_twin "$RUN_SIZE")" "$(generated_twin "$RUN_SIZE")"
whole_run "generated $RUN_SIZE (CLRMamePro)" "$(generated_dat "$RUN_SIZE")" "$(generated_twin "$RUN_SIZE")"

generated "$SCALE_SMALL"
for size in $SCALE_SMALL $extra_sizes; do
  generated "$size"
  for form in twin dat; do
    dat=$("generated_$form" "$size")
    label="generated $size (Logiqx)"
    [ "$form" = dat ] && label="generated $size (CLRMamePro)"
    times=$(paired "$runs" "$dat" "xmllint --stream --noout $(printf %q "$(generated_twin "$size")")")
    table_row "$label" "$dat" "$times" "$(peak_kb "$dat")"
  done
done

if [ "$big" = 1 ]; then
  generated "$SCALE_BIG"
  for form in twin dat; do
    dat=$("generated_$form" "$SCALE_BIG")
    small=$("generated_$form" "$SCALE_SMALL")
    label="generated $SCALE_BIG (Logiqx)" kind="generated (Logiqx)"
    [ "$form" = dat ] && label="generated $SCALE_BIG (CLRMamePro)" kind="generated (CLRMamePro)"
    times=$(paired "$big_runs" "$dat" "xmllint --stream --noout $(printf %q "$(generated_twin "$SCALE_BIG")")" \
      "./pellix $(printf %q "$small") --output $(printf %q "$work/out")")
    table_row "$label" "$dat" "$times" "$(peak_kb "$dat")"
    scale_x=$(field "ratio 3" 4 <<<"$times")
    target "$((SCALE_BIG / 1000))k time / $((SCALE_SMALL / 1000))k time" "$kind" "$(printf '%.1fx' "$scale_x")" \
      "<= ${SCALE_AIM}x" "$(at_most "$scale_x" "$SCALE_AIM")"
  done
fi

echo
echo "Whole run: wall and CPU time over those of xmllint --stream --noout on the same titles, median"
echo "of the ratios of paired runs; one thread: the same with --singlecpu. Start-up: median CPU time."
echo "Peak memory: GNU time's maximum resident set over the DAT's size, for DATs above"
echo "$((MEMORY_FROM_BYTES / 1048576)) MB."
echo
# The benchmark's own runs raise the average of the last minute too: the end is read once that
# has passed (the average falls below the bound within a minute or two on an idle machine), or
# after two minutes, when something else keeps the machine busy.
for _ in $(seq 24); do
  busy || break
  sleep 5
done
end_load=$(load)
end_busy=0
busy && end_busy=1
was_busy=$((start_busy || end_busy))
judged=1
if [ "$was_busy" = 1 ] && [ "$busy_allowed" = 0 ]; then judged=0; fi
printf "$TARGET_FORMAT\n" target input measured aim result
met=0
for line in "${targets[@]}"; do [[ "$line" == *"  met" ]] && met=$((met + 1)); done
for line in "${targets[@]}"; do
  if [ "$judged" = 0 ]; then
    line=${line%  not met}
    line="${line%  met}  busy"
  elif [ "$was_busy" = 1 ]; then
    line="$line (busy)"
  fi
  printf '%s\n' "$line"
done | sort -s -t '|' -k 1,1n | cut -d '|' -f 2-
echo
if [ "$judged" = 0 ]; then
  echo "The machine was busy (load average $start_load at the start, $end_load at the end; quiet is at"
  echo "most $QUIET_LOAD): the figures are not comparable, so no target is judged. Run again on a quiet"
  echo "machine, or give --busy to judge them anyway."
elif [ "$was_busy" = 1 ]; then
  echo "$met of ${#targets[@]} targets met, judged with --busy on a busy machine (load average"
  echo "$start_load at the start, $end_load at the end): the figures are not comparable."
else
  echo "$met of ${#targets[@]} targets met; load average $start_load at the start, $end_load at the end"
fi
