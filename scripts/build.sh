#!/bin/bash
# Configures and builds one preset of CMakePresets.json (default: "default", into build/); any
# further arguments go to the configure step, e.g. scripts/build.sh asan -DCHISQ_FUZZ_SECONDS=30.
# The flags are CMakeLists.txt's, so this is the build that cmake --preset PRESET and
# cmake --build --preset PRESET make.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
