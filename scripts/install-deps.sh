#!/bin/bash
# Installs the Debian packages that building, running and testing need.
# Only packages that are missing are installed; apt-get update runs at most once.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    googletest libgtest-dev libbenchmark-dev
    libboost-math-dev nlohmann-json3-dev libfmt-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    fonts-ipafont-mincho fonts-ipafont-gothic
    xvfb xauth xdotool x11-utils xclip openbox poppler-utils imagemagick
    qt6-translations-l10n
    cups libcups2-dev
    clang-14 libclang-rt-14-dev clang-format-14
    locales util-linux ccache
    debhelper dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        SUDO=sudo
    else
        SUDO=
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
