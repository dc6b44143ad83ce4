#!/usr/bin/env bash
# Runs bench_backup with Wine's regedit beside ours: a fresh Wine prefix in
# the build folder, its server and regedit pinned to one CPU.
# Usage: tools/bench_backup.sh NATIVE_BUILD_DIR [bench_backup options]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/common.sh"
build="$(cd "$1" && pwd)"
shift
wine_env "$build/bench-backup-wine"
rm -f "$WINEPREFIX/.quorvane-ready"  # a fresh prefix: no bench keys from an earlier run
wine_start || exit 1
trap wine_stop EXIT
"$build/tools/bench_backup" --dir "$build" --wine 1 "$@"
