#!/bin/bash
# Configures and builds one preset of CMakePresets.json (default: "default", into build/); any
# further arguments go to the configure step, e.g. scripts/build.sh asan -DCHISQ_FUZZ_SECONDS=30.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
# The default build compiles with Debian's build flags, as debian/rules does, so that the package
# built after it (scripts/package.sh) finds each of its compilations in ccache.
if [ "$preset" = default ] && command -v dpkg-buildflags >/dev/null; then
    debian_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    set -- "-DCMAKE_CXX_FLAGS=$(debian_flags CXXFLAGS) $(debian_flags CPPFLAGS)" "$@"
fi
# A build folder that Make built (the presets' generator before Ninja) is configured afresh:
# CMake does not change the generator of a folder in place.
if ! configured=$(cmake --preset "$preset" "$@" 2>&1); then
    if grep -q "Does not match the generator used previously" <<<"$configured"; then
        cmake --preset "$preset" --fresh "$@" >/dev/null
    else
        echo "$configured" >&2
        exit 1
    fi
fi
cmake --build --preset "$preset" -j"$(nproc)"
