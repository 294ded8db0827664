#!/usr/bin/env bash
# The tests: builds everything in Release and runs the whole suite, then
# builds the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it there. Any failure or sanitizer report fails the run.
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

run_release_ctest() {
    # The tests that read real windows back from the screen run one at a time
    # on an X server of their own, beside the others on a second one: no other
    # test's window covers theirs, and the other tests need not wait for them.
    local dir="$1" ready="$1/real-windows.ready" log="$1/real-windows.log"
    rm -f "$ready"
    (cd "$dir" && xvfb sh -c 'touch real-windows.ready; exec ctest --output-on-failure --no-tests=error -R "^morvix_gui_tests-real-windows$"') \
        > "$log" 2>&1 &
    local realWindows=$!

    # xvfb-run -a takes the first free display: the second starts once the
    # first has taken its own.
    while [ ! -e "$ready" ] && kill -0 "$realWindows" 2>/dev/null; do sleep 0.2; done

    local others=0
    (cd "$dir" && xvfb ctest --output-on-failure --no-tests=error -j "$jobs" -E "^morvix_gui_tests-real-windows$") || others=$?

    local real=0
    wait "$realWindows" || real=$?
    echo "== The tests in real windows"
    cat "$log"
    [ "$others" -eq 0 ] && [ "$real" -eq 0 ]
}

echo "== Release build and tests"
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
run_release_ctest build/release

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
