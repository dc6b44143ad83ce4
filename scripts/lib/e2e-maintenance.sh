# End-to-end scenarios of the maintenance features: the performance tweaks
# and their roll-back, the start hidden in the notification area, and the
# scheduler. Sourced by e2e-wine.sh, whose helpers they use.

# The tweaks' values as reg.exe shows them, one "key value data" line each
# ("-" for a missing value).
tweak_values() {
  local row key value data
  for row in \
    'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer|AlwaysUnloadDLL' \
    'HKLM\SYSTEM\CurrentControlSet\Control|WaitToKillServiceTimeout' \
    'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters|EnablePrefetcher' \
    'HKCU\Control Panel\Desktop|MenuShowDelay' \
    'HKCU\Control Panel\Desktop|WaitToKillAppTimeout' \
    'HKU\.DEFAULT\Control Panel\Desktop|AutoEndTasks'; do
    key="${row%|*}"
    value="${row#*|}"
    if reg_has_value "$key" "$value"; then data="$(reg_value "$key" "$value")"; else data="-"; fi
    printf '%s %s %s\n' "$key" "$value" "$data"
  done
}

# Optimize writes the tweaks into Wine's registry; Roll-back puts back what
# was there, values that did not exist included.
scenario_optimize_rollback() {
  fresh_demo_machine || return 1
  local before optimized
  # As on Windows, every key of the tweaks exists; one value is set beforehand.
  wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters' \
    /v EnablePrefetcher /t REG_DWORD /d 3 /f >/dev/null 2>&1
  wine_run reg add 'HKU\.DEFAULT\Control Panel\Desktop' /f >/dev/null 2>&1
  wine_run reg delete 'HKCU\Control Panel\Desktop' /v WaitToKillAppTimeout /f >/dev/null 2>&1
  before="$(tweak_values)"

  start_quorvane
  drive optimize wait-window Quorvane click '&Optimize Performance      ' \
    answer 'Your registry has been optimized!' OK
  expect "the driver optimized" test $? -eq 0
  optimized='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer AlwaysUnloadDLL 1
HKLM\SYSTEM\CurrentControlSet\Control WaitToKillServiceTimeout 2000
HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management\PrefetchParameters EnablePrefetcher 0x5
HKCU\Control Panel\Desktop MenuShowDelay 150
HKCU\Control Panel\Desktop WaitToKillAppTimeout 1000
HKU\.DEFAULT\Control Panel\Desktop AutoEndTasks 1'
  # EnablePrefetcher a number, the others text (reg.exe shows numbers as 0x...).
  expect "every tweak optimized" diff <(printf '%s\n' "$optimized") <(tweak_values)
  expect "the Optimized flag set" test "$(reg_value 'HKCU\Software\Quorvane' Optimized)" = 0x1

  drive rollback wait-window Quorvane click '&Roll-back                          ' \
    answer 'Your registry has been rolled-back!' OK close
  expect "the driver rolled back" test $? -eq 0
  wait_quorvane
  expect "roll-back brings back every value as it was" diff <(printf '%s\n' "$before") <(tweak_values)
  expect "the Optimized flag cleared" test "$(reg_value 'HKCU\Software\Quorvane' Optimized)" = 0x0
}

# Started with /AutoStart, the program keeps its window hidden and shows only
# its icon in the notification area.
scenario_autostart_tray() {
  fresh_demo_machine || return 1
  start_quorvane /AutoStart
  drive autostart find-window Quorvane tray-icon hidden close
  expect "hidden main window with its tray icon" test $? -eq 0
  wait_quorvane
}

# A daily schedule one minute ahead fires a scan from the program's timer:
# the scan log appears and the schedule stays, marked as fired today.
scenario_daily_schedule_scan() {
  fresh_demo_machine || return 1
  local schedule='HKCU\Software\Quorvane\Schedule' hour minute time log
  # A first start writes the settings' defaults.
  start_quorvane
  drive first-start wait-window Quorvane close
  wait_quorvane
  # The minute must still be ahead when the program has started.
  (($(date +%-S) < 45)) || sleep $((61 - $(date +%-S)))
  hour="$(date -d '+1 minute' +%-H)"
  minute="$(date -d '+1 minute' +%-M)"
  if ((hour <= 12)); then time="$hour:$minute AM"; else time="$((hour - 12)):$minute PM"; fi
  wine_run reg add "$schedule" /v Type /d Daily /f >/dev/null
  wine_run reg add "$schedule" /v Daily /d "$time" /f >/dev/null
  wine_run reg add "$schedule" /v Day /d '' /f >/dev/null
  wine_run reg add "$schedule" /v Action /d 'Scan Registry' /f >/dev/null
  rm -rf "$(program_dir)/Log"

  start_quorvane
  drive schedule wait-window Quorvane click '&Schedule Task' wait-painted screenshot schedule-set.bmp \
    answer-until 'The registry scanning has finished!' OK close
  expect "the scheduled scan ran at $time" test $? -eq 0
  wait_quorvane
  log="$(ls "$(program_dir)/Log/"*.txt 2>/dev/null | head -n 1)"
  expect "its scan log appeared" test -n "$log"
  expect "the daily schedule stays" test "$(reg_value "$schedule" Daily)" = "$time"
  expect "marked as fired today" test "$(reg_value "$schedule" 'Last fired')" = "$(date +%F)"
}
