#!/usr/bin/env bash
# The bookkeeping of scripts/fuzz.sh's long run in sittings, with a stand-in fuzzer that prints what
# libFuzzer prints: which sitting and seed comes next, how many inputs are left, that a sitting
# stopped with Ctrl+C or killed outright counts the inputs its log shows, that a finished run starts
# nothing, that processes side by side share what is left and a finding in one stops the others, and
# that the brief run always starts again from the committed seeds.
# Usage: fuzz_sittings_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
check() { # description, command...
  local what=$1; shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
contains() { grep -q -- "$2" "$1"; }
calls() { if [ -e build/calls ]; then wc -l <build/calls; else echo 0; fi; }

mkdir -p fuzz/corpus/fake build/fuzz
echo seed >fuzz/corpus/fake/seed-1
# The stand-in: runs FAKE_RAN inputs (default: all of -runs), leaves one new input in the corpus,
# and ends with status FAKE_STATUS (0 done, 72 stopped by SIGINT, 1 a finding). With FAKE_FAIL_SEED
# the process of that seed finds a problem at once and the others run until they are stopped, which
# they answer as libFuzzer does.
cat >build/fuzz/fake <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>build/calls
for arg in "$@"; do
  case $arg in -runs=*) asked=${arg#-runs=} ;; -seed=*) seed=${arg#-seed=} ;; -*) ;; *) corpus=$arg ;; esac
done
if [ -n "${FAKE_FAIL_SEED:-}" ]; then
  if [ "$seed" = "$FAKE_FAIL_SEED" ]; then
    # The finding comes once the other process is ready to be stopped.
    for _ in $(seq 300); do ls build/ready-* >/dev/null 2>&1 && break; sleep 0.1; done
    echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
    exit 1
  fi
  trap 'kill $!; echo "==2== libFuzzer: run interrupted; exiting"; echo "stat::number_of_executed_units: 5"; exit 72' TERM
  sleep 60 &
  touch "build/ready-$seed"
  wait $!
  exit 0
fi
ran=${FAKE_RAN:-$asked}
echo "grown" >"$corpus/grown-$ran"
printf '#%s\tpulse  cov: 1 ft: 1 corp: 1/1b exec/s: 1\n' "$((ran / 2))" "$ran"
[ "${FAKE_STATUS:-0}" = 1 ] && { echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"; exit 1; }
echo "Done $ran runs in 1 second(s)"
echo "stat::number_of_executed_units: $ran"
echo "stat::peak_rss_mb:              9"
exit "${FAKE_STATUS:-0}"
FAKE
chmod +x build/fuzz/fake

build=build
runs=1000
declare -A brief=([fake]=7)
declare -A options=([fake]="-rss_limit_mb=77")
# shellcheck source=scripts/fuzz-run.sh
source "$source_dir/scripts/fuzz-run.sh"
export KORVAN_FUZZ_RESUME=1

# Sitting 1, stopped with Ctrl+C after 400 inputs.
status=0
FAKE_RAN=400 FAKE_STATUS=72 run_fuzzer fake >out 2>&1 || status=$?
check "a stopped sitting returns 3" [ "$status" -eq 3 ]
check "a stopped sitting says how many inputs ran" contains out "fake: stopped after 400 inputs"
check "sitting 1 runs the whole count with seed 1 and the fuzzer's options" \
  contains build/calls "^-runs=1000 -seed=1 -max_len=12288 -print_final_stats=1 -rss_limit_mb=77 "
check "sitting 1's log begins with its number" contains build/fake.sitting-1.log "^sitting 1 of fake at "
check "sitting 1 starts from the seeds" [ -e build/corpus/fake/seed-1 ]

# Sitting 2, killed outright: no final figures, only the counts it printed on the way.
printf 'sitting 2 of fake at 0000000, then\n#100\tpulse\n#250\tNEW cov: 2\n' >build/fake.sitting-2.log

# Sitting 3 goes on from the grown corpus with what is left.
status=0
run_fuzzer fake >out 2>&1 || status=$?
check "a finished sitting returns 0" [ "$status" -eq 0 ]
check "sitting 3 says what ran before" contains out "sitting 3 (650 inputs so far, 350 to go, 350 in this sitting)"
check "sitting 3 runs the rest with seed 3" contains build/calls "^-runs=350 -seed=3 "
check "sitting 3 keeps the corpus the earlier sittings grew" [ -e build/corpus/fake/grown-400 ]
check "sitting 3 has a log of its own" contains build/fake.sitting-3.log "^stat::number_of_executed_units: 350"

# The count is reached: nothing more runs.
before=$(calls)
status=0
run_fuzzer fake >out 2>&1 || status=$?
check "a complete run returns 0" [ "$status" -eq 0 ]
check "a complete run says so" contains out "fake: 1000 inputs in 3 sittings, at least the 1000 asked for"
check "a complete run starts no fuzzer" [ "$(calls)" -eq "$before" ]

# Two processes side by side share what is left, each a sitting with a seed of its own.
runs=1501
status=0
KORVAN_FUZZ_PROCESSES=2 run_fuzzer fake >out 2>&1 || status=$?
check "two finished processes return 0" [ "$status" -eq 0 ]
check "the first process is sitting 4 with seed 4 and half the rest" contains build/calls "^-runs=251 -seed=4 "
check "the second process is sitting 5 with seed 5 and the other half" contains build/calls "^-runs=250 -seed=5 "
check "both processes report their figures" \
  [ "$(grep -c -e "fake: Done 251 runs" -e "fake: Done 250 runs" out)" -eq 2 ]
check "both processes keep a log" contains build/fake.sitting-5.log "^stat::number_of_executed_units: 250"

# Ctrl+C stops both; the script adds up what they ran, and the next sittings count it.
runs=1601
status=0
FAKE_RAN=30 FAKE_STATUS=72 KORVAN_FUZZ_PROCESSES=2 run_fuzzer fake >out 2>&1 || status=$?
check "two stopped processes return 3" [ "$status" -eq 3 ]
check "two stopped processes say how many inputs they ran together" contains out "fake: stopped after 60 inputs"
status=0
runs=1561
run_fuzzer fake >out 2>&1 || status=$?
check "the sittings side by side count as sittings" contains out "fake: 1561 inputs in 7 sittings"

# A number of processes that is none is refused before anything runs.
before=$(calls)
for bad in 0 two -1; do
  status=0
  KORVAN_FUZZ_PROCESSES=$bad run_fuzzer fake >out 2>&1 || status=$?
  check "KORVAN_FUZZ_PROCESSES=$bad is refused" [ "$status" -eq 2 ]
  check "KORVAN_FUZZ_PROCESSES=$bad is named in the message" contains out "not \"$bad\""
done
check "a refused number of processes starts no fuzzer" [ "$(calls)" -eq "$before" ]

# A finding in one of two processes stops the other at once and is told with its report.
runs=2000
status=0
FAKE_FAIL_SEED=8 KORVAN_FUZZ_PROCESSES=2 run_fuzzer fake >out 2>&1 || status=$?
check "a finding returns 1" [ "$status" -eq 1 ]
check "a finding is reported with its log" contains out "fuzz fake found a problem"
check "a finding shows the sanitizer's report" contains out "AddressSanitizer"
check "a finding stops the process beside it" contains build/fake.sitting-9.log "run interrupted"

# The brief run: the committed seeds only, seed 1, the fuzzer's brief count.
unset KORVAN_FUZZ_RESUME
runs=
status=0
run_fuzzer fake >out 2>&1 || status=$?
check "the brief run returns 0" [ "$status" -eq 0 ]
check "the brief run takes the brief count with seed 1" contains build/calls "^-runs=7 -seed=1 "
check "the brief run forgets the grown corpus" [ ! -e build/corpus/fake/grown-400 ]
check "the brief run reports the fuzzer's figures" contains out "fake: Done 7 runs"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all checks passed"
