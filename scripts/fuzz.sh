#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) and runs each one for a fixed number of
# inputs from its seed corpus, with a fixed random seed so that a run can be repeated exactly.
# Usage: scripts/fuzz.sh [runs per fuzzer [fuzzer...]]
#   Without a count (the test command's brief run) every fuzzer takes 20000 inputs, except one whose
#   inputs are slow (see `brief` below), which takes fewer. With a count every named fuzzer (all of
#   them when none is named) takes that many inputs, for a longer search, e.g.
#   `bash scripts/fuzz.sh 1000000`.
#   KORVAN_FUZZ_BUILD names the build folder (default build/fuzz), so that a long run can go on in a
#   folder of its own while the fuzzers are rebuilt elsewhere. KORVAN_FUZZ_JOBS=n runs n fuzzers at
#   once. KORVAN_FUZZ_RESUME=1 lets a long run go on over several sittings, and with it
#   KORVAN_FUZZ_PROCESSES=k runs each sitting as k processes side by side (see scripts/fuzz-run.sh).
# A finding stops the script; libFuzzer leaves the input that broke a property as crash-* or leak-*
# in <build folder>/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

# The brief run's inputs for the fuzzers whose single input takes milliseconds rather than
# microseconds: each fuzz_pages input shows and stores every record of all ten pages twice on the
# fake host, and each fuzz_json_import input that is no JSON object exports a whole image and
# imports it back.
declare -A brief=([fuzz_pages]=1000 [fuzz_json_import]=10000)

# libFuzzer options of single fuzzers. fuzz_ops_answers starts and joins the link's two threads for
# every input, fuzz_gateway_requests the simulated gateway's scheduler thread, and ASan keeps about
# 185 bytes of bookkeeping for every thread it has seen, so in a ten-million run they pass
# libFuzzer's default limit of 2 GB on the whole process (after some five and ten million inputs)
# without any leak of the tool's own. Their limit is raised; one input still may not allocate more
# than 2 GB.
declare -A options=(
  [fuzz_ops_answers]="-rss_limit_mb=6144 -malloc_limit_mb=2048"
  [fuzz_gateway_requests]="-rss_limit_mb=6144 -malloc_limit_mb=2048"
)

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
done

# shellcheck source=scripts/fuzz-run.sh
source scripts/fuzz-run.sh

# KORVAN_FUZZ_JOBS=n runs up to n fuzzers at once (one core each), for a long run on a machine with
# cores to spare; by default they run one after the other.
max_jobs=${KORVAN_FUZZ_JOBS:-1}
running=0
failed=0
for name in "${names[@]}"; do
  if [ "$max_jobs" -le 1 ]; then
    status=0
    run_fuzzer "$name" || status=$?
    if [ "$status" -eq 3 ]; then
      exit 130  # stopped by the user: the next fuzzers do not start
    fi
    [ "$status" -eq 0 ] || exit 1
    continue
  fi
  run_fuzzer "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$max_jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "Fuzzers passed."
