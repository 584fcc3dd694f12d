#!/usr/bin/env bash
# The reference table is generated: running its generator on the committed list gives the
# committed table byte for byte, so neither was edited without the other.
#
# Usage: html_entities_test.sh <source folder>
set -euo pipefail
source_dir=$1

if ! command -v python3 >/dev/null; then
  echo "python3 is missing; skipping"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/scripts/gen-html-entities.py" "$work/html_entities.inc"
if ! cmp "$work/html_entities.inc" "$source_dir/modules/base/html_entities.inc"; then
  echo "FAILED: modules/base/html_entities.inc is not what scripts/gen-html-entities.py makes of scripts/html-entities.txt"
  diff "$work/html_entities.inc" "$source_dir/modules/base/html_entities.inc" | head -20
  exit 1
fi
