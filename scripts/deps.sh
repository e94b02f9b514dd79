#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/deps.sh [core] [qt] [fuzz] [windows] [icon] [package] [installer]
#        (no argument: core and qt)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(core qt)

want=()
for g in "${groups[@]}"; do
  case "$g" in
    core) want+=(build-essential cmake ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev libhidapi-dev libcli11-dev nlohmann-json3-dev umockdev libumockdev-dev python3-jsonschema zsh fish) ;;  # CLI11: korvan-cli; nlohmann-json: the JSON form (src/formats); python3-jsonschema: exports checked against the JSON Schema; ccache: see CMakeLists.txt; umockdev: the emulated gateway on USB (tests/hidraw); zsh, fish: the shell completions run in each shell
    qt) want+=(qt6-base-dev qt6-translations-l10n shared-mime-info fonts-dejavu-core xvfb xauth imagemagick at-spi2-core python3-pyatspi dbus) ;;  # translations: Qt's own dialog texts; at-spi2-core, python3-pyatspi, dbus: the window read as a screen reader reads it
    icon) want+=(imagemagick libmagickcore-6.q16-6-extra) ;;  # SVG reading, to render the icon PNGs
    fuzz) want+=(clang-14 libclang-rt-14-dev) ;;
    package) want+=(dpkg-dev debhelper fakeroot file lintian appstream desktop-file-utils xdg-utils libglib2.0-bin) ;;  # the Debian packages (debhelper: the source package's build) and their checks (xdg-mime, gio: opening a .gsm file as the desktop does)
    installer) want+=(nsis unzip) ;;  # the Windows installer (makensis); unzip: the check of the portable zip
    windows) want+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 fonts-wine locales xvfb xauth imagemagick googletest libcli11-dev nlohmann-json3-dev) ;;
    *) echo "deps.sh: unknown group '$g' (use core, qt, fuzz, windows, icon, package, installer)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
