#!/usr/bin/env bash
# sanitizer-builds.sh: builds the test programs under AddressSanitizer with
# UndefinedBehaviorSanitizer (build/sanitize) and then the race tests under
# ThreadSanitizer (build/tsan). Each build writes its output to BUILD_DIR.log
# and touches BUILD_DIR.built once it has succeeded; the first failure ends
# the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build() {
    local build_dir="$1" sanitizers="$2"
    shift 2
    rm -f "$build_dir.built"
    {
        scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Debug "-DMORVIX_SANITIZE=$sanitizers"
        cmake --build "$build_dir" --target "$@"
    } > "$build_dir.log" 2>&1
    touch "$build_dir.built"
}

mkdir -p build
build build/sanitize address,undefined morvix_tests morvix_race_tests
build build/tsan thread morvix_race_tests
