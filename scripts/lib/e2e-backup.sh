# End-to-end scenarios of the backup and the restore: the five NT roots
# exported by Wine's regedit and a changed value brought back by a restore,
# Stop during a backup, and the repair's undo folder restored. Sourced by
# e2e-wine.sh, whose helpers they use.

backup_folder() { printf '%s/Backup' "$(program_dir)"; }
# The restore-point folders of the backup folder, one per line.
restore_points() { find "$(backup_folder)" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort; }
# is_version5_export FILE: regedit's own export, UTF-16LE with BOM.
is_version5_export() {
  [ -s "$1" ] && [ "$(head -c 12 "$1" | od -An -tx1 | tr -d ' \n')" = "fffe570069006e0064006f00" ]
}
driver_row() { driver_rows "$1" | grep "^$2"$'\t' | cut -f2; }
# drive_or_end NAME STEP...: drive, and when a step fails end the program, so
# that the scenario goes on to its checks instead of waiting for it.
drive_or_end() {
  drive "$@" && return 0
  local status=$?
  [ -z "$quorvane_pid" ] || kill "$quorvane_pid" 2>/dev/null
  return $status
}

# Back up, change a value under HKEY_CURRENT_USER, restore that branch alone.
scenario_backup_restore() {
  fresh_demo_machine || return 1
  local key='HKCU\Software\QuorvaneE2E' point root
  wine_run reg add "$key" /v Colour /d blue /f >/dev/null 2>&1
  start_quorvane
  drive_or_end backup wait-window Quorvane click 'Backup Registry' click '&Start Backup' \
    answer-until 'Backup Finished' OK list-rows 'Root Key' wait-painted screenshot backup-run.bmp close
  expect "the driver backed up" test $? -eq 0
  wait_quorvane
  point="$(restore_points | tail -n 1)"
  expect "one restore point, named by its time" test "$(restore_points | wc -l)" -eq 1 -a -n "$point"
  for root in HKEY_CLASSES_ROOT HKEY_CURRENT_USER HKEY_LOCAL_MACHINE HKEY_USERS HKEY_CURRENT_CONFIG; do
    expect "$root: exported by regedit" is_version5_export "$point/$root.reg"
    expect "$root: Done" test "$(driver_row backup "$root")" = Done
  done

  wine_run reg add "$key" /v Colour /d red /f >/dev/null 2>&1
  start_quorvane
  drive_or_end restore wait-window Quorvane click '&Restore Registry' check-rows Progress HKEY_CURRENT_USER \
    click '&Start Restore' answer-until 'The restore has' OK list-rows Progress \
    wait-painted screenshot restore-run.bmp close
  expect "the driver restored" test $? -eq 0
  wait_quorvane
  expect "the restore says it succeeded" grep -q 'The restore has been completed successfully!' "$work/restore.txt"
  expect "HKEY_CURRENT_USER: Done" test "$(driver_row restore HKEY_CURRENT_USER)" = Done
  expect "HKEY_LOCAL_MACHINE not restored" test -z "$(driver_row restore HKEY_LOCAL_MACHINE)"
  expect "the value is back" test "$(reg_value "$key" Colour)" = blue
}

# Stop during a backup ends the backup's own regedit only: later rows stay
# empty, and a regedit the test started itself keeps running.
scenario_backup_stop() {
  fresh_demo_machine || return 1
  local theirs point
  wine_run regedit >/dev/null 2>&1 &
  theirs=$!
  start_quorvane
  drive_or_end backup-stop wait-window Quorvane click 'Backup Registry' click '&Start Backup' \
    wait-cell 'Root Key' HKEY_LOCAL_MACHINE Running click '&Stop Backup' \
    answer 'Would you like to stop backup ?' '&Yes' answer-until 'Backup' OK list-rows 'Root Key' close
  expect "the driver stopped the backup" test $? -eq 0
  wait_quorvane
  point="$(restore_points | tail -n 1)"
  expect "HKEY_LOCAL_MACHINE stopped" test "$(driver_row backup-stop HKEY_LOCAL_MACHINE)" = Stopped
  expect "its cut-off export removed" test ! -e "$point/HKEY_LOCAL_MACHINE.reg"
  expect "HKEY_USERS not started" test -z "$(driver_row backup-stop HKEY_USERS)"
  expect "HKEY_CURRENT_CONFIG not started" test -z "$(driver_row backup-stop HKEY_CURRENT_CONFIG)"
  expect "no file for the rows not started" test ! -e "$point/HKEY_USERS.reg"
  expect "the closing message names the roots not backed up" \
    grep -q 'Not backed up: HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG' "$work/backup-stop.txt"
  expect "the test's own regedit keeps running" kill -0 "$theirs"
  kill "$theirs" 2>/dev/null
  wait "$theirs" 2>/dev/null || true
}

# The repair's undo folder is a restore point: restoring its branch "Repair"
# brings back what the repair deleted.
scenario_repair_restore() {
  fresh_demo_machine || return 1
  local run='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
  local services='HKLM\SYSTEM\CurrentControlSet\Services'
  start_quorvane
  drive_or_end repair-first wait-window Quorvane click '&Start Scan' \
    answer-until 'The registry scanning has finished!' OK click '&Repair' answer-until 'repaired' OK close
  expect "the driver scanned and repaired" test $? -eq 0
  wait_quorvane
  expect "the repair deleted the broken Run entry" not reg_has_value "$run" OldUpdater
  start_quorvane
  drive_or_end repair-restore wait-window Quorvane click '&Restore Registry' check-rows Progress Repair list-rows Progress \
    click '&Start Restore' answer-until 'The restore has' OK list-rows Progress close
  expect "the driver restored" test $? -eq 0
  wait_quorvane
  expect "the undo folder lists the branch Repair" test "$(driver_rows repair-restore | cut -f1 | sort -u)" = Repair
  expect "the restore says it succeeded" grep -q 'The restore has been completed successfully!' "$work/repair-restore.txt"
  expect "the broken Run entry is back" reg_has_value "$run" OldUpdater
  expect "the broken service is back" reg_has_key "$services\\QuorvaneOldSvc"
}
