#!/usr/bin/env bash
# The command line starts without the HTTP client and digest libraries, which it opens only when
# it downloads: they and what they bring in would take longer to load than a small run takes.
#
# Usage: start_libraries_test.sh <pellix binary>
set -euo pipefail
binary=$1

if ! command -v readelf >/dev/null; then
  echo "readelf is missing; skipping"
  exit 77
fi

needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  echo "FAILED: no shared libraries listed in $binary"
  exit 1
fi
if grep -E '^lib(curl|crypto|ssl)\.' <<<"$needed"; then
  echo "FAILED: $binary loads the libraries above at start"
  exit 1
fi
echo "libraries loaded at start: $(tr '\n' ' ' <<<"$needed")"
