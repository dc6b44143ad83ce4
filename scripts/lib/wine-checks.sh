# What the Wine test scripts state their checks with: expectations counted
# in $failures, waits for a condition, reads of Wine's registry through
# reg.exe, and the end-to-end driver's steps. Sourced after common.sh, with
# the Wine environment set.

failures=0
expect() {  # expect DESCRIPTION COMMAND...: reports one expectation
  local description="$1"
  shift
  if "$@"; then
    echo "  ok   $description"
  else
    echo "  FAIL $description"
    failures=$((failures + 1))
  fi
}
not() { ! "$@"; }

# wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds;
# after SECONDS it says what it waited for and fails.
wait_until() {
  local seconds="$1" description="$2" deadline
  shift 2
  deadline=$((SECONDS + seconds))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "  timed out after $seconds s waiting for $description"
      return 1
    fi
    sleep 0.2
  done
}

reg_has_value() { wine_run reg query "$1" /v "$2" >/dev/null 2>&1; }
reg_has_key() { wine_run reg query "$1" >/dev/null 2>&1; }
# reg_entry KEY NAME: the value's type and data as reg.exe shows them
# ("REG_SZ    text").
reg_entry() {
  local name
  name="$(printf '%s' "$2" | sed 's/[][\.*^$/]/\\&/g')"
  wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$name *\(REG_[A-Z_]*\)/\1/p"
}
reg_value() { reg_entry "$1" "$2" | sed 's/^REG_[A-Z_]* *//'; }
reg_type() { reg_entry "$1" "$2" | sed 's/ .*//'; }

# drive NAME STEP...: runs the driver ($driver) with those steps
# (`quorvane_driver help` lists them), keeps its output in $work/NAME.txt
# and shows it indented. It runs in $shots, so `screenshot PAGE.bmp` saves a
# picture of the window there.
drive() {
  local name="$1" status
  shift
  (cd "$shots" && wine_run "$driver" "$@") >"$work/$name.txt" 2>&1
  status=$?
  tr -d '\r' <"$work/$name.txt" | sed 's/^/  driver: /'
  return $status
}
