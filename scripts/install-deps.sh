#!/bin/bash
# Installs the Debian packages that building, running and testing need: the Build-Depends of
# debian/control, which are the package's build dependencies and, marked <!nocheck>, the tools of
# the tests, the benchmarks' build and the package check. Build profiles given as arguments add
# their packages (scripts/bench.sh asks for pkg.chisq.bench).
#
#   scripts/install-deps.sh [PROFILE...]
#
# Nothing is done when everything is installed (every test run starts with this); apt-get update
# runs only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

profiles=$(IFS=,; echo "$*")
if command -v dpkg-checkbuilddeps >/dev/null; then
    unmet=$(dpkg-checkbuilddeps ${profiles:+-P "$profiles"} 2>&1) && exit 0
    echo "installing: ${unmet##*dependencies: }"
else
    echo "installing debian/control's Build-Depends"
fi
sudo=
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
    ${profiles:+-P "$profiles"} ./
