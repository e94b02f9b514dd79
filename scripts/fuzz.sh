#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each one for a fixed number of
# inputs from its seed corpus, with a fixed random seed so that a run can be repeated exactly.
# Usage: scripts/fuzz.sh [runs per fuzzer [fuzzer...]]
#   Without a count (the test command's brief run) every fuzzer takes 20000 inputs, except those whose
#   inputs are slow (see `brief` below), which take fewer. With a count every named fuzzer (all of
#   them when none is named) takes that many inputs, for a longer search, e.g.
#   `bash scripts/fuzz.sh 1000000`.
#   KORVAN_FUZZ_BUILD names the build folder (default build/fuzz), so that a long run can go on in a
#   folder of its own while the fuzzers are rebuilt elsewhere.
# A finding stops the script; libFuzzer leaves the input that broke a property as crash-* or leak-*
# in <build folder>/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

# The brief run's inputs for fuzzers whose single input takes milliseconds rather than microseconds:
# each fuzz_pages input shows and stores every record of all ten pages twice on the fake host, and
# each fuzz_image input runs every cross-section operation over a whole image.
declare -A brief=([fuzz_image]=10000 [fuzz_pages]=1000)

runs=${1:-}
shift || true
build=${KORVAN_FUZZ_BUILD:-build/fuzz}
bash scripts/deps.sh core fuzz

CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_FUZZ=ON \
  -DKORVAN_TESTS=OFF -DKORVAN_BENCH=OFF -DKORVAN_QT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do
    names+=("$(basename "$seeds")")
  done
fi

mkdir -p "$build"/findings
for name in "${names[@]}"; do
  if [ ! -d "fuzz/corpus/$name" ] || [ ! -x "$build/fuzz/$name" ]; then
    echo "no fuzzer $name (a fuzzer needs fuzz/$name.cpp and seeds in fuzz/corpus/$name)" >&2
    exit 2
  fi
  count=${runs:-${brief[$name]:-20000}}
  # Each run starts from the committed seeds only, so its outcome does not depend on earlier runs.
  corpus=$build/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus" && cp "fuzz/corpus/$name/"* "$corpus"/
  echo "=== fuzz $name ($count inputs) ==="
  log=$build/$name.log
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/$name" -runs="$count" -seed=1 -max_len=12288 -print_final_stats=1 \
      -artifact_prefix="$build"/findings/"$name"- "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz $name found a problem; the input is in $build/findings" >&2
    exit 1
  fi
  grep -E "^(Done|stat::peak_rss_mb)" "$log" || true
done
echo "Fuzzers passed."
