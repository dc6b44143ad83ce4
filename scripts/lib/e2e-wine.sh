#!/usr/bin/env bash
# End to end under Wine: the real quorvane.exe on a Wine registry seeded with
# the demo machine, driven like a user (Start Scan, the finished message,
# Repair), then checked through the registry, the scan log and the undo file.
# Needs a display (run it under xvfb-run). Usage: e2e-wine.sh MINGW_BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
build="$1"
work="$build/e2e"
mkdir -p "$work"
wine_env "$work"
wine_start || exit 1
trap wine_stop EXIT

drive_c="$WINEPREFIX/drive_c"
program_dir="$drive_c/Program Files/Quorvane"
failures=0
expect() {  # expect DESCRIPTION COMMAND...: reports one expectation
  local description="$1"
  shift
  if "$@"; then
    echo "  ok   $description"
  else
    echo "  FAIL $description"
    failures=$((failures + 1))
  fi
}

reg_has_value() { wine_run reg query "$1" /v "$2" >/dev/null 2>&1; }
reg_has_key() { wine_run reg query "$1" >/dev/null 2>&1; }
not() { ! "$@"; }

# A fresh demo machine on every run.
seed_demo_prefix "$build" || { echo "the demo machine could not be set up"; exit 1; }
desktop="$(wine_run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Desktop 2>/dev/null | tr -d '\r' | awk -F'REG_SZ' '/Desktop/ {gsub(/^[ \t]+/, "", $2); print $2}')"
driver="$build/tools/quorvane_driver.exe"
wine_run "$driver" make-shortcut "$desktop\\Quorvane Old Tool.lnk" 'C:\Demo\Gone\oldtool.exe' >/dev/null ||
  echo "  (no shortcut made: $desktop)"

wine_run "$program_dir/quorvane.exe" /Schedule >"$work/quorvane.log" 2>&1 &
app=$!
wine_run "$driver" wait-window Quorvane click '&Start Scan' \
  answer-until 'The registry scanning has finished!' OK count-rows 0 >"$work/scan.txt" 2>&1
scan_status=$?
import -window root "$build/e2e-scan-page.png" 2>/dev/null
wine_run "$driver" wait-window Quorvane click '&Repair' answer-until 'repaired' OK close \
  >"$work/repair.txt" 2>&1
repair_status=$?
wait $app
cat "$work/scan.txt" "$work/repair.txt" | sed 's/^/  driver: /'
expect "the driver scanned" test $scan_status -eq 0
expect "the driver repaired" test $repair_status -eq 0

run='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
expect "broken Run entry removed" not reg_has_value "$run" OldUpdater
expect "healthy Run entry kept" reg_has_value "$run" DemoTray
shared='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls'
expect "broken shared DLL removed" not reg_has_value "$shared" 'C:\Demo\Gone\legacy.dll'
expect "healthy shared DLL kept" reg_has_value "$shared" 'C:\Demo\Apps\shared.dll'
paths='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths'
expect "broken application path removed" not reg_has_key "$paths\\oldtool.exe"
expect "healthy application path kept" reg_has_key "$paths\\demo.exe"
uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
expect "broken uninstall entry repaired" not reg_has_value "$uninstall\\QuorvaneOldApp" UninstallString
expect "healthy uninstall entry kept" reg_has_key "$uninstall\\QuorvaneDemoApp"
services='HKLM\SYSTEM\CurrentControlSet\Services'
expect "broken service removed" not reg_has_key "$services\\QuorvaneOldSvc"
expect "healthy service kept" reg_has_key "$services\\QuorvaneDemoSvc"
clsid='HKCR\CLSID\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E0002}\InprocServer32'
expect "broken COM server removed" not reg_has_key "$clsid"
expect "healthy COM server kept" reg_has_key 'HKCR\CLSID\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E0001}\InprocServer32'
if [ -n "$desktop" ]; then
  desktop_host="$(wine_run winepath -u "$desktop" 2>/dev/null | tr -d '\r')"
  expect "broken shortcut removed" test ! -e "$desktop_host/Quorvane Old Tool.lnk"
fi

rows="$(sed -n 's/^rows: //p' "$work/scan.txt" | tr -d '\r')"
log="$(ls "$program_dir/Log/"*.txt 2>/dev/null | head -n 1)"
expect "scan log written" test -n "$log"
expect "scan log counts the findings ($rows)" grep -q "^Errors: $rows" "$log"
undo="$(ls "$program_dir/Backup/"*/Repair.reg 2>/dev/null | head -n 1)"
expect "undo file written" test -n "$undo"
wine_run regedit /s "$(winepath_of "$undo")"
expect "undo brings back the broken Run entry" reg_has_value "$run" OldUpdater
expect "undo brings back the broken service" reg_has_key "$services\\QuorvaneOldSvc"
expect "undo brings back the broken shared DLL" reg_has_value "$shared" 'C:\Demo\Gone\legacy.dll'

echo "screenshot: $build/e2e-scan-page.png"
exit $((failures > 0))
