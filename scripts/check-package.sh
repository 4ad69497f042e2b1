#!/bin/bash
# Builds the Debian package and checks it: lintian, the AppStream metadata, the desktop entry,
# and the installed programs' version and report, run from the package's files without a display.
#
#   scripts/check-package.sh [OUTPUT_DIR]     (default: build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh "$@" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

lintian --fail-on error,warning "$deb" || fail "lintian found faults in $deb"

appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream metadata does not validate"

desktop=$root/usr/share/applications/chisq.desktop
hints=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop entry: $hints"
[ -z "$hints" ] || fail "desktop entry: $hints"

# No display: --version must not need one.
for program in chisq chisq-report; do
    printed=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version) ||
        fail "$program --version failed"
    [ "$printed" = "$program $version" ] ||
        fail "$program --version printed '$printed', the package is $version"
done

expected=$(printf '%s\r\n' '入力データ' '    5    3    2' '    1    4    6' '' 'e = ' \
    '    2.9    3.3    3.8' '    3.1    3.7    4.2' '' 'Chi square =     4.77      df = 2')
report=$(LC_ALL=C.UTF-8 "$root/usr/bin/chisq-report" "$root/usr/share/doc/chisq/examples/worked.tbl")
[ "$report" = "$expected" ] || fail "chisq-report wrote a wrong report of the example: $report"

echo "package checked: $deb"
