#!/usr/bin/env bash
# Builds the Debian package admission-record_<version>_amd64.deb into OUT (default
# build/package/) and checks it: lintian with no errors, AppStream metainfo valid.
#   scripts/package.sh [OUT]          builds first (scripts/build.sh)
#   AR_PACKAGE_PREBUILT=1 [AR_BUILD_DIR=DIR] scripts/package.sh OUT
#                                     packages that build as it is (the test)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")
[ -n "${AR_PACKAGE_PREBUILT:-}" ] || scripts/build.sh
mkdir -p "$out"
cpack --config "${AR_BUILD_DIR:-build}/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/admission-record_*.deb)
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
dpkg-deb -x "$deb" "$staged"
appstreamcli validate --no-net "$staged"/usr/share/metainfo/*.metainfo.xml >&2
# Warnings are shown but only errors fail.
lintian --fail-on error "$deb" >&2
echo "$deb"
