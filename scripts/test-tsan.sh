#!/usr/bin/env bash
# Builds the command line, the tests of the base units and those of the units that run threads
# with ThreadSanitizer (the "tsan" preset, build-tsan/) and runs them, with the command line's
# threaded runs on generated and real DATs (tests/scripts/threaded_runs_test.sh). Any report
# fails the run. Only what these runs need is built: the window application and the other tests
# are not, so that the step stays short.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PELLIX_JOBS:-$(nproc)}
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --preset tsan
