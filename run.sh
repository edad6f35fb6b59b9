#!/usr/bin/env bash
# Builds the program, creates the demo hospital on the embedded SQLite default the
# first time, and starts the program. Existing data is kept.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/admission-record"
if [ ! -f "$data_dir/station.db" ]; then
    build/bin/hospital-admin demo
fi
exec build/bin/admission-record "$@"
