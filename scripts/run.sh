#!/usr/bin/env bash
# Builds and starts the Korvan configuration tool on Linux. Installs the missing Debian packages
# first (through scripts/deps.sh), so it works on a fresh Debian 12 machine.
#
# Usage: bash scripts/run.sh [--simulator]
#   --simulator   start with the simulated gateway instead of USB (no hardware needed); the same as
#                 KORVAN_SIMULATOR=1, and KORVAN_SIMULATOR=<options> still chooses the options
#
# The tool keeps its language setting (korvan.ini) in the directory it is started from.
set -euo pipefail

usage() {
  sed -n '5,7p' "$0" | sed 's/^# \{0,1\}//'
}

simulator=0
for arg in "$@"; do
  case "$arg" in
    --simulator) simulator=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

# A window needs a display. Say so before spending minutes on a build that cannot be shown.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
run.sh: the tool needs a display, and none was found (DISPLAY and WAYLAND_DISPLAY are not set).
Start it from a terminal of a desktop session (or over ssh -X). Without a desktop, a window could
be neither seen nor closed; render the main window to pictures instead (no display needed, ends
by itself):

    bash scripts/screenshots.sh en pl      # PNGs in docs/screenshots
MSG
  exit 1
fi

start_dir=$PWD
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/deps.sh core qt

# The same configuration as the normal build of scripts/test.sh, so the two share their objects.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target korvan

if [ "$simulator" -eq 1 ]; then
  case "${KORVAN_SIMULATOR:-}" in
    ""|0) export KORVAN_SIMULATOR=1 ;;
  esac
fi

cd "$start_dir"
exec "$root/build/release/src/platform/qt/korvan"
