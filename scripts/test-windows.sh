#!/usr/bin/env bash
# The Windows front end's tests: cross-builds korvan.exe and the tests with mingw-w64, runs the tests
# under wine, then drives korvan.exe over the simulated gateway (tabs, language switch, close) and
# checks that it starts in the user's language. Everything runs on a virtual X display in wine's
# virtual desktop, with a bound on every step so that a hang fails the run instead of blocking it.
# Screenshots of the smoke run land in build-win/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-win

wine_loader() {
  command -v wine 2>/dev/null || command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64
}
wine_server() {
  command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver64
}
windows_path() { # a Linux path as wine sees it on drive Z:
  local p=$1
  echo "Z:${p//\//\\}"
}

# ---- Inside the gateway host (part two's USB step), in the folder of the run ($2): wine afresh,
# the gateway listed once wine has added it, then the configuration read from it.
if [ "${1:-}" = "--usb-read" ]; then
  cd "$2"
  WINE=$(wine_loader)
  WINESERVER=$(wine_server)
  "$WINESERVER" -p
  trap '"$WINESERVER" -k 2>/dev/null || true; "$WINESERVER" -w 2>/dev/null || true' EXIT
  for attempt in $(seq 30); do
    "$WINE" "$CLI" --lang en list >list.txt 2>&1 && break
    sleep 1
  done
  status=0
  "$WINE" "$CLI" --lang en read -o usb.gsm --password-file password.txt || status=$?
  exit "$status"
fi

# ---- Part two: runs inside xvfb-run.
if [ "${1:-}" = "--on-display" ]; then
  WINE=$(wine_loader)
  WINESERVER=$(wine_server)
  export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=en_US.UTF-8
  unset LC_ALL LC_MESSAGES
  # One persistent server for all the wine commands below; the first command starts the desktop,
  # and test discovery of a fresh prefix hangs unless something has run once before.
  "$WINESERVER" -p
  trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
  timeout 300 "$WINE" cmd /c exit

  echo "=== Windows front end tests (wine) ==="
  (cd "$build/tests/win32" && timeout 900 "$WINE" korvan_win32_tests.exe)

  echo "=== Every page at 150 % and 200 % (wine's LogPixels 144 and 192) ==="
  # The DPI and the desktop's size are read when the server starts. Each page's picture lands in
  # build-win/dpi-screenshots/<dpi>; the settings go back to 96 DPI and the usual desktop after.
  dpishots=$build/dpi-screenshots
  rm -rf "$dpishots"
  set_display() {
    timeout 120 "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
    timeout 120 "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$2" /f >/dev/null
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    "$WINESERVER" -p
    timeout 300 "$WINE" cmd /c exit
  }
  for dpi in 144 192; do
    set_display "$dpi" 2400x1500
    (cd "$build/tests/win32" && KORVAN_DPI_SCREENSHOTS=$(windows_path "$dpishots") timeout 600 \
      "$WINE" korvan_win32_tests.exe --gtest_filter='*AtTheScreensDpi*:Win32Dpi*:DpiScaling*')
  done
  set_display 96 1024x768
  for bmp in "$dpishots"/*/*.bmp; do
    /usr/bin/convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done

  echo "=== Smoke run of korvan.exe (wine, simulated gateway) ==="
  smoke=$build/smoke
  shots=$build/screenshots
  rm -rf "$smoke" "$shots"
  mkdir -p "$smoke" "$shots"
  driver=$build/tests/win32/korvan_smoke_driver.exe
  exe=$(windows_path "$build/korvan.exe")
  # USB-like latency, so that the firmware upgrade of the tour takes long enough to be watched.
  KORVAN_SIMULATOR=latency=1ms timeout 900 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" \
    --screenshots "$(windows_path "$shots")"
  # Without a setting file the tool starts in the user's language. Wine takes it from the Linux
  # locale, built here into the build folder so that the system's locales stay untouched.
  if [ ! -d "$build/locale/sk_SK.UTF-8" ]; then
    mkdir -p "$build/locale"
    LC_ALL=C localedef -i sk_SK -f UTF-8 "$build/locale/sk_SK.UTF-8"
  fi
  LOCPATH=$build/locale LANG=sk_SK.UTF-8 KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" \
    --expect-title "Varnel SK" --screenshots "$(windows_path "$shots")"
  # The setting file wins over the user's language; each language's page 1 is pictured.
  # Hungarian, with its long words, pictures pages 7 to 9 as well.
  for pair in HUNGARIAN:HU CZECH:CZ RUSSIAN:RU ROMANIAN:RO SPANISH:ES; do
    more=()
    [ "${pair%%:*}" = HUNGARIAN ] && more=(--more-pages)
    LOCPATH=$build/locale LANG=sk_SK.UTF-8 KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$exe" \
      "$(windows_path "$smoke")" --setting "LANG_${pair%%:*}" --expect-title "Varnel ${pair##*:}" \
      --screenshots "$(windows_path "$shots")" "${more[@]}"
  done
  # Without the simulator the system's HID interfaces are searched: no gateway, so the warning comes
  # first and the main window opens after it.
  env -u KORVAN_SIMULATOR timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" \
    --expect-message '"Korvan" not connected'
  # A configuration file named on the command line (as Explorer's "Open" passes it) is read at start.
  KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" --expect-title "Varnel EN" \
    --argument "$(windows_path "$root/tests/fixtures/opened.gsm")" --expect-number 420603111222
  # --simulator on the command line picks the simulated gateway as the variable does: the main window
  # comes first, with no "not connected" warning before it.
  env -u KORVAN_SIMULATOR timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" --expect-title "Varnel EN" \
    --argument --simulator
  # --trace FILE records a read from the menu as korvan-cli --trace does, the password blanked; a
  # FILE that cannot be written is said at once and the tool stops.
  rm -f "$smoke/window.trace"
  env -u KORVAN_SIMULATOR timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" --expect-title "Varnel EN" \
    --argument --simulator=password=s3cret --argument --trace --argument "$(windows_path "$smoke/window.trace")" \
    --read-with-password s3cret
  grep -q '^> 0000030' "$smoke/window.trace" || { echo "korvan.exe --trace recorded no read" >&2; exit 1; }
  [ "$(grep -c '^< ' "$smoke/window.trace")" -ge 384 ] || { echo "korvan.exe --trace lost answers" >&2; exit 1; }
  if grep -q "$(printf s3cret | od -An -tx1 | tr -d ' \n')" "$smoke/window.trace"; then
    echo "korvan.exe --trace wrote the password" >&2; exit 1
  fi
  env -u KORVAN_SIMULATOR timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" \
    --argument --simulator --argument --trace --argument "$(windows_path "$smoke/no-such-folder/window.trace")" \
    --expect-message '--trace ' --expect-exit 2
  # A malformed simulator setting is reported, and the tool stops.
  KORVAN_SIMULATOR=bogus timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" \
    --expect-message 'KORVAN_SIMULATOR: "bogus"' --expect-exit 2
  echo "=== korvan-cli.exe (wine, simulated gateway) ==="
  cli=$build/korvan-cli.exe
  run=$build/cli-run
  rm -rf "$run" && mkdir -p "$run" && : >"$run/password.txt"
  (
    cd "$run"
    KORVAN_SIMULATOR=1 timeout 120 "$WINE" "$cli" read -o backup.gsm --password-file password.txt
    timeout 120 "$WINE" "$cli" export backup.gsm -o backup.json
    timeout 120 "$WINE" "$cli" import backup.json -o again.gsm
    cmp backup.gsm again.gsm
    timeout 120 "$WINE" "$cli" validate backup.gsm
    status=0
    timeout 120 "$WINE" "$cli" diff backup.gsm missing.gsm 2>/dev/null || status=$?
    [ "$status" -eq 3 ] || { echo "korvan-cli.exe diff with a missing file: status $status, expected 3" >&2; exit 1; }
    # Names that no single code page spells (Czech, Russian, Chinese) reach the files they say.
    LC_ALL=C.UTF-8 timeout 120 "$WINE" "$cli" export backup.gsm -o "záloha Ж.json"
    LC_ALL=C.UTF-8 timeout 120 "$WINE" "$cli" import "záloha Ж.json" -o "設定.gsm"
    cmp backup.gsm "設定.gsm" || { echo "korvan-cli.exe lost a file name beyond ASCII" >&2; exit 1; }
  )
  # Version, Diagnostics and Replace SIM card from the menu.
  KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$exe" "$(windows_path "$smoke")" --service-tour \
    --screenshots "$(windows_path "$shots")"
  # The service windows (SIM card stages, diagnostics, About, detector search) in English and Czech.
  (cd "$build/tests/win32" && timeout 300 "$WINE" korvan_service_probe.exe "$(windows_path "$shots")" en cs)
  for bmp in "$shots"/*.bmp; do
    /usr/bin/convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done

  echo "=== korvan-cli.exe over USB: the emulated gateway at /dev/hidraw0 through wine's HID bus ==="
  # SetupAPI, HidD_* and overlapped ReadFile/WriteFile in wine reach the hidraw node through wine's
  # HID bus (udev), here the emulated gateway of tests/hidraw. Its simulator sends the read's 384
  # packets at once, so the read completes only if the tool's handle queues them all.
  # Without SDL (not installed here) this wine starts its udev bus only when SDL is switched off.
  timeout 120 "$WINE" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "Enable SDL" /t REG_DWORD /d 0 /f >/dev/null
  # Wine's device drivers must start under umockdev's preload and inside the test bed: the server
  # and its processes go, the gateway host starts them afresh and stops them before it unplugs.
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  usb=$build/usb-run
  rm -rf "$usb" && mkdir -p "$usb" && : >"$usb/password.txt"
  status=0
  (
    env -u KORVAN_SIMULATOR LD_PRELOAD=libumockdev-preload.so.0 CLI="$cli" \
      timeout 300 "$KORVAN_GATEWAY_HOST" -- bash "$root/scripts/test-windows.sh" --usb-read "$usb"
  ) || status=$?
  if [ "$status" -ne 0 ] || ! cmp -s "$usb/usb.gsm" "$run/backup.gsm"; then
    echo "korvan-cli.exe did not read the configuration of the emulated gateway over USB (status $status):" >&2
    cat "$usb/list.txt" >&2 2>/dev/null || true
    exit 1
  fi
  grep -q 'hid#vid_1fc9&pid_ff01' "$usb/list.txt" || { echo "korvan-cli.exe list did not show the gateway" >&2; exit 1; }
  exit 0
fi

# ---- Part one: build, prepare wine, and run part two on a virtual display.
bash scripts/build-windows.sh --tests
# The emulated gateway on USB for the Windows build (tests/hidraw, a Linux program): taken from the
# normal build when there is one, else built on its own.
bash scripts/deps.sh core
native=$root/build/release
if [ ! -f "$native/CMakeCache.txt" ]; then
  native=$root/build/usb-host
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_QT=OFF -DKORVAN_BENCH=OFF >/dev/null
fi
cmake --build "$native" -j 2 --target hidraw_gateway_host
export KORVAN_GATEWAY_HOST=$native/tests/hidraw/hidraw_gateway_host

WINE=$(wine_loader)
WINESERVER=$(wine_server)
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "=== Preparing the wine prefix ==="
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1
  # Windows in wine's own virtual desktop get title bars and a fixed screen without a window manager.
  timeout 120 "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  timeout 120 "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
fi
# Wine's own fonts (Tahoma for the dialogs, Marlett for the title bar buttons) where wine looks first.
if [ -d /usr/share/wine/fonts ]; then
  cp -u /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# The desktop setting is read when the server starts: start afresh on the display.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w 2>/dev/null || true

timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display
echo "Windows tests and smoke run passed."
