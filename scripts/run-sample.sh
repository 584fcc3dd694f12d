#!/usr/bin/env bash
# Installs what is missing, builds Pellix, and runs it on the sample DAT shipped in samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
out=$(mktemp -d)
echo "Output folder: $out"
./build/bin/pellix "samples/Sample - Handheld Console.dat" -n -y --output "$out" "$@"
ls -l "$out"
