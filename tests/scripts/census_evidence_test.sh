#!/usr/bin/env bash
# A census script agrees with the program data over the title names of every system (its --check),
# and the evidence tables of its markdown file are what it makes of the names today.
#
# Usage: census_evidence_test.sh <source folder> <script in scripts/> <markdown file in config/>
set -euo pipefail
source_dir=$1
script=$2
markdown=$3
names=$source_dir/../shared/data/names

if ! command -v python3 >/dev/null; then
  echo "python3 is missing; skipping"
  exit 77
fi
if [ ! -d "$names" ]; then
  echo "no names folder at $names; skipping"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/config/$markdown" "$work/$markdown"
python3 "$source_dir/scripts/$script" --names "$names" --check --markdown "$work/$markdown"
if ! cmp -s "$work/$markdown" "$source_dir/config/$markdown"; then
  echo "FAILED: config/$markdown is not what scripts/$script makes of the names"
  diff "$source_dir/config/$markdown" "$work/$markdown" | head -20
  exit 1
fi
