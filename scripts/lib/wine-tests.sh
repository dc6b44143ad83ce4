#!/usr/bin/env bash
# The Windows test programs of a MinGW build folder, run by CTest under Wine
# (the build's emulator, scripts/lib/wine-emulator.sh). The native-control
# tests need a display: run it under xvfb-run, or they are reported skipped.
#   wine-tests.sh MINGW_BUILD_DIR [CTEST OPTIONS...]
set -uo pipefail
build="$1"
shift
cd "$build" && ctest --output-on-failure --no-tests=error -j2 "$@"
