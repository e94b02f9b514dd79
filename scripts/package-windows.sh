#!/usr/bin/env bash
# Builds the Windows installer of the tool with NSIS on Linux: build-win/korvan-setup-<version>.exe
# (installs the Debian packages it needs first). The installer asks whether to install for the
# current user or for all users; silently: korvan-setup-<version>.exe /S /CurrentUser (or /AllUsers).
# The portable build-win/korvan.exe of scripts/build-windows.sh stays as it is.
#
# Usage: bash scripts/package-windows.sh [--check]
#   --check   also runs the installer silently under wine in a fresh wine prefix, once for the current
#             user and once for all users, starts the installed tool through its Start-menu launcher
#             over the simulated gateway, uninstalls it, and checks that nothing is left behind.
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
fail() {
  echo "package-windows.sh: $*" >&2
  exit 1
}

# ---- The check, on a virtual display (run by the part below through xvfb-run).
if [ "${1:-}" = "--on-display" ]; then
  setup=$2
  WINE=$(wine_loader)
  WINESERVER=$(wine_server)
  export WINEPREFIX=$build/installer-check/prefix WINEDEBUG=-all LANG=en_US.UTF-8
  # No Gecko or Mono prompts, and no menu entries for the Linux desktop from the Start menu.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset LC_ALL LC_MESSAGES
  rm -rf "$build/installer-check"
  mkdir -p "$build/installer-check"
  trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
  echo "=== A fresh wine prefix ==="
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1
  "$WINESERVER" -w

  user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x -e Public -e public | head -1)
  profile=$WINEPREFIX/drive_c/users/$user
  settings=$profile/AppData/Roaming/Korvan
  driver=$build/tests/win32/korvan_smoke_driver.exe
  snapshot() { # every file of the prefix outside wine's own logs and the registry files
    (cd "$WINEPREFIX" && find drive_c -path 'drive_c/windows' -prune -o -print | sort)
  }
  registry_has() { # hive, key
    timeout 120 "$WINE" reg query "$1\\$2" >/dev/null 2>&1
  }

  before=$(snapshot)
  for mode in CurrentUser AllUsers; do
    case $mode in
      CurrentUser) hive=HKCU; folder=$profile/AppData/Local/Programs/Korvan
                   menu=$profile/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs ;;
      AllUsers) hive=HKLM; folder=$WINEPREFIX/drive_c/Program\ Files/Korvan
                menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs ;;
    esac
    echo "=== Silent installation: /$mode ==="
    timeout 300 "$WINE" "$(windows_path "$setup")" /S "/$mode"
    "$WINESERVER" -w
    for file in korvan.exe korvan-launcher.exe uninstall.exe korvan-configuration.schema.json LICENSE.txt THIRD-PARTY.txt \
                $KORVAN_CLI_FILE; do
      [ -f "$folder/$file" ] || fail "/$mode did not install $folder/$file"
    done
    [ -f "$menu/Korvan.lnk" ] || fail "/$mode made no Start-menu shortcut in $menu"
    grep -qi 'korvan-launcher\.exe' <<<"$(strings -a -el "$menu/Korvan.lnk")" || fail "the shortcut does not start the launcher"
    registry_has "$hive" 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvan' ||
      fail "/$mode made no Add/Remove Programs entry in $hive"
    timeout 120 "$WINE" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvan" \
      /v DisplayVersion | tr -d '\r' | grep -q "$KORVAN_VERSION\$" || fail "the entry does not show version $KORVAN_VERSION"
    for value in URLInfoAbout HelpLink; do
      timeout 120 "$WINE" reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvan" /v $value |
        tr -d '\r' | grep -q 'REG_SZ *https\?://' || fail "the entry has no $value"
    done
    echo "installed into $folder, shortcut and Add/Remove Programs entry present"

    if [ -n "$KORVAN_CLI_FILE" ]; then
      echo "=== A new terminal finds korvan-cli on PATH ==="
      "$WINESERVER" -w
      found=$(cd "$WINEPREFIX/drive_c" && timeout 120 "$WINE" cmd /c "korvan-cli --version" 2>&1 | tr -d '\r')
      grep -q "^korvan-cli $KORVAN_VERSION " <<<"$found" || fail "/$mode: a new cmd does not run korvan-cli: $found"
      echo "$found"
    fi

    echo "=== A .gsm file opened as a double-click opens it ==="
    # Explorer runs the registered command line with the file for %1: the launcher, then the tool.
    command=$(timeout 120 "$WINE" reg query "$hive\\Software\\Classes\\Korvan.Configuration\\shell\\open\\command" /ve |
              tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    expected="\"$(windows_path "$folder" | sed 's|^Z:.*drive_c|C:|')\\korvan-launcher.exe\" \"%1\""
    [ "${command,,}" = "${expected,,}" ] || fail "/$mode registered '$command' to open .gsm files, expected '$expected'"
    timeout 120 "$WINE" reg query "$hive\\Software\\Classes\\.gsm" /ve | tr -d '\r' | grep -q 'Korvan.Configuration$' ||
      fail "/$mode did not register .gsm"
    KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$(windows_path "$folder/korvan-launcher.exe")" \
      "$(windows_path "$settings")" --launcher --argument "$(windows_path "$root/tests/fixtures/opened.gsm")" \
      --expect-title "Varnel EN" --expect-number 420603111222
    "$WINESERVER" -w

    echo "=== The installed tool, started by its launcher ==="
    # First in the user's language (English here), which makes the launcher create the setting
    # folder; then with a Russian setting there, which the tool must read.
    KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$(windows_path "$folder/korvan-launcher.exe")" \
      "$(windows_path "$settings")" --launcher --expect-title "Varnel EN"
    [ -d "$settings" ] || fail "the launcher did not create $settings"
    KORVAN_SIMULATOR=1 timeout 300 "$WINE" "$driver" "$(windows_path "$folder/korvan-launcher.exe")" \
      "$(windows_path "$settings")" --launcher --setting LANG_RUSSIAN --expect-title "Varnel RU"
    rm -f "$settings/korvan-output.txt"
    "$WINESERVER" -w

    echo "=== Silent uninstallation ==="
    timeout 300 "$WINE" "$(windows_path "$folder/uninstall.exe")" /S "/$mode"
    "$WINESERVER" -w  # the uninstaller finishes from a copy of itself in the temporary folder
    [ ! -e "$folder" ] || fail "the uninstaller left $folder: $(ls -A "$folder")"
    [ ! -e "$menu/Korvan.lnk" ] || fail "the uninstaller left the Start-menu shortcut"
    [ ! -e "$settings" ] || fail "the uninstaller left $settings: $(ls -A "$settings")"
    ! registry_has "$hive" 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvan' ||
      fail "the uninstaller left the Add/Remove Programs entry"
    ! registry_has "$hive" 'Software\Korvan' || fail "the uninstaller left $hive\\Software\\Korvan"
    if [ -n "$KORVAN_CLI_FILE" ]; then
      "$WINESERVER" -w
      found=$(cd "$WINEPREFIX/drive_c" && timeout 120 "$WINE" cmd /c "korvan-cli --version" 2>&1 | tr -d '\r' || true)
      ! grep -q "^korvan-cli " <<<"$found" || fail "/$mode: korvan-cli still runs after uninstalling"
      case $mode in
        CurrentUser) path_value=$(timeout 120 "$WINE" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' || true) ;;
        AllUsers) path_value=$(timeout 120 "$WINE" reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path | tr -d '\r') ;;
      esac
      ! grep -qi 'Korvan' <<<"$path_value" || fail "/$mode: the uninstaller left the folder on PATH: $path_value"
    fi
    ! registry_has "$hive" 'Software\Classes\Korvan.Configuration' || fail "the uninstaller left the .gsm file type"
    ! registry_has "$hive" 'Software\Classes\.gsm' || fail "the uninstaller left the .gsm extension"
    # Wine's temporary and cache files aside, and the per-user program folder that Windows keeps
    # for every program installed per user (FOLDERID_UserProgramFiles).
    left=$(comm -13 <(echo "$before") <(snapshot) |
           grep -v -i -e '/temp' -e '/AppData/Local/Microsoft' |
           grep -v -x "drive_c/users/$user/AppData/Local/Programs" || true)
    [ -z "$left" ] || fail "left behind after uninstalling: $left"
    echo "uninstalled: nothing left behind"
  done
  exit 0
fi

# ---- Build the installer.
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "package-windows.sh: unknown option '$1' (use --check)" >&2; exit 2 ;;
esac

bash scripts/deps.sh windows installer
bash scripts/build-windows.sh >/dev/null
# korvan-cli is part of every configured build (configuring fails without its libraries).
targets=(korvan korvan-launcher korvan-cli)
cli=""
[ "$check" -eq 1 ] && targets+=(korvan_smoke_driver)
cmake --build "$build" -j 2 --target "${targets[@]}"
[ -f "$build/korvan-cli.exe" ] && cli=$build/korvan-cli.exe

nsh_define() { sed -n "s/^!define $1 \"\(.*\)\"/\1/p" "$build/korvan_version.nsh"; }
version=$(nsh_define KORVAN_VERSION)
[ -n "$version" ] || fail "no version in $build/korvan_version.nsh"

# What ships is stripped; the symbols stay apart, beside the build, for debugging.
shipped=$build/shipped
rm -rf "$shipped"
mkdir -p "$shipped/symbols"
for exe in korvan.exe korvan-launcher.exe ${cli:+korvan-cli.exe}; do
  x86_64-w64-mingw32-objcopy --only-keep-debug "$build/$exe" "$shipped/symbols/$exe.debug"
  x86_64-w64-mingw32-strip --strip-all -o "$shipped/$exe" "$build/$exe"
done
[ -n "$cli" ] && cli=$shipped/korvan-cli.exe
# The licence page shows the licence, then the notices of the code the programs hold.
cat LICENSE - THIRD-PARTY > "$shipped/license-and-notices.txt" <<'EOF2'


==============================================================================
EOF2

setup=$build/korvan-setup-$version.exe
defines=(-DBUILD="$shipped" -DOUTFILE="$setup" -DLICENSE="$shipped/license-and-notices.txt" -DGPL="$root/LICENSE"
         -DNOTICES="$root/THIRD-PARTY" -DSCHEMA="$root/docs/korvan-configuration.schema.json")
[ -n "$cli" ] && defines+=(-DCLI="$cli")
makensis -V2 -INPUTCHARSET UTF8 -X"!addincludedir $build" -X"!addincludedir $root/resources/windows" \
  "${defines[@]}" resources/windows/korvan.nsi
echo "Built $setup"

# The portable copy, for users who may not install software: the programs, the licence, the
# notices and the JSON Schema, in one folder.
portable=$build/korvan-$version-portable
rm -rf "$portable" "$portable.zip"
mkdir -p "$portable"
cp "$shipped/korvan.exe" ${cli:+"$cli"} docs/korvan-configuration.schema.json "$portable/"
cp LICENSE "$portable/LICENSE.txt"
cp THIRD-PARTY "$portable/THIRD-PARTY.txt"
(cd "$build" && cmake -E tar cf "$portable.zip" --format=zip "$(basename "$portable")")
rm -rf "$portable"
echo "Built $portable.zip"

# The winget manifest (one file), beside the installer: both scopes, with the installer's switches.
sha=$(sha256sum "$setup" | cut -d' ' -f1)
manifest=$build/korvan-$version.winget.yaml
cat > "$manifest" <<EOF2
# Generated by scripts/package-windows.sh for korvan-setup-$version.exe.
PackageIdentifier: Korvan.Korvan
PackageVersion: $version
PackageLocale: en-US
Publisher: The Korvan developers
PackageName: Korvan
PackageUrl: $(nsh_define KORVAN_HOMEPAGE)
PublisherSupportUrl: $(nsh_define KORVAN_BUG_TRACKER)
License: GPL-3.0-or-later
ShortDescription: Configuration tool for the Korvan GSM gateway
Commands:
- korvan-cli
FileExtensions:
- gsm
Installers:
- Architecture: x64
  InstallerType: nullsoft
  Scope: user
  InstallerUrl: $(nsh_define KORVAN_INSTALLER_URL)
  InstallerSha256: ${sha^^}
  InstallerSwitches:
    Silent: /S /CurrentUser
    SilentWithProgress: /S /CurrentUser
    Custom: /CurrentUser
- Architecture: x64
  InstallerType: nullsoft
  Scope: machine
  InstallerUrl: $(nsh_define KORVAN_INSTALLER_URL)
  InstallerSha256: ${sha^^}
  InstallerSwitches:
    Silent: /S /AllUsers
    SilentWithProgress: /S /AllUsers
    Custom: /AllUsers
ManifestType: singleton
ManifestVersion: 1.6.0
EOF2
echo "Built $manifest"
[ "$check" -eq 1 ] || exit 0

echo "=== Stripped programs, the portable zip and the winget manifest ==="
for exe in "$shipped"/*.exe; do
  x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_' && fail "$(basename "$exe") is not stripped"
done
listing=$(unzip -Z1 "$portable.zip" | sort)
expected=$(printf '%s\n' korvan.exe ${cli:+korvan-cli.exe} LICENSE.txt THIRD-PARTY.txt korvan-configuration.schema.json |
           sed "s|^|$(basename "$portable")/|" | sort)
[ "$(grep -v '/$' <<<"$listing")" = "$expected" ] || fail "the portable zip holds: $listing"
unzip -p "$portable.zip" "$(basename "$portable")/THIRD-PARTY.txt" | cmp - THIRD-PARTY || fail "the zip's notices differ"
grep -qE "^ *InstallerSha256: ${sha^^}$" "$manifest" || fail "the winget manifest's SHA-256"
grep -qx "PackageVersion: $version" "$manifest" || fail "the winget manifest's version"
echo "stripped, zipped, manifest written"

export KORVAN_VERSION=$version KORVAN_CLI_FILE=${cli:+korvan-cli.exe}
timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$setup"
echo "Windows installer checks passed."
