#!/usr/bin/env bash
# configure.sh BUILD_DIR [cmake options...]: configures a Ninja build folder,
# through ccache when it is there.
set -euo pipefail
build_dir="$1"
shift

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_SLOPPINESS=time_macros
    export CCACHE_BASEDIR="$PWD"
fi

cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" "$@"
