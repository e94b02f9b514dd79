#!/usr/bin/env bash
# Renders the service windows (SIM card stages 1 and 2, diagnostics, About, RF detector search) to
# docs/screenshots/ on Qt's offscreen platform, over the simulated gateway. The Windows pictures of
# the same windows come from scripts/test-windows.sh (build-win/screenshots).
#
# Usage: bash scripts/service-screenshots.sh [language code ...]   (default: en cs)
set -euo pipefail
cd "$(dirname "$0")/.."

languages=("$@")
[ ${#languages[@]} -gt 0 ] || languages=(en cs)

bash scripts/deps.sh core qt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target korvan_service_screenshots

# A 1280x1024 screen: on the offscreen platform's own (800x800) the main window would not fit and
# would scroll.
QT_QPA_PLATFORM="offscreen:configfile=$PWD/scripts/offscreen-screen.json" build/release/src/platform/qt/korvan_service_screenshots docs/screenshots "${languages[@]}"
