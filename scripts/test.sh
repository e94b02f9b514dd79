#!/usr/bin/env bash
# Builds and runs every test: the normal build and its Debian package, an ASan+UBSan build, the
# thread-sanitizer build of the threaded code, a short run of every fuzzer, and the Windows build
# and its installer under wine. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh core qt
jobs=$(nproc)

run_config() { # name, extra cmake args...
  local name=$1; shift
  echo "=== build ($name) ==="
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
}

# The packaging scripts run in a clean copy of the sources: what a fresh clone holds (with this
# tree's uncommitted changes), never built before, so that they must build all they package.
clean=$(mktemp -d)
trap 'rm -rf "$clean"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$clean"
else
  tar --exclude=./build --exclude=./build-win -cf - . | tar -xf - -C "$clean"
fi

run_config release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
(cd build/release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
# The Debian package: lintian, AppStream, desktop entry, and a start of the unpacked tool.
bash "$clean/scripts/package-linux.sh" --check

run_config asan -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=address -DKORVAN_BENCH=OFF
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

run_config tsan -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=thread -DKORVAN_BENCH=OFF -DKORVAN_QT=OFF
cmake --build build/tsan -j "$jobs" --target tsan_tests
if [ -n "$(cd build/tsan && ctest -N -L tsan | grep -E '^ *Test *#')" ]; then
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" -L tsan)
fi

bash scripts/fuzz.sh

if [ -x scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi
# The Windows installer, installed, started and uninstalled under wine.
bash "$clean/scripts/package-windows.sh" --check
echo "All test runs passed."
