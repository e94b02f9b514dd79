# One fuzzer's run for scripts/fuzz.sh: the brief run from the committed seeds, or one sitting of a
# long run in sittings. Sourced, not run; it reads the caller's settings:
#   build    the build folder (the fuzzer is $build/fuzz/<name>, its seeds fuzz/corpus/<name>)
#   runs     the inputs asked for (empty: the brief run's count, from `brief` or 20000)
#   brief    an associative array of brief counts by fuzzer
#   options  an associative array of extra libFuzzer options by fuzzer
#   KORVAN_FUZZ_RESUME=1 for a run in sittings, KORVAN_FUZZ_PROCESSES=k for k processes per sitting
# run_fuzzer returns 0 when the fuzzer ran its inputs clean (or the sittings already add up to the
# count), 1 on a finding, 2 on a bad KORVAN_FUZZ_PROCESSES, 3 when it was stopped with Ctrl+C.

# The inputs a fuzzer's log says it ran: its final count, or when it was stopped before it could
# give one (killed), the last count it printed, which is never more than it ran.
executed_in() { # log
  local n
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
  [ -n "$n" ] || n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$1" | tail -n 1)
  echo "${n:-0}"
}

# Runs one fuzzer process into its log, in place of the (sub)shell that calls it, so that the caller's
# $! is the fuzzer's own process; prints nothing, and its status is the fuzzer's.
fuzz_once() { # name, inputs, seed, log
  local name=$1 count=$2 seed=$3 log=$4
  # shellcheck disable=SC2086  # the options are words
  exec env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" -runs="$count" -seed="$seed" -max_len=12288 -print_final_stats=1 ${options[$name]:-} \
    -artifact_prefix="$build"/findings/"$name"- "$build/corpus/$name" >>"$log" 2>&1
}

# What a finished run of a fuzzer's processes (their logs and statuses) comes to: 1 and the
# sanitizer's report when one found a problem, 3 when one was stopped with Ctrl+C (libFuzzer's
# status 72), and otherwise 0 with each process's figures.
report_runs() { # name, then log and status pairs
  local name=$1; shift
  local -a logs=() statuses=()
  while [ $# -gt 0 ]; do logs+=("$1"); statuses+=("$2"); shift 2; done
  local i stopped=0 ran=0
  for i in "${!logs[@]}"; do
    if [ "${statuses[$i]}" -ne 0 ] && [ "${statuses[$i]}" -ne 72 ]; then
      tail -n 60 "${logs[$i]}" >&2
      echo "fuzz $name found a problem; the input is in $build/findings (log: ${logs[$i]})" >&2
      return 1
    fi
    [ "${statuses[$i]}" -eq 72 ] && stopped=1
    ran=$((ran + $(executed_in "${logs[$i]}")))
  done
  if [ "$stopped" -eq 1 ]; then
    echo "$name: stopped after $ran inputs (log: ${logs[*]})" >&2
    return 3
  fi
  for i in "${!logs[@]}"; do
    echo "$name: $(grep -E "^(Done|stat::peak_rss_mb)" "${logs[$i]}" | tr -s ' ' | paste -sd ' ')"
  done
}

run_fuzzer() { # name
  local name=$1
  local count=${runs:-${brief[$name]:-20000}}
  local corpus=$build/corpus/$name
  if [ "${KORVAN_FUZZ_RESUME:-0}" != 1 ]; then
    # Each run starts from the committed seeds only, so its outcome does not depend on earlier runs.
    local log=$build/$name.log status=0
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "fuzz/corpus/$name/"* "$corpus"/
    echo "=== fuzz $name ($count inputs) ==="
    : >"$log"
    (fuzz_once "$name" "$count" 1 "$log") || status=$?
    report_runs "$name" "$log" "$status"
    return
  fi
  # A long run in sittings: each sitting goes on from the corpus the earlier ones grew, with a
  # random seed of its own (its number), and keeps its log as <name>.sitting-<n>.log; the count is
  # reached when the sittings' inputs add up to it. Stopping a sitting (Ctrl+C, or the machine going
  # down) loses nothing but the inputs since its last printed count. KORVAN_FUZZ_PROCESSES=k runs a
  # sitting as k processes side by side on the one corpus (libFuzzer takes in what the others add),
  # each a sitting of its own with its share of the inputs left.
  local processes=${KORVAN_FUZZ_PROCESSES:-1}
  if ! [[ $processes =~ ^[1-9][0-9]*$ ]]; then
    echo "KORVAN_FUZZ_PROCESSES must be a number of processes, 1 or more (not \"$processes\")" >&2
    return 2
  fi
  local sittings=0 before=0 old
  if [ -d "$corpus" ]; then
    for old in "$build/$name".sitting-*.log; do
      [ -e "$old" ] || continue
      sittings=$((sittings + 1))
      before=$((before + $(executed_in "$old")))
    done
  fi
  if [ "$sittings" -eq 0 ]; then
    rm -rf "$corpus" "$build/$name".sitting-*.log
    mkdir -p "$corpus" && cp "fuzz/corpus/$name/"* "$corpus"/
  fi
  if [ "$before" -ge "$count" ]; then
    echo "$name: $before inputs in $sittings sittings, at least the $count asked for"
    return 0
  fi
  local left=$((count - before))
  [ "$processes" -le "$left" ] || processes=$left
  local commit k n share
  commit=$(git rev-parse --short HEAD 2>/dev/null || echo '(no git)')
  local -a pids=() logs=() results=()
  for ((k = 0; k < processes; k++)); do
    n=$((sittings + 1 + k))
    share=$((left / processes + (k < left % processes ? 1 : 0)))
    logs+=("$build/$name.sitting-$n.log")
    echo "=== fuzz $name, sitting $n ($before inputs so far, $left to go, $share in this sitting) ==="
    echo "sitting $n of $name at $commit, $(date -u)" >"${logs[$k]}"
    fuzz_once "$name" "$share" "$n" "${logs[$k]}" &
    pids+=($!)
  done
  # Ctrl+C reaches the fuzzers too, which end with their final figures; the script waits for them
  # rather than ending first, so that it can say how far they came. When one finds a problem the
  # others are stopped (libFuzzer ends on SIGTERM as on Ctrl+C), so the finding is told at once.
  trap ':' INT
  local -A log_of=()
  for k in "${!pids[@]}"; do log_of[${pids[$k]}]=${logs[$k]}; done
  local status id
  while [ ${#log_of[@]} -gt 0 ]; do
    status=0 id=
    wait -n -p id "${!log_of[@]}" || status=$?
    [ -n "${id:-}" ] || continue  # the script's own wait cut short by Ctrl+C
    results+=("${log_of[$id]}" "$status")  # in the order they ended: a finding before those it stopped
    unset "log_of[$id]"
    if [ "$status" -ne 0 ] && [ "$status" -ne 72 ] && [ ${#log_of[@]} -gt 0 ]; then
      kill -TERM "${!log_of[@]}" 2>/dev/null || true
    fi
  done
  trap - INT
  report_runs "$name" "${results[@]}"
}
