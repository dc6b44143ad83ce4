# Shared by the scripts: package installation and the Wine environment.

# What building, running and testing Quorvane needs on Debian 12.
quorvane_packages=(cmake g++ make googletest libgtest-dev g++-mingw-w64-x86-64 wine64 wine xvfb xauth
  imagemagick nlohmann-json3-dev libhivex-dev nsis)

# install_packages PKG...: apt-get installs the packages that are missing, quietly.
install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  echo "==> installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null &&
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# wine_env BUILD_DIR: a Wine prefix inside the build folder, quiet, and pinned
# to one CPU (registry calls are round trips to wineserver; sharing a CPU
# makes them several times faster).
wine_env() {
  mkdir -p "$1" || return 1
  export WINEPREFIX="$(cd "$1" && pwd)/wineprefix"  # Wine takes absolute paths only
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  # Wine links the user's shell folders (Desktop, Documents, ...) to $HOME and
  # keeps its Recycle Bin there: give the prefix a home of its own, so tests
  # neither walk nor change the real one.
  export HOME="$(cd "$1" && pwd)/home"
  mkdir -p "$HOME"
}

# wine_start [IDLE_SECONDS]: makes the prefix when it is missing (or was left
# half made), then keeps one persistent wineserver for the programs that
# follow (for good, or until it has been idle that long). Everything runs
# pinned to CPU 0, the server included.
wine_start() {
  [ -n "${WINEPREFIX:-}" ] || { echo "wine: wine_env was not called"; return 1; }
  local ready="$WINEPREFIX/.quorvane-ready"
  if [ ! -f "$ready" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" || return 1
    # No display and no Mono/Gecko installers (WINEDLLOVERRIDES): nothing asks.
    # wineserver -w returns once the new registry is on disk.
    taskset -c 0 wineboot -i >/dev/null 2>&1
    taskset -c 0 wineserver -w >/dev/null 2>&1
    if [ ! -s "$WINEPREFIX/system.reg" ]; then
      echo "wine: could not make the prefix $WINEPREFIX"
      return 1
    fi
    # Without a window manager Wine waits for every hidden window unless it
    # manages the windows itself.
    taskset -c 0 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    taskset -c 0 wineserver -w >/dev/null 2>&1
    touch "$ready"
  fi
  # Wine's desktop lives on the display its services were started with: a
  # server left running for another display (an earlier xvfb-run) goes.
  local display_file="$WINEPREFIX/.quorvane-display" display="${DISPLAY:-}|${XAUTHORITY:-}"
  if [ "$(cat "$display_file" 2>/dev/null)" != "$display" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
  fi
  # A server that is already running keeps its services.
  taskset -c 0 wineserver -p"${1:-}" </dev/null >/dev/null 2>&1 || return 0
  printf '%s' "$display" >"$display_file"
  # Wine's own services start with the first program and inherit its output;
  # start them here so that they never hold a caller's pipe open.
  taskset -c 0 wineboot </dev/null >/dev/null 2>&1 || true
}

wine_stop() { wineserver -k >/dev/null 2>&1 || true; }

# wine_run PROGRAM ARGS...: runs a Windows program pinned to CPU 0.
wine_run() { taskset -c 0 wine "$@"; }

# winepath_of HOST_PATH: the Windows path Wine gives a host file (Z:\...).
winepath_of() { printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"; }

# seed_demo_tree TREE_FILE DRIVE_C_FOLDER: creates the demo's files (Windows
# paths on drive C:, one per line, '#' comments) below a host folder.
seed_demo_tree() {
  local line path
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    case "$line" in "#"*|"") continue ;; esac
    path="$(printf '%s' "${line#[Cc]:}" | sed 's|\\|/|g')"
    mkdir -p "$2$(dirname "$path")" && [ -e "$2$path" ] || : >"$2$path"
  done <"$1"
}

# seed_demo_prefix MINGW_BUILD_DIR: the demo machine in the current Wine
# prefix: its files, its registry, and quorvane.exe installed in
# C:\Program Files\Quorvane. Settings of an earlier run are removed.
seed_demo_prefix() {
  local root drive_c program_dir
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  drive_c="$WINEPREFIX/drive_c"
  program_dir="$drive_c/Program Files/Quorvane"
  wine_run reg delete 'HKCU\Software\Quorvane' /f >/dev/null 2>&1
  rm -rf "$drive_c/Demo" "$program_dir"
  seed_demo_tree "$root/tools/demo/tree.txt" "$drive_c"
  wine_run regedit /s "$(winepath_of "$root/tools/demo/demo.reg")" || return 1
  mkdir -p "$program_dir" &&
    cp "$1/app/quorvane.exe" "$1/backup/MakeSystemRestore.exe" "$program_dir/"
}
