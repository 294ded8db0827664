#!/usr/bin/env bash
# The tests: builds everything in Release and runs the whole suite, then
# builds the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it there. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

run_ctest() {
    # A display for the tests that open real windows.
    (cd "$1" && xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
        ctest --output-on-failure --no-tests=error -j "$jobs")
}

echo "== Release build and tests"
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
run_ctest build/release

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
scripts/configure.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVIX_SANITIZE=address,undefined
cmake --build build/sanitize --target morvix_tests morvix_race_tests
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run_ctest build/sanitize

echo "== ThreadSanitizer build and the tests that race the audio thread against the message thread"
scripts/configure.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DMORVIX_SANITIZE=thread
cmake --build build/tsan --target morvix_race_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
(cd build/tsan && ctest --output-on-failure --no-tests=error -j "$jobs")
