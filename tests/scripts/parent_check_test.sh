#!/usr/bin/env bash
# scripts/parent-check.py --compare sees a change: two program folders whose program data differ
# in one copy tag each keep different parents of the same names, and the comparison lists the
# parent that each build keeps and the other does not.
#
# Usage: parent_check_test.sh <pellix binary> <source folder>
set -euo pipefail
pellix_binary=$1
source_dir=$2

if ! command -v python3 >/dev/null; then
  echo "python3 is missing; skipping"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A program folder whose program data lacks the copy tag $2 of modernEditions.
program_without() {
  mkdir -p "$1/config"
  cp "$pellix_binary" "$1/pellix"
  python3 - "$source_dir/config/internal-config.json" "$1/config/internal-config.json" "$2" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
data["modernEditions"] = [rule for rule in data["modernEditions"] if rule[0] != sys.argv[3]]
json.dump(data, open(sys.argv[2], "w", encoding="utf-8"), indent=2)
PY
}
program_without "$work/a" "(Sega Channel)"
program_without "$work/b" "(NP)"

mkdir "$work/names"
printf '%s\n' "Alex Kidd in the Enchanted Castle (USA)" "Alex Kidd in the Enchanted Castle (USA) (Sega Channel)" \
  "Bokujou Monogatari GB (Japan)" "Bokujou Monogatari GB (Japan) (NP)" >"$work/names/Test - System.txt"

python3 "$source_dir/scripts/parent-check.py" --pellix "$work/a/pellix" --compare "$work/b/pellix" \
  --names "$work/names" >"$work/report" 2>&1
failures=0
for line in "changed: Alex Kidd in the Enchanted Castle (USA) (Sega Channel) is a parent in the first build only" \
  "changed: Bokujou Monogatari GB (Japan) (NP) is a parent in the second build only" \
  "2 parents differ between the two builds"; do
  if ! grep -qF "$line" "$work/report"; then
    echo "FAILED: the comparison does not say: $line"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  cat "$work/report"
  exit 1
fi
