#!/usr/bin/env bash
# check-every-case-ran.sh BUILD_DIR REPORT...: fails unless the ctest runs
# whose JUnit reports are given ran, together, every case that the build's
# test programs list. The lists are made anew from the programs for the
# count, so a run that read a list while another run was still writing it,
# and ran only part of the cases, cannot pass unnoticed.
set -euo pipefail
build_dir="$1"
shift

ran=0
for report in "$@"; do
    count="$(sed -n 's/^[[:space:]]*tests="\([0-9]*\)".*/\1/p' "$build_dir/$report" | head -n 1)"
    if [ -z "$count" ]; then
        echo "no count of cases in $build_dir/$report"
        exit 1
    fi
    ran=$((ran + count))
done

rm -f "$build_dir"/tests/*_tests.cmake
listed="$(cd "$build_dir" && xvfb-run -a ctest -N | sed -n 's/^Total Tests: //p')"

if [ "$ran" != "$listed" ]; then
    echo "the runs ran $ran cases, the test programs list $listed"
    exit 1
fi
echo "every one of the $listed cases ran"
