#!/usr/bin/env bash
# The program data's tag lists agree with the classes of the edition tags: over the title names
# of every system, each tag that sits beside a twin has a class, and each tag with a class (beside
# a twin or not) is taken by the list its class calls for and by no other. The evidence tables of
# config/EDITION-TAGS.md are what the census makes of the names today.
#
# Usage: edition_tags_test.sh <source folder>
set -euo pipefail
source_dir=$1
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
cp "$source_dir/config/EDITION-TAGS.md" "$work/EDITION-TAGS.md"
python3 "$source_dir/scripts/tag-census.py" --names "$names" --check --markdown "$work/EDITION-TAGS.md"
if ! cmp -s "$work/EDITION-TAGS.md" "$source_dir/config/EDITION-TAGS.md"; then
  echo "FAILED: config/EDITION-TAGS.md is not what scripts/tag-census.py makes of the names"
  diff "$source_dir/config/EDITION-TAGS.md" "$work/EDITION-TAGS.md" | head -20
  exit 1
fi
