#!/usr/bin/env bash
# Builds the core library, the programs and the core tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (the "sanitize" preset, build-sanitize/) and runs the tests. Any
# sanitizer report fails the run. Every core test runs, the end-to-end runs on the real DATs too:
# they are the longest (two or three minutes each under the sanitizers), and the only tests that
# take the readers and the selection through large inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PELLIX_JOBS:-$(nproc)}
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --preset sanitize
