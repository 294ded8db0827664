#!/usr/bin/env bash
# The tests: builds everything in Release and runs the whole suite, then
# builds the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it there, and the race tests under ThreadSanitizer. Any failure or
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"

xvfb() {
    # A display of its own for the tests that open real windows.
    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$@"
}

run_ctest() {
    (cd "$1" && xvfb ctest --output-on-failure --no-tests=error -j "$jobs")
}

# The tests that read real windows back from the screen run one at a time on
# an X server of their own, in the background from the end of the Release
# build to the end of the run: they mostly wait for X and the message loop, so
# the rest of the suite and the sanitizer builds use the cores meanwhile, and
# no other test's window covers theirs.
real_windows_pid=""
real_windows_log=""

start_real_windows() {
    real_windows_log="$1/real-windows.log"
    rm -f "$1/real-windows.ready"
    # A session of its own, so that a run that stops early ends it whole.
    setsid scripts/real-window-tests.sh "$1" > "$real_windows_log" 2>&1 &
    real_windows_pid=$!

    # xvfb-run -a takes the first free display: the next one starts once this
    # one has taken its own.
    while [ ! -e "$1/real-windows.ready" ] && kill -0 "$real_windows_pid" 2>/dev/null; do sleep 0.2; done
}

stop_real_windows() {
    if [ -n "$real_windows_pid" ] && kill -0 "$real_windows_pid" 2>/dev/null; then
        kill -- "-$real_windows_pid" 2>/dev/null || true
    fi
}
trap stop_real_windows EXIT

finish_real_windows() {
    local status=0
    wait "$real_windows_pid" || status=$?
    real_windows_pid=""
    echo "== The tests in real windows"
    cat "$real_windows_log"
    return "$status"
}

echo "== Release build and tests"
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
start_real_windows build/release
(cd build/release && xvfb ctest --output-on-failure --no-tests=error -j "$jobs" -E "^morvix_gui_tests-real-windows$")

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

finish_real_windows
