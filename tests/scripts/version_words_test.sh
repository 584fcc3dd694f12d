#!/usr/bin/env bash
# The program data's versionIgnore agrees with the classes of the version-like words: over the
# title names of every system, each name that carries such a word outside its tags has a class,
# versionIgnore keeps the words whole of the names whose word is part of the game's name and of
# no other, and it hides no version tag. The evidence tables of config/VERSION-WORDS.md are what
# the census makes of the names today.
#
# Usage: version_words_test.sh <source folder>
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
cp "$source_dir/config/VERSION-WORDS.md" "$work/VERSION-WORDS.md"
python3 "$source_dir/scripts/version-words.py" --names "$names" --check --markdown "$work/VERSION-WORDS.md"
if ! cmp -s "$work/VERSION-WORDS.md" "$source_dir/config/VERSION-WORDS.md"; then
  echo "FAILED: config/VERSION-WORDS.md is not what scripts/version-words.py makes of the names"
  diff "$source_dir/config/VERSION-WORDS.md" "$work/VERSION-WORDS.md" | head -20
  exit 1
fi
