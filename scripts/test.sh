#!/usr/bin/env bash
# Installs what is missing, builds Pellix with its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The sources keep the layout of .clang-format; the check changes nothing.
bash scripts/format.sh --check
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded ones under
# ThreadSanitizer, then a short bounded run of every fuzz target.
bash scripts/test-sanitize.sh
bash scripts/test-tsan.sh
bash fuzz/run.sh "${PELLIX_FUZZ_SECONDS:-25}"
