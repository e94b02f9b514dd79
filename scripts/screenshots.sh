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

QT_QPA_PLATFORM=offscreen build/release/src/platform/qt/korvan_screenshots docs/screenshots "${languages[@]}"
