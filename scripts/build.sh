#!/bin/bash
# Configures and builds one preset of CMakePresets.json (default: "default", into build/); any
# further arguments go to the configure step, e.g. scripts/build.sh asan -DCHISQ_FUZZ_SECONDS=30.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
