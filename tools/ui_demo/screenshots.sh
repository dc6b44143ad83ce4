#!/usr/bin/env bash
# Photographs the UI demo under Wine on a private Xvfb display:
#   tools/ui_demo/screenshots.sh MINGW_BUILD_DIR [OUT_DIR]
# writes scan.png, scanning.png, backup.png, schedule.png, about.png, splash.png.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/lib/common.sh"
build="$(cd "$1" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
demo="$build/tools/ui_demo.exe"
[ -x "$demo" ] || { echo "no $demo" >&2; exit 2; }

wine_env "$build"
wine_start
# Without a window manager Wine waits for each hidden window to be withdrawn.
taskset -c 0 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wine_stop' EXIT
sleep 1

shot() {  # shot NAME SECONDS ARGS...: runs the demo, photographs it after SECONDS
  local name="$1" delay="$2"; shift 2
  DISPLAY="$display" taskset -c 0 wine "$demo" "$@" >/dev/null 2>&1 &
  local demo_pid=$!
  sleep "$delay"
  DISPLAY="$display" import -window root "$out/$name.png"
  wait "$demo_pid"
}

shot scan 4 --page 0 --exit-after 5000
shot scanning 3 --scan --exit-after 3500
shot backup 4 --page 1 --exit-after 5000
shot schedule 4 --page 5 --exit-after 5000
shot about 4 --page 6 --exit-after 5000
shot splash 3 --splash 3000 --exit-after 1000
echo "screenshots in $out"
