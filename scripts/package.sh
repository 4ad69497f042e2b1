#!/bin/bash
# Builds the Debian package with dpkg-buildpackage and prints its path as the last line.
#
#   scripts/package.sh [OUTPUT_DIR]     (default: build-deb)
#
# The sources are copied into OUTPUT_DIR/chisq-VERSION (dpkg-buildpackage writes its results
# next to the source folder, which must not be the checkout's parent). The CMake build folder in
# that copy is kept between runs and the copy keeps the files' times, so a second run compiles
# only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-build-deb}")
version=$(sed -n 's/^project(chisq .*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package_version=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$package_version" ]; then
    echo "package.sh: debian/changelog has version $package_version, CMakeLists.txt $version" >&2
    exit 1
fi
source_dir=$out/chisq-$version
mkdir -p "$source_dir"

# A fresh copy of the sources beside the kept CMake build folder (obj-*).
find "$source_dir" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$source_dir"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source_dir"
fi

# debhelper gives the build its own HOME; keep the compiler cache where it is.
if command -v ccache >/dev/null && [ -z "${CCACHE_DIR:-}" ]; then
    CCACHE_DIR=$(ccache -k cache_dir)
    export CCACHE_DIR
fi

log=$out/build.log
if ! (cd "$source_dir" && dpkg-buildpackage -b -us -uc -nc -j"$(nproc)") >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "package.sh: the package did not build; the whole log is $log" >&2
    exit 1
fi
deb=$out/chisq_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[ -f "$deb" ]
echo "$deb"
