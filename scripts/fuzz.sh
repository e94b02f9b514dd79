#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each one for a fixed number of
# inputs from its seed corpus, with a fixed random seed so that a run can be repeated exactly.
# Usage: scripts/fuzz.sh [runs per fuzzer]   (default 20000; raise it for a longer search)
# A finding stops the script; libFuzzer leaves the input that broke a property as crash-* or leak-*
# in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20000}
bash scripts/deps.sh core fuzz

CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_FUZZ=ON \
  -DKORVAN_TESTS=OFF -DKORVAN_BENCH=OFF -DKORVAN_QT=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"

mkdir -p build/fuzz/findings
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  # Each run starts from the committed seeds only, so its outcome does not depend on earlier runs.
  corpus=build/fuzz/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus" && cp "$seeds"* "$corpus"/
  echo "=== fuzz $name ($runs inputs) ==="
  log=build/fuzz/$name.log
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build/fuzz/fuzz/$name" -runs="$runs" -seed=1 -max_len=12288 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/findings/"$name"- "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz $name found a problem; the input is in build/fuzz/findings" >&2
    exit 1
  fi
  grep -E "^(Done|stat::peak_rss_mb)" "$log" || true
done
echo "Fuzzers passed."
