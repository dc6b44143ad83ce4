#!/usr/bin/env bash
# CTest's emulator for the Windows programs of a MinGW build: runs one program
# under Wine, in the Wine prefix of that build folder, pinned to one CPU.
#   wine-emulator.sh BUILD_DIR PROGRAM ARGS...
# With QUORVANE_WINE_HIDE_DISPLAY=1 the program runs without the display
# (Wine's own services keep it).
# The first caller makes the prefix and starts one persistent wineserver (it
# quits a minute after the last program), the others wait for it.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
wine_env "$1" || exit 1
shift

exec 9>"$WINEPREFIX.lock"
flock 9
# The server and Wine's services must not inherit the lock.
(exec 9>&-; wine_start 60) || exit 1
exec 9>&-

# Wine's services inherit the output of the program that starts them; a
# file keeps them from holding CTest's pipe open after the program ends.
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
if [ "${QUORVANE_WINE_HIDE_DISPLAY:-}" = 1 ]; then
  (unset DISPLAY; wine_run "$@") </dev/null >"$output" 2>&1
else
  wine_run "$@" </dev/null >"$output" 2>&1
fi
status=$?
tr -d '\r' <"$output"
exit $status
