#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, only when
# something is missing (re-running is fast).
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev
    libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
    libsodium-dev libkainjow-mustache-dev libbenchmark-dev libpq-dev libsqlite3-dev
    unixodbc unixodbc-dev odbc-postgresql tdsodbc
    postgresql
    cups-daemon cups-client printer-driver-cups-pdf dpkg-dev file lintian appstream
    xvfb xauth fonts-dejavu-core fonts-liberation poppler-utils
    libzint-dev zbar-tools dmtx-utils
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
