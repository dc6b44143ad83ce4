#!/usr/bin/env bash
# Runs the Windows test programs of a MinGW build folder under Wine, in one
# Wine prefix inside that folder. Fails when a program fails or none is there.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
build="$1"
wine_env "$build"
started=$SECONDS
wine_start || exit 1
trap wine_stop EXIT
echo "wine prefix ready in $((SECONDS - started)) s"

# Only the native-control tests want the screen; the others run without one
# (under a display, a console program started through the shell can keep
# Wine waiting for good).
run_test_program() {
  case "$(basename "$1")" in
    *_ui_*) wine_run "$@" ;;
    *) (unset DISPLAY; wine_run "$@") ;;
  esac
}

status=0
count=0
for program in "$build"/tests/qv_win32_*tests.exe; do
  [ -e "$program" ] || continue
  count=$((count + 1))
  started=$SECONDS
  # Every line but the passing tests' own: failures, skips (with their
  # reasons) and the summary.
  if run_test_program "$program" | grep -v -E '^\[ (RUN|      OK) '; then
    echo "ok: $(basename "$program") ($((SECONDS - started)) s)"
  else
    echo "FAILED: $(basename "$program") ($((SECONDS - started)) s)"
    status=1
  fi
done
if ((count == 0)); then
  echo "wine tests: no test program in $build/tests"
  exit 1
fi
exit $status
