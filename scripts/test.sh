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

finish_real_windows() {
    local status=0
    wait "$real_windows_pid" || status=$?
    real_windows_pid=""
    echo "== The tests in real windows"
    cat "$real_windows_log"
    return "$status"
}

# The sanitizer builds run in the background from the end of the Release
# build: they use the cores while the tests wait for windows and the message
# loop. Each build's output is shown when its tests are about to run.
sanitizer_builds_pid=""

start_sanitizer_builds() {
    rm -f build/sanitize.built build/tsan.built
    # A session of its own, so that a run that stops early ends it whole.
    setsid scripts/sanitizer-builds.sh &
    sanitizer_builds_pid=$!
}

stop_sanitizer_builds() {
    if [ -n "$sanitizer_builds_pid" ] && kill -0 "$sanitizer_builds_pid" 2>/dev/null; then
        kill -- "-$sanitizer_builds_pid" 2>/dev/null || true
    fi
}

stop_background() {
    stop_sanitizer_builds
    stop_real_windows
}
trap stop_background EXIT

# Waits until the build of BUILD_DIR has ended, shows its output, and fails
# the run if it failed.
wait_for_build() {
    local build_dir="$1"
    while [ ! -e "$build_dir.built" ] && kill -0 "$sanitizer_builds_pid" 2>/dev/null; do sleep 1; done
    cat "$build_dir.log" 2>/dev/null || true
    if [ ! -e "$build_dir.built" ]; then
        echo "the build in $build_dir failed"
        return 1
    fi
}

# Ends what a stage's test programs left running. Under AddressSanitizer a
# child that JUCE forks to ask gsettings for the theme, inside the plug-in the
# host tests load, can be forked while another thread holds the sanitizer's
# allocator lock; it never reaches its exec and spins until it is killed.
end_leftovers() {
    pkill -f "^$PWD/$1/tests/" 2>/dev/null || true
}

echo "== Release build and tests"
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release

# Each ctest run lists the test programs' cases anew when a program is newer
# than its list. Two runs that start side by side (the real windows' and the
# rest's) would write the same lists at once, and one could read a list the
# other was still writing and run only part of the cases. The lists are made
# here, once, before either starts.
(cd build/release && xvfb ctest -N > /dev/null)
start_sanitizer_builds
start_real_windows build/release
(cd build/release && xvfb ctest --output-on-failure --no-tests=error -j "$jobs" -E "^morvix_gui_tests-real-windows$" \
    --output-junit release-tests.xml)

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
wait_for_build build/sanitize
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
run_ctest build/sanitize
end_leftovers build/sanitize

echo "== ThreadSanitizer build and the tests that race the audio thread against the message thread"
wait_for_build build/tsan
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
(cd build/tsan && ctest --output-on-failure --no-tests=error -j "$jobs")

finish_real_windows

echo "== Every case of the Release build ran"
scripts/check-every-case-ran.sh build/release release-tests.xml real-windows.xml
