#!/usr/bin/env bash
# Installs what is missing, builds the command-line program, and runs it on the sample DAT
# shipped in samples/. When the program has no user settings yet, its first run creates them and
# ends; this script then puts a sample region order (USA, World, Europe, Japan) and language
# (English) into the new file and runs the real job. Settings that already exist are left as
# they are. Extra arguments go to the real run.
#
#   PELLIX_PROGRAM_DIR    run the program in this folder (pellix and config/internal-config.json)
#                         instead of building build/bin; nothing is installed or built then
#   PELLIX_SAMPLE_OUTPUT  the output folder (default: build/sample-output, where the sample's
#                         DAT of an earlier run is removed first)
set -euo pipefail
cd "$(dirname "$0")/.."

sample_regions=(USA World Europe Japan)
sample_languages=(English)

if [ -n "${PELLIX_PROGRAM_DIR:-}" ]; then
  program_dir=$PELLIX_PROGRAM_DIR
else
  bash scripts/install-deps.sh --program
  # A build folder that is not set up yet is set up for the command-line program alone, so that
  # nothing else need be installed; scripts/test.sh sets it up for everything again.
  if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default -DPELLIX_BUILD_GUI=OFF -DPELLIX_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build --preset default --target pellix
  program_dir=build/bin
fi
pellix=$program_dir/pellix
settings=$program_dir/config/user-config.yaml
sample="samples/Sample - Handheld Console.dat"
if [ -n "${PELLIX_SAMPLE_OUTPUT:-}" ]; then
  out=$PELLIX_SAMPLE_OUTPUT
else
  out=build/sample-output
  mkdir -p "$out"
  rm -f "$out/Sample - Handheld Console"*.dat
fi

# The arguments joined by ", ".
joined() {
  local IFS=,
  local text="$*"
  echo "${text//,/, }"
}

# Rewrites the entries of one order section of a settings file as the program writes them: the
# given names first, in the given order, as "- name"; every other name the section listed after
# them, commented out as "# - name", in the order it stood. Every other line stays as it was.
set_order() {
  local file=$1 section=$2
  shift 2
  local names
  names=$(printf '%s\n' "$@")
  local final_newline=0
  if [ -z "$(tail -c 1 "$file")" ]; then final_newline=1; fi
  awk -v section="$section:" -v names="$names" -v final_newline="$final_newline" '
    function emit(line) { printf "%s%s", (printed ? "\n" : ""), line; printed = 1 }
    function flush(  i) {
      for (i = 1; i <= wanted_count; i++) emit("- " wanted[i])
      for (i = 1; i <= other_count; i++) emit("# - " others[i])
      in_section = 0
    }
    BEGIN {
      wanted_count = split(names, wanted, "\n")
      for (i = 1; i <= wanted_count; i++) is_wanted[wanted[i]] = 1
    }
    in_section && /^(# )?- / {
      name = $0
      sub(/^(# )?- /, "", name)
      if (!(name in is_wanted) && !(name in seen)) others[++other_count] = name
      seen[name] = 1
      next
    }
    in_section { flush() }
    { emit($0) }
    $0 == section { in_section = 1; other_count = 0; split("", seen) }
    END {
      if (in_section) flush()
      if (final_newline) printf "\n"
    }
  ' "$file" >"$file.new"
  mv "$file.new" "$file"
}

# Every run reads no input, so the program takes each of its questions as answered "n".
if [ ! -e "$settings" ]; then
  "$pellix" "$sample" --output "$out" </dev/null
  if [ ! -f "$settings" ]; then
    echo "The first run did not create $settings." >&2
    exit 1
  fi
  set_order "$settings" "region order" "${sample_regions[@]}"
  set_order "$settings" "language order" "${sample_languages[@]}"
  echo
  echo "Set a sample region order ($(joined "${sample_regions[@]}")) and language order" \
    "($(joined "${sample_languages[@]}"))"
  echo "in $settings; edit that file to choose your own."
else
  echo "Using the user settings in $settings."
fi

if [ ! -d "$program_dir/clonelists" ] || [ ! -d "$program_dir/metadata" ]; then
  echo "No clone lists or metadata files are published for Pellix (see \"What Pellix does not do\" in"
  echo "README.md), so the program's question about downloading them is answered \"n\"."
fi
echo "Output folder: $out"
"$pellix" "$sample" -n -y --output "$out" "$@" </dev/null
echo
echo "Written files:"
ls -l "$out"
