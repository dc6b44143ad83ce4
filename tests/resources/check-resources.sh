#!/bin/bash
# check-resources.sh WINDRES EXE VERSION [ICON]: reads the resources of a
# built Windows program back with the resource compiler and checks its
# manifest (visual styles, DPI awareness, no elevation at start, Windows 7
# to 11), its version resource and, with ICON, its icon of four sizes.
set -u
windres="$1" exe="$2" version="$3" want_icon="${4:-}"
failures=0
fail() { echo "FAIL: $(basename "$exe"): $*"; failures=$((failures + 1)); }

rc="$("$windres" -i "$exe" -O rc 2>&1)" || { echo "FAIL: windres cannot read $exe: $rc"; exit 1; }
# Long strings come in pieces ("lang" "uage"): join them, unquote the quotes.
joined="$(printf '%s' "$rc" | tr -d '\n' | sed -e 's/"[[:space:]][[:space:]]*"\([^"]\)/\1/g' -e 's/""/"/g')"

has() { grep -qF -- "$2" <<<"$joined" || fail "$1: $2 is missing"; }

has manifest '<assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
has manifest '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
has manifest '>true/pm</dpiAware>'
has manifest '>PerMonitorV2, PerMonitor</dpiAwareness>'
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  has "supported OS" "<supportedOS Id=\"{$os}\"/>"
done
grep -qE 'level="(highestAvailable|requireAdministrator)"' <<<"$joined" && fail "manifest asks for elevation"

IFS=. read -r major minor patch <<<"$version"
has version "FILEVERSION $major, ${minor:-0}, ${patch:-0}, 0"
has version "VALUE \"ProductName\", \"Quorvane\""
has version "VALUE \"FileVersion\", \"$version\""
has version "VALUE \"ProductVersion\", \"$version\""
has version "VALUE \"OriginalFilename\", \"$(basename "$exe")\""
grep -qE 'VALUE "FileDescription", "[^"]+"' <<<"$joined" || fail "version: no file description"
grep -qE 'VALUE "LegalCopyright", "Copyright [^"]+"' <<<"$joined" || fail "version: no copyright line"

if [ -n "$want_icon" ]; then
  # The group's entries: "width height colors pad" (256 is written 0).
  has icon '1 14 /* RT_GROUP_ICON */'
  has icon 'Has 4 elements.'
  for size in '\020\020' '\040\040' '\060\060' '\000\000'; do
    has icon "\"$size\\000\\000\", 1, 32,"
  done
fi

((failures == 0)) && echo "resources of $(basename "$exe"): manifest, version${want_icon:+, icon} as expected"
exit $((failures > 0))
