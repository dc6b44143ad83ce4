#!/usr/bin/env bash
# Holds our .reg reader and writer to Wine's regedit, both ways, on a fixture
# with every value type and awkward names:
#  1. the fixture, imported by regedit and exported again by regedit, loads
#     into MemoryRegistry with the fixture's content;
#  2. the fixture as MemoryRegistry saves it imports with regedit, and
#     regedit's export of it has the fixture's content again;
#  3. a file of bad lines and loose forms imports into regedit with the
#     content our registry editor's import gives it (bad lines passed over),
#     but for the one difference we keep: sections named with a short root
#     (HKCU, ...) are imported by us and ignored by Wine's regedit.
# Usage: regedit-compat.sh NATIVE_BUILD_DIR (holds tools/regfile_tool; the
# Wine prefix is made inside it).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/common.sh"

build="$(cd "$1" && pwd)"
tool="$build/tools/regfile_tool"
fixture="$root/tests/fixtures/regedit-compat.reg"
lenient="$root/tests/fixtures/regedit-lenient.reg"
key='HKEY_CURRENT_USER\Software\QuorvaneRegTest'
[ -x "$tool" ] || { echo "regedit-compat: $tool is missing (build it first)"; exit 1; }

wine_env "$build"
wine_start
work="$WINEPREFIX/drive_c/qvcompat"  # C:\qvcompat for regedit
rm -rf "$work" && mkdir -p "$work"

regedit_import() { wine_run regedit /s "C:\\qvcompat\\$1" >/dev/null 2>&1; }
regedit_export() {  # regedit_export FILE: exports the test key to C:\qvcompat\FILE
  local attempt
  # Once in a while regedit writes no file at all though the key is there
  # (seen once in many runs, never again on the same prefix): it is asked
  # once more before that counts. A missing key fails both times.
  for attempt in 1 2; do
    rm -f "$work/$1"
    wine_run regedit /e "C:\\qvcompat\\$1" "$key" >/dev/null 2>&1
    [ -s "$work/$1" ] && return 0
    sleep 2
  done
  echo "regedit-compat: regedit exported nothing to $1"
  return 1
}
remove_test_key() {
  printf 'REGEDIT4\r\n\r\n[-%s]\r\n' "$key" >"$work/remove.reg"
  regedit_import remove.reg
}
cleanup() { remove_test_key; wine_stop; }
trap cleanup EXIT

# to_utf16 FILE: a UTF-8 file as regedit writes files, converted by iconv
# (not by our writer): UTF-16LE with BOM and CRLF.
to_utf16() { printf '\xff\xfe'; sed 's/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; }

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
to_utf16 "$fixture" >"$work/fixture16.reg"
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

# 3. bad lines: regedit's import of the file against our registry editor's.
#    Our side keeps the short-root section, which is then left out of both.
remove_test_key
to_utf16 "$lenient" >"$work/lenient16.reg"
regedit_import lenient16.reg
without_short_root() { awk '/^(\[|==)/ { short = /\\ShortRoot\]$/ } !short'; }
if regedit_export from-lenient.reg &&
  "$tool" canon --skip-bad-lines "$work/lenient16.reg" >"$work/ours-lenient.canon" 2>/dev/null &&
  "$tool" canon "$work/from-lenient.reg" >"$work/wine-lenient.canon"; then
  if ! grep -q '\\ShortRoot\]$' "$work/ours-lenient.canon"; then
    echo "regedit-compat: our import left out the section with a short root name"
    status=1
  elif ! diff <(without_short_root <"$work/ours-lenient.canon") \
    <(without_short_root <"$work/wine-lenient.canon") >"$work/lenient.diff"; then
    echo "regedit-compat: bad lines import differently (ours <, regedit's >):"
    head -40 "$work/lenient.diff"
    status=1
  else
    echo "ok: bad lines are passed over as regedit passes them over"
  fi
else
  status=1
fi

exit $status
