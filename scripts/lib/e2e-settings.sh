# End-to-end scenario of the User Settings dialog and its ignore list.
# Sourced by e2e-wine.sh, whose helpers it uses.

# reg_default KEY: the data of the key's unnamed value as reg.exe shows it.
reg_default() {
  wine_run reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p'
}

# From the toolbar: a category cleared and an ignore key added, each tab
# photographed, saved; after a restart the category is unchecked in the scan
# list and the ignored key's category is marked "Ignored" by the scan.
scenario_user_settings() {
  fresh_demo_machine || return 1
  local custom='HKCU\Software\Quorvane\Custom Scan'
  local entry='HKCU\Software\Quorvane\Ignore List\HKLM.SOFTWARE.MICROSOFT.WINDOWS.CURRENTVERSION.RUN'
  start_quorvane
  drive settings wait-window Quorvane click 'User &Settings' \
    wait-window 'User Settings' wait-painted screenshot settings-general.bmp \
    select-tab '&Custom Scan' set-check Name 'Windows Fonts' off wait-painted screenshot settings-custom-scan.bmp \
    select-tab '&Shortcut Settings' wait-painted screenshot settings-shortcuts.bmp \
    select-tab '&Ignore List' context-menu 'Registry keys' 1 \
    wait-window 'Add registry key to ignore list' set-text 'hklm\software\microsoft\windows\currentversion\run' \
    click ' &OK' wait-window 'User Settings' wait-painted screenshot settings-ignore-list.bmp \
    click ' &Save Settings' wait-window Quorvane close
  expect "the driver changed and saved the settings" test $? -eq 0
  wait_quorvane
  expect "Windows Fonts cleared in the store" test "$(reg_value "$custom" 'Windows Fonts')" = 0x0
  expect "the other categories still set" test "$(reg_value "$custom" 'Startup Programs')" = 0x1
  expect "the ignore entry stored upper-cased and switched on" test "$(reg_default "$entry")" = 1

  start_quorvane
  drive restarted wait-window Quorvane list-checked 'Status' click '&Start Scan' \
    answer-until 'The registry scanning has finished!' OK list-rows 'Status' close
  expect "the driver scanned after the restart" test $? -eq 0
  wait_quorvane
  expect "the scan list shows Windows Fonts unchecked" grep -qx 'unchecked: Windows Fonts' <(tr -d '\r' <"$work/restarted.txt")
  expect "the scan list shows Startup Programs checked" grep -qx 'checked: Startup Programs' <(tr -d '\r' <"$work/restarted.txt")
  expect "Startup Programs marked Ignored by the scan" grep -q $'^Startup Programs\t.*\tIgnored$' <(driver_rows restarted)
}
