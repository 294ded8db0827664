#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Does nothing when
# they are all there already.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source fst-dev
    libgtest-dev libgmock-dev
    xvfb xauth x11-utils fonts-inter
    libxtst-dev x11-xkb-utils xkb-data libgtk-3-dev
    libxcb1-dev libx11-xcb-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
