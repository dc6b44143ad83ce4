#!/usr/bin/env bash
# quorvane.exe on the demo machine, on the current display: Wine (its server
# and services included, so its windows reach this display) in the prefix of
# RUN_DIR, the demo registry and files seeded, the program started. Given
# SHOT.png, it waits until the main window is painted, saves it there (and
# fails when the picture is one flat colour) and closes the program;
# otherwise it returns when the user closes the program. The Wine server
# stays for the caller to stop (wine_stop).
#   show-demo.sh RUN_DIR MINGW_BUILD_DIR [SHOT.png]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
run_dir="$1" mingw="$(cd "$2" && pwd)" shot="${3:-}"

wine_env "$run_dir" && wine_start && seed_demo_prefix "$mingw" || exit 1
program="$WINEPREFIX/drive_c/Program Files/Quorvane/quorvane.exe"
if [ -z "$shot" ]; then
  wine_run "$program"
  exit 0
fi

mkdir -p "$(dirname "$shot")" || exit 1
wine_run "$program" >/dev/null 2>&1 &
app=$!
bmp="$(mktemp -d)/main-window.bmp"
(cd "$(dirname "$bmp")" &&
  wine_run "$mingw/tools/quorvane_driver.exe" wait-window Quorvane wait-painted screenshot main-window.bmp \
    close >/dev/null 2>&1)
status=$?
wait $app
# No dates in the file: the same window gives the same bytes.
if ((status != 0)) || ! convert "$bmp" -strip -define png:exclude-chunks=date,time "$shot"; then
  echo "show-demo: the main window could not be photographed" >&2
  exit 1
fi
rm -rf "$(dirname "$bmp")"
colours="$(identify -format '%k' "$shot" 2>/dev/null)"
if [ "${colours:-0}" -le 1 ]; then
  echo "show-demo: the screenshot $shot is one flat colour" >&2
  exit 1
fi
