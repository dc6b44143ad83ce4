#!/usr/bin/env bash
# The COM/ActiveX scan of a registry snapshot measured from outside, through
# quorvane-cli: N class registrations (default 100,000), each with an
# InprocServer32 path; half the files present, spread over ten folders.
# Compares the scan's time beyond loading the snapshot with one plain stat(2)
# per path. Goal: at most 4x. Exit status 1 when the goal is missed.
# Usage: tools/bench_cli_scan.sh BUILD_DIR [N]   (a Release build)
set -euo pipefail
build="$(cd "$1" && pwd)"
count="${2:-100000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
lines = ["Windows Registry Editor Version 5.00", ""]
paths = []
for n in range(count):
    folder = "Dir%d" % (n % 10)
    os.makedirs(os.path.join(work, "c", "Lib", folder), exist_ok=True)
    host = os.path.join(work, "c", "Lib", folder, "server%d.dll" % n)
    if n % 2 == 0:
        open(host, "w").close()
    paths.append(host)
    guid = "{%08X-1111-2222-3333-%012X}" % (n, n * 7)
    lines += ["[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\%s]" % guid, '@="Class %d"' % n, "",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\%s\\InprocServer32]" % guid,
              '@="C:\\\\Lib\\\\%s\\\\server%d.dll"' % (folder, n), '"ThreadingModel"="Both"', ""]
with open(os.path.join(work, "snapshot.reg"), "wb") as out:
    out.write(("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-16-le"))
with open(os.path.join(work, "paths.txt"), "w") as out:
    out.write("\n".join(paths) + "\n")
PY

cli="$build/tools/quorvane-cli"
seconds() { local start end; start=$(date +%s.%N); "$@" >"$work/out.txt"; end=$(date +%s.%N); echo "$end - $start" | bc; }
# Loading alone: a category whose keys the snapshot does not hold.
load=$(seconds "$cli" scan --registry "$work/snapshot.reg" --drive "C=$work/c" --categories "Windows Fonts")
scan=$(seconds "$cli" scan --registry "$work/snapshot.reg" --drive "C=$work/c" --categories "COM/ActiveX")
findings=$(wc -l <"$work/out.txt")
stat_line=$("$build/tools/bench_stat_paths" "$work/paths.txt")
stat=$(echo "$stat_line" | awk '{print $2}')
ratio=$(echo "($scan - $load) / $stat" | bc -l)
printf 'classes: %d, findings: %d\n' "$count" "$findings"
printf 'load: %.2f s, scan with COM/ActiveX: %.2f s, beyond loading: %.3f s\n' "$load" "$scan" "$(echo "$scan - $load" | bc -l)"
printf '%s\n' "$stat_line"
printf 'scan beyond loading / stat per path = %.2f (goal <= 4.00)\n' "$ratio"
[ "$(echo "$ratio <= 4" | bc -l)" = 1 ]
