#!/bin/bash
# Installs what is missing, checks the formatting, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh default
ctest --preset default -j"$(nproc)"

# The core, the tools and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/build.sh asan
ctest --preset asan -j"$(nproc)"

# Each fuzz target for a bounded time on its seed corpus, built by clang with both sanitizers
# (fuzz/run.sh runs them for longer).
bash scripts/build.sh fuzz
ctest --preset fuzz -j"$(nproc)"

# The Debian package of the Release build: it builds, lintian, appstreamcli and
# desktop-file-validate pass it, and its programs run from its files.
bash scripts/check-package.sh
