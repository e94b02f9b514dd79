#!/usr/bin/env bash
# Renders the main window with pages 0 and 1, in English and Russian, to docs/screenshots/ on Qt's
# offscreen platform (no display needed). The tool runs as it starts for the user, over the
# simulated gateway.
#
# Usage: bash scripts/screenshots.sh [language code ...]   (default: en ru; codes en cs sk pl ro ru hu es)
set -euo pipefail
cd "$(dirname "$0")/.."

languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en ru)

bash scripts/deps.sh core qt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target korvan_screenshots

# A 1280x1024 screen: on the offscreen platform's own (800x800) the main window would not fit and
# would scroll.
QT_QPA_PLATFORM="offscreen:configfile=$PWD/scripts/offscreen-screen.json" build/release/src/platform/qt/korvan_screenshots docs/screenshots "${languages[@]}"
