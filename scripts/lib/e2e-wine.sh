#!/usr/bin/env bash
# End to end under Wine: the real quorvane.exe on a Wine registry, driven like
# a user by tools/e2e/QuorvaneDriver.cpp (buttons, message boxes, list views),
# then checked through the registry, the files, the scan log and the undo file.
# Needs a display (run it under xvfb-run).
#   e2e-wine.sh MINGW_BUILD_DIR [--cli QUORVANE_CLI] [SCENARIO...]
# runs the named scenarios (default: all). QUORVANE_CLI is a native
# quorvane-cli (default: the one of the native build beside MINGW_BUILD_DIR).
#
# A scenario is one function, scenario_NAME, listed in SCENARIOS at the end.
# It starts from `fresh_demo_machine` (or a prefix of its own), runs the
# program with `start_quorvane`, drives it with `drive` (screenshots are
# driver steps too) and states its checks with `expect`.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
build="$(cd "$1" && pwd)"
shift
cli="$build/../native/tools/quorvane-cli"
if [ "${1:-}" = --cli ]; then
  cli="$2"
  shift 2
fi
work="$build/e2e"
mkdir -p "$work"
driver="$build/tools/quorvane_driver.exe"

# ---- helpers for the scenarios ----

source "$here/wine-checks.sh"

drive_c() { printf '%s/drive_c' "$WINEPREFIX"; }
program_dir() { printf '%s/Program Files/Quorvane' "$(drive_c)"; }

# fresh_demo_machine: the demo prefix with the demo registry and files seeded
# again and no settings, logs or backups of an earlier scenario.
fresh_demo_machine() {
  use_prefix "$work"
  seed_demo_prefix "$build" || { echo "  the demo machine could not be set up"; return 1; }
}

# use_prefix DIR: works on the Wine prefix in DIR from now on (made when
# missing, its server started; stopped when the test ends).
prefixes_used=()
use_prefix() {
  [ "${WINEPREFIX:-}" = "$(cd "$1" 2>/dev/null && pwd)/wineprefix" ] && return 0
  prefixes_used+=("$1")
  wine_env "$1" && wine_start
}
stop_prefixes() {
  local dir
  for dir in "${prefixes_used[@]}"; do (wine_env "$dir" && wine_stop); done
}

# start_quorvane [ARGS...]: starts the installed quorvane.exe (default
# /Schedule: no splash screen) in the background; wait_quorvane waits for it.
quorvane_pid=""
start_quorvane() {
  (($#)) || set -- /Schedule
  wine_run "$(program_dir)/quorvane.exe" "$@" >>"$work/quorvane.log" 2>&1 &
  quorvane_pid=$!
}
wait_quorvane() { [ -z "$quorvane_pid" ] || wait "$quorvane_pid"; quorvane_pid=""; }

# Where drive runs the driver: its pictures.
shots="$build/screenshots"
mkdir -p "$shots"

# driver_rows NAME: the rows that the list-rows steps of `drive NAME` printed.
driver_rows() { tr -d '\r' <"$work/$1.txt" | sed -n 's/^row: //p'; }

# recycle_bin: Wine's Recycle Bin, the Trash of the prefix's home.
recycle_bin() { printf '%s/Trash' "${XDG_DATA_HOME:-$HOME/.local/share}"; }

# save_screenshots: the driver's pictures as PNG files.
save_screenshots() {
  local bmp
  for bmp in "$shots/"*.bmp; do
    [ -e "$bmp" ] || continue
    convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done
}

# ---- scenarios ----

# Scan and repair the demo machine, then bring the repaired entries back from
# the undo file.
scenario_scan_repair_undo() {
  fresh_demo_machine || return 1
  local desktop run shared paths uninstall services clsid rows log undo
  desktop="$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Desktop)"
  wine_run "$driver" make-shortcut "$desktop\\Quorvane Old Tool.lnk" 'C:\Demo\Gone\oldtool.exe' >/dev/null ||
    echo "  (no shortcut made: $desktop)"
  rm -rf "$(recycle_bin)"  # what an earlier run's repair put there

  start_quorvane
  drive scan wait-window Quorvane click '&Start Scan' \
    answer-until 'The registry scanning has finished!' OK count-rows Location wait-painted screenshot scan-results.bmp
  expect "the driver scanned" test $? -eq 0
  drive repair wait-window Quorvane click '&Repair' answer-until 'repaired' OK close
  expect "the driver repaired" test $? -eq 0
  wait_quorvane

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
    local desktop_host
    desktop_host="$(wine_run winepath -u "$desktop" 2>/dev/null | tr -d '\r')"
    expect "broken shortcut removed" test ! -e "$desktop_host/Quorvane Old Tool.lnk"
    expect "broken shortcut in the Recycle Bin" test -e "$(recycle_bin)/files/Quorvane Old Tool.lnk"
  fi

  rows="$(tr -d '\r' <"$work/scan.txt" | sed -n 's/^rows: //p')"
  log="$(ls "$(program_dir)/Log/"*.txt 2>/dev/null | head -n 1)"
  expect "scan log written" test -n "$log"
  expect "scan log counts the findings ($rows)" grep -q "^Errors: $rows" "$log"
  undo="$(ls "$(program_dir)/Backup/"*/Repair.reg 2>/dev/null | head -n 1)"
  expect "undo file written" test -n "$undo"
  wine_run regedit /s "$(winepath_of "$undo")"
  expect "undo brings back the broken Run entry" reg_has_value "$run" OldUpdater
  expect "undo brings back the broken service" reg_has_key "$services\\QuorvaneOldSvc"
  expect "undo brings back the broken shared DLL" reg_has_value "$shared" 'C:\Demo\Gone\legacy.dll'
}

# A picture of every page of the main window, in the screenshots folder.
scenario_pages() {
  fresh_demo_machine || return 1
  start_quorvane
  drive pages wait-window Quorvane \
    wait-painted screenshot scan-page.bmp \
    click 'Backup Registry' wait-painted screenshot backup-page.bmp \
    click '&Restore Registry' wait-painted screenshot restore-page.bmp \
    click '&Schedule Task' wait-painted screenshot schedule-page.bmp \
    click 'About' wait-painted screenshot about-page.bmp \
    close
  expect "every page photographed" test $? -eq 0
  wait_quorvane
}

# The picture that the run command takes without a display shows the window.
scenario_first_run_picture() {
  use_prefix "$work" || return 1
  "$here/show-demo.sh" "$work" "$build" "$shots/first-run.png"
  expect "the main window photographed, not one flat colour" test $? -eq 0
}

# set_dpi DPI: the screen's dots per inch for the programs Wine starts next
# (Wine reads the setting when its server starts).
set_dpi() {
  wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine_stop
  wineserver -w >/dev/null 2>&1
  wine_start
}

# At 144 DPI (150 %) the main window is 1.5 times its 96-DPI size (rounded
# as the binding rounds) and no control is cut off; a picture of each in the screenshots folder.
scenario_dpi() {
  fresh_demo_machine || return 1
  local dpi size
  declare -A sizes
  for dpi in 96 144; do
    set_dpi "$dpi"
    start_quorvane
    drive "dpi-$dpi" wait-window Quorvane wait-painted screenshot "main-window-$dpi-dpi.bmp" client-size
    expect "at $dpi DPI the window is drawn and no control is cut off" test $? -eq 0
    drive "dpi-$dpi-close" wait-window Quorvane close
    wait_quorvane
    size="$(tr -d '\r' <"$work/dpi-$dpi.txt" | sed -n 's/^client: //p')"
    sizes[$dpi]="$size"
  done
  set_dpi 96
  read -r w96 h96 <<<"${sizes[96]}"
  read -r w144 h144 <<<"${sizes[144]}"
  expect "the client area at 144 DPI ($w144 x $h144) is 1.5 x the one at 96 DPI ($w96 x $h96)" \
    test -n "$w96" -a "$(((w96 * 3 + 1) / 2))" = "$w144" -a "$(((h96 * 3 + 1) / 2))" = "$h144"
}

# The real program and quorvane-cli agree on a machine nobody here wrote: a
# fresh Wine prefix scanned by quorvane.exe, and the same prefix exported by
# Wine's regedit and scanned by quorvane-cli (C: its drive_c, Z: the root).
scenario_twins_agree() {
  [ -x "$cli" ] || { echo "  no quorvane-cli at $cli (give --cli)"; return 1; }
  local fresh="$work/fresh" export
  (wine_env "$fresh" && wine_stop)  # of an earlier run
  rm -rf "$fresh"
  use_prefix "$fresh" || return 1
  mkdir -p "$(program_dir)" && cp "$build/app/quorvane.exe" "$build/backup/MakeSystemRestore.exe" "$(program_dir)/"
  start_quorvane
  drive twins-gui wait-window Quorvane click '&Start Scan' \
    answer-until 'The registry scanning has finished!' OK list-rows Location close
  expect "the driver read the findings" test $? -eq 0
  wait_quorvane

  # A whole-registry export holds HKLM and HKU only: HKCU is asked for by name.
  export="$(drive_c)/qv-export"
  mkdir -p "$export"
  wine_run regedit /e 'C:\qv-export\machine.reg' >/dev/null 2>&1
  wine_run regedit /e 'C:\qv-export\user.reg' HKEY_CURRENT_USER >/dev/null 2>&1
  wine_stop
  use_prefix "$work"
  "$cli" scan --registry "$export/machine.reg" --registry "$export/user.reg" \
    --drive "C=$(printf '%s/wineprefix/drive_c' "$fresh")" --drive Z=/ >"$work/twins-cli.txt" 2>"$work/twins-cli.err"
  expect "quorvane-cli scanned the export" test $? -eq 0
  driver_rows twins-gui >"$work/twins-gui-rows.txt"
  expect "both found something ($(wc -l <"$work/twins-gui-rows.txt") findings)" test -s "$work/twins-gui-rows.txt"
  expect "both list the same findings" diff "$work/twins-gui-rows.txt" "$work/twins-cli.txt"
}

# quorvane-cli.exe on the demo machine itself: its scan lists what the
# program's Start Scan lists and changes nothing (no registry value, no scan
# log); its repair asks first, then repairs as the program does, with the
# undo file in the backup folder.
scenario_live_cli() {
  fresh_demo_machine || return 1
  local live="$(program_dir)/quorvane-cli.exe" run='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
  local logs undo
  cp "$build/tools/quorvane-cli.exe" "$live"
  start_quorvane
  drive live-gui wait-window Quorvane click '&Start Scan' \
    answer-until 'The registry scanning has finished!' OK list-rows Location close
  expect "the driver read the findings" test $? -eq 0
  wait_quorvane

  logs="$(ls "$(program_dir)/Log" | wc -l)"
  wine_run regedit /e 'C:\live-before.reg' >/dev/null 2>&1
  wine_run regedit /e 'C:\live-before-user.reg' HKEY_CURRENT_USER >/dev/null 2>&1
  wine_run "$live" scan >"$work/live-cli.txt" 2>"$work/live-cli.err"
  expect "quorvane-cli.exe scanned the machine" test $? -eq 0
  tr -d '\r' <"$work/live-cli.txt" >"$work/live-cli-rows.txt"
  driver_rows live-gui >"$work/live-gui-rows.txt"
  expect "both found something ($(wc -l <"$work/live-gui-rows.txt") findings)" test -s "$work/live-gui-rows.txt"
  expect "both list the same findings" diff "$work/live-gui-rows.txt" "$work/live-cli-rows.txt"
  wine_run "$live" scan --format jsonl 2>/dev/null | tr -d '\r' >"$work/live-cli.jsonl"
  expect "one JSON line per finding" test "$(grep -c '^{"category":' "$work/live-cli.jsonl")" -eq "$(wc -l <"$work/live-gui-rows.txt")"
  wine_run regedit /e 'C:\live-after.reg' >/dev/null 2>&1
  wine_run regedit /e 'C:\live-after-user.reg' HKEY_CURRENT_USER >/dev/null 2>&1
  expect "the scans left the registry as it was" cmp -s "$(drive_c)/live-before.reg" "$(drive_c)/live-after.reg"
  expect "the scans left the user's registry as it was" \
    cmp -s "$(drive_c)/live-before-user.reg" "$(drive_c)/live-after-user.reg"
  expect "the scans wrote no scan log" test "$(ls "$(program_dir)/Log" | wc -l)" -eq "$logs"

  # One category: Wine refuses to delete some keys of its own that the whole
  # scan reports (exit status 1, a finding not repaired).
  echo n | wine_run "$live" repair --categories 'Startup Programs' >"$work/live-no.txt" 2>&1
  expect "a repair answered no ends with status 1" test $? -eq 1
  expect "a repair answered no repairs nothing" reg_has_value "$run" OldUpdater
  wine_run "$live" repair --yes --categories 'Startup Programs' >"$work/live-repair.txt" 2>"$work/live-repair.err"
  expect "a repair with --yes ends with status 0" test $? -eq 0
  expect "the broken Run entry is repaired" not reg_has_value "$run" OldUpdater
  expect "the healthy Run entry is kept" reg_has_value "$run" DemoTray
  undo="$(ls "$(program_dir)/Backup/"*/Repair.reg 2>/dev/null | head -n 1)"
  expect "the undo file is in the backup folder" test -n "$undo"
  wine_run regedit /s "$(winepath_of "$undo")"
  expect "the undo file brings the Run entry back" reg_has_value "$run" OldUpdater
}

# The maintenance scenarios (tweaks, autostart, scheduler) live beside, and
# so do the backup and restore scenarios.
source "$here/e2e-maintenance.sh"
source "$here/e2e-backup.sh"
# The User Settings dialog's scenario lives beside too.
source "$here/e2e-settings.sh"

# ---- running them ----

# Every scenario, in the order they run by default. Add new ones here.
SCENARIOS=(
  first_run_picture
  pages
  dpi
  scan_repair_undo
  twins_agree
  live_cli
  optimize_rollback
  autostart_tray
  daily_schedule_scan
  user_settings
  backup_restore
  backup_stop
  repair_restore
)

trap stop_prefixes EXIT
(($#)) || set -- "${SCENARIOS[@]}"
for scenario in "$@"; do
  declare -F "scenario_$scenario" >/dev/null || { echo "e2e-wine: no scenario $scenario"; exit 2; }
done
for scenario in "$@"; do
  before=$failures
  started=$SECONDS
  echo "-- $scenario"
  "scenario_$scenario" || failures=$((failures + 1))
  wait_quorvane
  echo "-- $scenario: $([ "$failures" -eq "$before" ] && echo ok || echo FAILED) ($((SECONDS - started)) s)"
done
save_screenshots
echo "screenshots: $shots"
exit $((failures > 0))
