#!/usr/bin/env bash
# Holds our .reg reader and writer to Wine's regedit, both ways, on a fixture
# with every value type and awkward names:
#  1. the fixture, imported by regedit and exported again by regedit, loads
#     into MemoryRegistry with the fixture's content;
#  2. the fixture as MemoryRegistry saves it imports with regedit, and
#     regedit's export of it has the fixture's content again.
# Usage: regedit-compat.sh NATIVE_BUILD_DIR (holds tools/regfile_tool; the
# Wine prefix is made inside it).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/common.sh"

build="$(cd "$1" && pwd)"
tool="$build/tools/regfile_tool"
fixture="$root/tests/fixtures/regedit-compat.reg"
key='HKEY_CURRENT_USER\Software\QuorvaneRegTest'
[ -x "$tool" ] || { echo "regedit-compat: $tool is missing (build it first)"; exit 1; }

wine_env "$build"
wine_start
work="$WINEPREFIX/drive_c/qvcompat"  # C:\qvcompat for regedit
rm -rf "$work" && mkdir -p "$work"

regedit_import() { wine_run regedit /s "C:\\qvcompat\\$1" >/dev/null 2>&1; }
regedit_export() {  # regedit_export FILE: exports the test key to C:\qvcompat\FILE
  rm -f "$work/$1"
  wine_run regedit /e "C:\\qvcompat\\$1" "$key" >/dev/null 2>&1
  [ -s "$work/$1" ] || { echo "regedit-compat: regedit exported nothing to $1"; return 1; }
}
remove_test_key() {
  printf 'REGEDIT4\r\n\r\n[-%s]\r\n' "$key" >"$work/remove.reg"
  regedit_import remove.reg
}
cleanup() { remove_test_key; wine_stop; }
trap cleanup EXIT

# same_content A B: the two files load into MemoryRegistry with equal content.
same_content() {
  local a="$work/$1.canon" b="$work/$2.canon"
  "$tool" canon "$3" >"$a" && "$tool" canon "$4" >"$b" || return 1
  if ! cmp -s "$a" "$b"; then
    echo "regedit-compat: $1 and $2 differ in content:"
    diff "$a" "$b" | head -40
    return 1
  fi
}

status=0

# 1. regedit's own reading of the fixture (converted to UTF-16 with CRLF by
#    iconv, not by our writer), then regedit's export, read by us.
{ printf '\xff\xfe'; sed 's/$/\r/' "$fixture" | iconv -f UTF-8 -t UTF-16LE; } >"$work/fixture16.reg"
remove_test_key
regedit_import fixture16.reg
if regedit_export from-fixture.reg &&
  same_content fixture wine-export "$fixture" "$work/from-fixture.reg"; then
  echo "ok: regedit's export of the fixture loads with the fixture's content"
else
  status=1
fi

# 2. our writer's file, imported and exported again by regedit.
remove_test_key
if "$tool" resave "$fixture" "$work/ours.reg" "$key"; then
  regedit_import ours.reg
  if regedit_export from-ours.reg &&
    same_content fixture wine-reexport "$fixture" "$work/from-ours.reg"; then
    echo "ok: our export imports into regedit and exports back with the same content"
  else
    status=1
  fi
else
  status=1
fi

exit $status
