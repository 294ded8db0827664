#!/usr/bin/env bash
# The main job: builds both deliverables in Release, installs the VST 2
# plug-in into ~/.vst/ and loads it once in the project's headless host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --target Morvix2_VST Morvix2MFX morvix-host

plugin="build/release/Morvix2_artefacts/Release/VST/Morvix 2.so"
mkdir -p "$HOME/.vst"
cp "$plugin" "$HOME/.vst/Morvix 2.so"
echo "installed $HOME/.vst/Morvix 2.so"

build/release/tools/morvix-host "$HOME/.vst/Morvix 2.so"
