#!/usr/bin/env bash
# Starts the window program on a virtual X display in a private D-Bus session with the accessibility
# bus, and reads it as a screen reader would (screen_reader_names.py).
#   check_screen_reader.sh <korvan> <work folder>
set -euo pipefail
tool=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "python3-pyatspi is missing (scripts/deps.sh qt)"; exit 1; }

inner() {
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
  export LANGUAGE="" LC_ALL=C.UTF-8 HOME="$work" XDG_CONFIG_HOME="$work/config"
  unset KORVAN_SIMULATOR
  "$tool" --simulator >"$work/korvan.log" 2>&1 &
  local pid=$!
  local status=0
  timeout 120 "$python" "$here/screen_reader_names.py" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "$status"
}

if [ "${1:-}" != "" ] && [ "${KORVAN_IN_SESSION:-}" = 1 ]; then
  inner
else
  export KORVAN_IN_SESSION=1
  cd "$work"
  exec timeout 180 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" bash "$here/$(basename "$0")" "$tool" "$work"
fi
