#!/bin/bash
# Installs what is missing, checks the formatting, builds, and runs every test. The time of each
# phase is printed at the end, also when one fails.
set -euo pipefail
cd "$(dirname "$0")/.."

times=()
current=
started=$SECONDS
print_times() {
    [ -z "$current" ] || times+=("$(printf '%-16s %5d s  (failed)' "$current" $((SECONDS - started)))")
    echo
    echo "time of each phase:"
    printf '  %s\n' "${times[@]}"
    printf '  %-16s %5d s\n' total "$SECONDS"
}
trap print_times EXIT
# phase NAME COMMAND...: runs COMMAND as the phase NAME.
phase() {
    current=$1
    started=$SECONDS
    shift
    "$@"
    times+=("$(printf '%-16s %5d s' "$current" $((SECONDS - started)))")
    current=
}

phase install-deps bash scripts/install-deps.sh
phase format bash scripts/check-format.sh
phase build bash scripts/build.sh default
phase test ctest --preset default -j"$(nproc)"

# The core, the tools and their tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
phase build-asan bash scripts/build.sh asan
phase test-asan ctest --preset asan -j"$(nproc)"

# Each fuzz target for a bounded time on its seed corpus, built by clang with both sanitizers
# (fuzz/run.sh runs them for longer).
phase build-fuzz bash scripts/build.sh fuzz
phase test-fuzz ctest --preset fuzz -j"$(nproc)"

# The Debian package: it builds (its compilations are the default build's, from ccache), lintian,
# appstreamcli and desktop-file-validate pass it, and its programs run from its files.
phase package bash scripts/check-package.sh
