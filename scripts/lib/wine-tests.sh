#!/usr/bin/env bash
# Runs the Windows test programs of a MinGW build folder under Wine.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
build="$1"
wine_env "$build"
wine_start
trap wine_stop EXIT

status=0
for program in "$build"/tests/qv_win32_*tests.exe; do
  [ -e "$program" ] || continue
  echo "--> $(basename "$program")"
  wine_run "$program" --gtest_brief=1 || status=1
done
exit $status
