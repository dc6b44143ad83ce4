#!/usr/bin/env bash
# The packages of a MinGW build folder (scripts/package makes them) under
# Wine, on a machine of their own (a fresh prefix): the zip's files; the
# installer run silently (its files, uninstall entry and Start Menu
# shortcut, the program started from that shortcut, a scan of the machine
# that finds nothing of Quorvane's own); a silent uninstall that leaves
# nothing of ours but the user's backups; the wizard driven to its last page
# (photographed) and an uninstall whose question deletes the user's data.
# Needs a display (run it under xvfb-run).
#   package-wine.sh MINGW_BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
source "$here/wine-checks.sh"
build="$(cd "$1" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
installer="$build/Quorvane-$version-setup.exe"
zip="$build/Quorvane-$version-win64.zip"
driver="$build/tools/quorvane_driver.exe"
work="$build/package-test"
shots="$build/screenshots"

# What the installer lays down, and where.
files=(quorvane.exe MakeSystemRestore.exe quorvane-cli.exe README.txt LICENSE.txt)
program_win='C:\Program Files\Quorvane'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
autostart_value='Quorvane AutoStart'
settings_key='HKCU\Software\Quorvane'
stamp='12-13-2026  10.00.00'  # a time as the program names restore points and logs

for needed in "$installer" "$zip" "$driver"; do
  [ -f "$needed" ] || { echo "package-wine: $needed is missing (scripts/package makes the packages)"; exit 2; }
done

program_dir() { printf '%s/drive_c/Program Files/Quorvane' "$WINEPREFIX"; }
host_path() { wine_run winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# The Start Menu's programs folder of all users, as the shell names it.
start_menu() { reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Programs'; }
shortcut_win() { printf '%s\\Quorvane.lnk' "$(start_menu)"; }

# The folder holds exactly these names (sorted), nothing else.
folder_holds() {
  local folder="$1"
  shift
  [ "$(ls -A "$folder" 2>/dev/null | sort)" = "$(printf '%s\n' "$@" | sort)" ]
}
gone() { [ ! -e "$1" ]; }
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# The uninstaller copies itself to the temporary folder and runs from there:
# its end shows as the uninstall entry going, the last thing it removes.
wait_uninstalled() { wait_until 60 "the uninstall entry to go" not reg_has_key "$uninstall_key"; }

# A restore point, a scan log and a file of the user's own beside them, in
# the folders the program's settings name.
make_user_data() {
  local backup log
  backup="$(host_path "$(reg_value "$settings_key\\General" 'Backup folder')")"
  log="$(host_path "$(reg_value "$settings_key\\General" 'Log folder')")"
  [ -n "$backup" ] && [ -n "$log" ] || return 1
  mkdir -p "$backup/$stamp" "$log" &&
    echo 'Windows Registry Editor Version 5.00' >"$backup/$stamp/Repair.reg" &&
    echo 'Errors: 0' >"$log/$stamp.txt" &&
    echo 'mine' >"$backup/notes.txt"
}

check_zip() {
  echo "-- the portable zip"
  local listed expected=()
  listed="$(cmake -E tar tf "$zip" | sort)"
  for file in "${files[@]}"; do expected+=("Quorvane-$version-win64/$file"); done
  expect "it holds the programs, the README and the licence" \
    test "$listed" = "$(printf '%s\n' "${expected[@]}" | sort)"
}

check_silent_install() {
  echo "-- silent install"
  wine_run "$installer" /S
  expect "the installer ends with 0" test $? -eq 0
  for file in "${files[@]}" Uninstall.exe; do
    expect "$file installed" test -s "$(program_dir)/$file"
  done
  expect "quorvane.exe is the built one, stripped as in the zip" \
    cmp -s "$(program_dir)/quorvane.exe" "$build/packaging/stage/quorvane.exe"

  local size expected_kb=0 file
  for file in "${files[@]}" Uninstall.exe; do
    expected_kb=$((expected_kb + $(stat -c %s "$(program_dir)/$file")))
  done
  expected_kb=$((expected_kb / 1024))
  expect "DisplayName" test "$(reg_value "$uninstall_key" DisplayName)" = Quorvane
  expect "DisplayVersion $version" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
  expect "Publisher" test "$(reg_value "$uninstall_key" Publisher)" = 'Quorvane Software'
  expect "UninstallString" test "$(reg_value "$uninstall_key" UninstallString)" = "\"$program_win\\Uninstall.exe\""
  expect "InstallLocation" test "$(reg_value "$uninstall_key" InstallLocation)" = "$program_win"
  expect "DisplayIcon" test "$(reg_value "$uninstall_key" DisplayIcon)" = "$program_win\\quorvane.exe,0"
  size="$(reg_value "$uninstall_key" EstimatedSize)"
  expect "EstimatedSize a DWORD" test "$(reg_type "$uninstall_key" EstimatedSize)" = REG_DWORD
  expect "EstimatedSize $((size)) KB is the files' size ($expected_kb KB)" \
    test "$((size))" -ge "$((expected_kb - 1))" -a "$((size))" -le "$((expected_kb + 1))"
  expect "the entry is in the 64-bit registry view" \
    not reg_has_key 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
}

check_start_from_shortcut() {
  echo "-- started from the Start Menu"
  local shortcut target starter
  shortcut="$(shortcut_win)"
  expect "the shortcut is in the Start Menu ($shortcut)" test -f "$(host_path "$shortcut")"
  drive shortcut shortcut-target "$shortcut"
  target="$(tr -d '\r' <"$work/shortcut.txt" | sed -n 's/^target: //p')"
  expect "it points at quorvane.exe ($target)" test "$target" = "$program_win\\quorvane.exe"

  # As a click on it: the shell opens the shortcut.
  wine_run start /wait "$shortcut" >"$work/quorvane.log" 2>&1 &
  starter=$!
  drive started wait-window Quorvane wait-painted screenshot installed-quorvane.bmp
  expect "the program's window came up" test $? -eq 0
  check_refused_while_running
  drive closed wait-window Quorvane close
  expect "the program was closed" test $? -eq 0
  wait_until 60 "the program to end" process_ended "$starter"
  expect "the program ended" test $? -eq 0
}

# Files in use cannot be replaced or removed: while the program runs, a
# silent installer or uninstaller ends with 2 and changes nothing.
check_refused_while_running() {
  wine_run "$installer" /S
  expect "a silent install while Quorvane runs ends with 2" test $? -eq 2
  # _?= runs the uninstaller where it is, so its exit code is the answer;
  # it takes the rest of the command line unquoted, as a batch file gives it.
  printf '@echo off\r\n"%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$program_win" "$program_win" \
    >"$WINEPREFIX/drive_c/uninstall-in-place.bat"
  wine_run cmd /c 'C:\uninstall-in-place.bat'
  expect "a silent uninstall while Quorvane runs ends with 2" test $? -eq 2
  expect "and leaves the program and its entry" test -s "$(program_dir)/quorvane.exe" -a -s "$(program_dir)/Uninstall.exe"
  expect "and its uninstall entry" reg_has_key "$uninstall_key"
}

check_scan_finds_nothing_of_ours() {
  echo "-- a scan of the machine"
  wine_run "$program_win\\quorvane-cli.exe" scan >"$work/scan.txt" 2>"$work/scan.err"
  expect "quorvane-cli.exe scanned the machine" test $? -eq 0
  expect "no finding is about Quorvane's folder, uninstall entry or shortcut" \
    not grep -i quorvane "$work/scan.txt"
  grep -i quorvane "$work/scan.txt" | sed 's/^/  finding: /'
}

check_silent_uninstall() {
  echo "-- silent uninstall"
  local backup
  expect "the user has a restore point and a scan log" make_user_data
  backup="$(host_path "$(reg_value "$settings_key\\General" 'Backup folder')")"
  wine_run reg add "$run_key" /v "$autostart_value" /d "\"$program_win\\quorvane.exe\" /AutoStart" /f >/dev/null 2>&1
  expect "the program's autostart value is set" reg_has_value "$run_key" "$autostart_value"
  # What Windows' list of programs runs, made silent.
  wine_run "$program_win\\Uninstall.exe" /S
  expect "the uninstaller ends with 0" test $? -eq 0
  wait_uninstalled
  expect "the uninstall entry is gone" not reg_has_key "$uninstall_key"
  expect "the shortcut is gone" gone "$(host_path "$(shortcut_win)")"
  expect "the autostart value is gone" not reg_has_value "$run_key" "$autostart_value"
  expect "only the user's backups and logs stay in the program folder" folder_holds "$(program_dir)" Backup Log
  expect "the restore point is kept" test -f "$backup/$stamp/Repair.reg"
  expect "the settings are kept" reg_has_key "$settings_key"
}

check_wizard() {
  echo "-- the installer's wizard"
  local setup
  wine_run "$installer" >"$work/setup.log" 2>&1 &
  setup=$!
  drive wizard wait-window 'Quorvane Setup' click '&Next >' click '&Install' \
    wait-button '&Finish' wait-painted screenshot installer-finished.bmp click '&Finish'
  expect "the driver went through the wizard" test $? -eq 0
  wait_until 60 "the installer to end" process_ended "$setup"
  expect "the installer ended" test $? -eq 0
  expect "the program is installed again" test -s "$(program_dir)/quorvane.exe"
  expect "the uninstall entry is back" reg_has_key "$uninstall_key"
}

check_uninstall_deleting_data() {
  echo "-- uninstall that deletes the user's data"
  local backup log other='"C:\Portable\quorvane.exe" /AutoStart'
  backup="$(host_path "$(reg_value "$settings_key\\General" 'Backup folder')")"
  log="$(host_path "$(reg_value "$settings_key\\General" 'Log folder')")"
  # The autostart value of another copy of the program.
  wine_run reg add "$run_key" /v "$autostart_value" /d "$other" /f >/dev/null 2>&1
  wine_run "$program_win\\Uninstall.exe" >"$work/uninstall.log" 2>&1 &
  # Its pages add a blank to the window's caption.
  drive uninstall wait-window 'Quorvane Uninstall ' click '&Uninstall' \
    answer 'Delete your Quorvane data too?' '&Yes' click '&Close'
  expect "the driver went through the uninstaller and said Yes" test $? -eq 0
  wait_uninstalled
  expect "the restore point is deleted" gone "$backup/$stamp"
  expect "the scan log is deleted" gone "$log/$stamp.txt"
  expect "the settings are deleted" not reg_has_key "$settings_key"
  expect "the user's own file in the backup folder is kept" test -f "$backup/notes.txt"
  expect "nothing else stays in the program folder" folder_holds "$(program_dir)" Backup
  expect "another copy's autostart value is kept" test "$(reg_value "$run_key" "$autostart_value")" = "$other"
}

mkdir -p "$shots"
# A machine of its own, made anew each run.
(wine_env "$work" && wine_stop)
rm -rf "$work"
wine_env "$work" && wine_start || { echo "package-wine: no Wine prefix"; exit 1; }
trap wine_stop EXIT
started=$SECONDS
check_zip
check_silent_install
check_start_from_shortcut
check_scan_finds_nothing_of_ours
check_silent_uninstall
check_wizard
check_uninstall_deleting_data
for bmp in "$shots/installer-finished.bmp" "$shots/installed-quorvane.bmp"; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "package test: $((SECONDS - started)) s, $failures failed; screenshots in $shots"
exit $((failures > 0))
