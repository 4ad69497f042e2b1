#!/bin/bash
# Fails when a tracked C++ source or header does not match .clang-format, and names the places.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run --Werror
