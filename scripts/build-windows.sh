#!/usr/bin/env bash
# Cross-builds the Windows front end with mingw-w64 into one static executable, build-win/korvan.exe,
# and the command line, build-win/korvan-cli.exe.
# Installs the Debian packages it needs first. With --tests it also builds the Windows tests and the
# smoke-run driver (scripts/test-windows.sh runs them under wine).
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(korvan korvan-cli)
[ "${1:-}" = "--tests" ] && targets+=(korvan_win32_tests korvan_smoke_driver korvan_service_probe)

bash scripts/deps.sh windows
cmake -S . -B build-win -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DKORVAN_QT=OFF -DKORVAN_BENCH=OFF -DKORVAN_TESTS=OFF -DKORVAN_WIN32_TESTS=ON >/dev/null
cmake --build build-win -j 2 --target "${targets[@]}"
echo "Built $(pwd)/build-win/korvan.exe and $(pwd)/build-win/korvan-cli.exe"
