#!/usr/bin/env bash
# The Win32 scan measured under Wine: a generated tree of class
# registrations, program identifiers and extensions (shaped like
# bench_scan's, every key walked by the COM/ActiveX check, half of the
# servers' files present) imported by Wine's regedit into a fresh prefix;
# then, in one run and pinned to one CPU:
#   - the raw walk: tools/bench/Win32RawWalk.cpp, the same keys opened and
#     enumerated, the same values read, the same GetFileAttributesW calls;
#   - the program's Start Scan with COM/ActiveX checked, the window shown,
#     driven by the driver from the press to the closing message;
#   - the same scan headless through quorvane-cli.exe (the machine itself),
#     less the time Wine takes to start a program.
# Goals: window scan <= 1.5 x raw walk; window scan <= 1.2 x headless scan.
# Needs a display: xvfb-run -a tools/bench_wine_scan.sh MINGW_BUILD_DIR [KEYS]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/common.sh"
build="$(cd "$1" && pwd)"
keys="${2:-200000}"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run -a"; exit 2; }
for exe in app/quorvane.exe tools/quorvane-cli.exe tools/quorvane_driver.exe tools/win32_raw_walk.exe; do
  [ -f "$build/$exe" ] || { echo "missing $build/$exe"; exit 2; }
done
work="$build/bench-wine-scan"
wine_env "$work"
wine_stop
rm -f "$WINEPREFIX/.quorvane-ready"  # a fresh prefix: no keys of an earlier run
wine_start || exit 1
trap wine_stop EXIT

# Keys: 2 per class (the class and its InprocServer32), 2 per identifier (it
# and its CLSID), 1 per extension; classes 70%, identifiers 20%, extensions 10%.
classes=$((keys * 35 / 100))
progids=$((keys / 10))
echo "generating $keys keys: $classes classes, $progids identifiers and extensions"
awk -v classes="$classes" -v progids="$progids" '
  function guid(n) { return sprintf("{%08X-1111-2222-3333-%012X}", n, n * 7) }
  function file(n) { return sprintf("C:\\\\Program Files\\\\Vendor%d\\\\file%d.dll", n % 500, n) }
  BEGIN {
    print "REGEDIT4\n"
    for (n = 0; n < classes; ++n) {
      printf "[HKEY_CLASSES_ROOT\\CLSID\\%s]\n@=\"Class %d\"\n\n", guid(n), n
      printf "[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\n@=\"%s\"\n\"ThreadingModel\"=\"Apartment\"\n\n", guid(n), file(n)
    }
    for (n = 0; n < progids; ++n) {
      printf "[HKEY_CLASSES_ROOT\\Vendor.Class%d]\n@=\"Document %d\"\n\n", n, n
      printf "[HKEY_CLASSES_ROOT\\Vendor.Class%d\\CLSID]\n@=\"%s\"\n\n", n, guid(n * 3)
      printf "[HKEY_CLASSES_ROOT\\.e%d]\n@=\"Vendor.Class%d\"\n\n", n, n
    }
  }' >"$work/tree.reg"
started=$(date +%s.%N)
wine_run regedit /s "$(winepath_of "$work/tree.reg")" || { echo "regedit could not import the tree"; exit 1; }
printf 'imported by regedit in %.1f s\n' "$(echo "$(date +%s.%N) - $started" | bc)"

# Half of the servers' files exist: the even numbers.
drive_c="$WINEPREFIX/drive_c"
awk -v dir="$drive_c/Program Files" 'BEGIN { for (n = 0; n < 500; ++n) printf "%s/Vendor%d\n", dir, n }' |
  xargs -d "\n" mkdir -p
awk -v classes="$classes" -v dir="$drive_c/Program Files" 'BEGIN {
  for (n = 0; n < classes; n += 2) printf "%s/Vendor%d/file%d.dll\n", dir, n % 500, n
}' | xargs -d "\n" touch
echo "made $(find "$drive_c/Program Files" -name 'file*.dll' | wc -l) of $classes server files"

program_dir="$drive_c/Program Files/Quorvane"
mkdir -p "$program_dir"
cp "$build/app/quorvane.exe" "$build/tools/quorvane-cli.exe" "$build/tools/win32_raw_walk.exe" "$program_dir/"

seconds_of() { tr -d '\r' | sed -n "s/^$1: \([0-9.]*\) s.*/\1/p"; }

raw_walk() { wine_run "$program_dir/win32_raw_walk.exe" | tr -d '\r' | tee -a "$work/raw.txt"; }
: >"$work/raw.txt"
raw_walk  # the first walk also warms Wine's caches and the host's for both

wine_run "$program_dir/quorvane.exe" /Schedule >"$work/quorvane.log" 2>&1 &
quorvane=$!
wine_run "$build/tools/quorvane_driver.exe" wait-window Quorvane wait-painted \
  check-rows 'Currently Scanning' 'COM/ActiveX' stopwatch ready click '&Start Scan' \
  answer-until 'The registry scanning has finished!' OK stopwatch scan count-rows Location close \
  >"$work/gui.txt" 2>&1
status=$?
wait "$quorvane"
tr -d '\r' <"$work/gui.txt" | grep -E '^(scan|rows|box|FAILED)'
[ $status -eq 0 ] || { echo "the driver failed"; exit 1; }
gui=$(seconds_of scan <"$work/gui.txt")

timed() {
  local started=$(date +%s.%N)
  wine_run "$@" >"$work/cli.txt" 2>"$work/cli.err"
  echo "$(date +%s.%N) - $started" | bc
}
start=$(timed "$program_dir/quorvane-cli.exe" --version)
cli_total=$(timed "$program_dir/quorvane-cli.exe" scan --categories COM/ActiveX)
cli=$(echo "$cli_total - $start" | bc)
printf 'quorvane-cli.exe scan: %.3f s (%.3f s less %.3f s to start a program), %d findings\n' \
  "$cli" "$cli_total" "$start" "$(wc -l <"$work/cli.txt")"

raw_walk
raw=$(seconds_of "raw walk" <"$work/raw.txt" | sort -n | head -n 1)
ratio() { echo "scale=2; $1 / $2" | bc; }
echo "window scan / raw walk = $(ratio "$gui" "$raw") (goal <= 1.50)"
echo "window scan / headless scan = $(ratio "$gui" "$cli") (goal <= 1.20)"
echo "headless scan / raw walk = $(ratio "$cli" "$raw")"
