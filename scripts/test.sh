#!/bin/bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

# The core, the tools and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/build.sh build-asan -DCHISQ_SANITIZE=address,undefined -DCHISQ_WITH_GUI=OFF \
    -DCHISQ_WITH_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 300

# Each fuzz target for a bounded time on its seed corpus, built by clang with both sanitizers
# (fuzz/run.sh runs them for longer).
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCHISQ_FUZZ=ON \
    -DCHISQ_SANITIZE=address,undefined -DCHISQ_WITH_GUI=OFF -DCHISQ_WITH_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j"$(nproc)"

# The Debian package of the Release build: it builds, lintian, appstreamcli and
# desktop-file-validate pass it, and its programs run from its files.
bash scripts/check-package.sh
