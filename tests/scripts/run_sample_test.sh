#!/usr/bin/env bash
# The README's first command, scripts/run-sample.sh, on a fresh program folder: the first
# invocation makes the program's first run, sets the sample orders in the settings file the
# program created and writes a well-formed 1G1R DAT; a second invocation leaves the settings as
# they are and writes the same titles. Nothing is written into the source tree.
#
# Usage: run_sample_test.sh <pellix binary> <source folder>
set -euo pipefail
pellix_binary=$1
source_dir=$2

if ! command -v xmllint >/dev/null; then
  echo "xmllint is missing (Debian package libxml2-utils); skipping"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A program folder as a fresh build leaves it: the program and its program data, no settings.
new_program_folder() {
  mkdir -p "$1/config"
  cp "$pellix_binary" "$1/pellix"
  cp "$source_dir/config/internal-config.json" "$1/config/"
}

# Runs the script on the program folder $1, writing into the output folder $2 and its log $2.log.
run_sample() {
  local status=0
  PELLIX_PROGRAM_DIR=$1 PELLIX_SAMPLE_OUTPUT=$2 bash "$source_dir/scripts/run-sample.sh" >"$2.log" 2>&1 </dev/null ||
    status=$?
  if [ "$status" -ne 0 ]; then
    fail "run-sample.sh ended with status $status"
    cat "$2.log"
  fi
}

# The active (uncommented) entries of one section of a settings file, one a line.
active_entries() {
  awk -v section="$2:" '
    in_section && /^- / { print substr($0, 3); next }
    in_section && !/^# - / { in_section = 0 }
    $0 == section { in_section = 1 }
  ' "$1"
}

# The single DAT of an output folder; fails when there is not exactly one.
output_dat() {
  local dats=("$1"/*.dat)
  if [ ${#dats[@]} -ne 1 ] || [ ! -f "${dats[0]}" ]; then
    fail "expected one DAT in $1, found: $(ls -A "$1")"
    return 1
  fi
  echo "${dats[0]}"
}

# The written titles: every line from the first title on (the header holds the time stamp).
titles_of() { sed -n '/^\t<game /,$p' "$1"; }

check_dat() {
  local dat=$1 log=$2
  [ -s "$dat" ] || fail "the output DAT is empty: $dat"
  xmllint --noout --nonet "$dat" || fail "the output DAT is not well-formed XML: $dat"
  grep -qF "$(basename "$dat")" "$log" || fail "the script did not list $(basename "$dat")"
  [ "$(grep -c $'^\t<game ' "$dat")" -gt 0 ] || fail "the output DAT holds no title"
  # The sample region order took effect: every kept title comes from one of its regions.
  local name
  while IFS= read -r name; do
    if ! grep -qE '\((USA|World|Europe|Japan)(, [^)]*)?\)|\(([^)]*, )(USA|World|Europe|Japan)[,)]' <<<"$name"; then
      fail "a title outside the sample region order was kept: $name"
    fi
  done < <(sed -n 's/^\t<game name="\([^"]*\)".*/\1/p' "$dat")
}

touch "$work/start"

program=$work/program
new_program_folder "$program"
settings=$program/config/user-config.yaml

# First invocation: the program's first run, the sample orders, the real run.
run_sample "$program" "$work/first"
[ -f "$settings" ] || fail "the first run did not create $settings"
[ "$(active_entries "$settings" "region order" | paste -sd,)" = "USA,World,Europe,Japan" ] ||
  fail "region order: $(active_entries "$settings" "region order" | paste -sd,)"
[ "$(active_entries "$settings" "language order" | paste -sd,)" = "English" ] ||
  fail "language order: $(active_entries "$settings" "language order" | paste -sd,)"
first_dat=$(output_dat "$work/first") && check_dat "$first_dat" "$work/first.log"

# The sample orders are an edit of the file the program wrote, not a file of the script's own:
# against a file from a first run alone, only entry lines of the two order sections differ, and
# none is lost or added.
pristine=$work/pristine
new_program_folder "$pristine"
"$pristine/pellix" "$source_dir/samples/Sample - Handheld Console.dat" --output "$work/pristine-out" \
  >/dev/null 2>&1 </dev/null || fail "a first run alone failed"
pristine_settings=$pristine/config/user-config.yaml
[ "$(wc -l <"$settings")" = "$(wc -l <"$pristine_settings")" ] || fail "the settings file gained or lost lines"
[ "$(tail -c 1 "$settings" | od -An -c)" = "$(tail -c 1 "$pristine_settings" | od -An -c)" ] ||
  fail "the settings file's last character changed"
changed=$(diff "$pristine_settings" "$settings" | grep '^[<>]' | grep -v '^[<>] \(# \)\?- ' || true)
[ -z "$changed" ] || fail "lines other than order entries changed: $changed"
for section in "region order" "language order"; do
  [ "$(awk -v s="$section:" '$0==s{f=1;next} f&&/^(# )?- /{sub(/^(# )?- /,"");print;next} f{exit}' "$settings" | sort)" = \
    "$(awk -v s="$section:" '$0==s{f=1;next} f&&/^(# )?- /{sub(/^(# )?- /,"");print;next} f{exit}' "$pristine_settings" | sort)" ] ||
    fail "the $section section does not name the same entries as the program wrote"
done

# Second invocation: the settings stay as they are, the same titles are written.
cp "$settings" "$work/settings-after-first"
run_sample "$program" "$work/second"
cmp -s "$settings" "$work/settings-after-first" || fail "the second invocation changed the settings"
second_dat=$(output_dat "$work/second") && check_dat "$second_dat" "$work/second.log"
if [ -n "${first_dat:-}" ] && [ -n "${second_dat:-}" ]; then
  [ "$(titles_of "$first_dat")" = "$(titles_of "$second_dat")" ] || fail "the second invocation wrote other titles"
fi

# Nothing went into the source tree: not beside the script or the sample, not into the
# working folder the script runs in, and no program folder of a build there got settings.
written=$( (find "$source_dir" -maxdepth 1 -newer "$work/start"
  find "$source_dir/scripts" "$source_dir/samples" -newer "$work/start"
  find "$source_dir" -path '*/bin/config/*' -newer "$work/start") 2>/dev/null || true)
[ -z "$written" ] || fail "files were written into the source tree: $written"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "run-sample.sh: all checks passed"
