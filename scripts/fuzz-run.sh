# One fuzzer's run for scripts/fuzz.sh: the brief run from the committed seeds, or one sitting of a
# long run in sittings. Sourced, not run; it reads the caller's settings:
#   build    the build folder (the fuzzer is $build/fuzz/<name>, its seeds fuzz/corpus/<name>)
#   runs     the inputs asked for (empty: the brief run's count, from `brief` or 20000)
#   brief    an associative array of brief counts by fuzzer
#   options  an associative array of extra libFuzzer options by fuzzer
#   KORVAN_FUZZ_RESUME=1 for a run in sittings
# run_fuzzer returns 0 when the fuzzer ran its inputs clean (or the sittings already add up to the
# count), 1 on a finding, 3 when it was stopped with Ctrl+C.

# The inputs a fuzzer's log says it ran: its final count, or when it was stopped before it could
# give one (killed), the last count it printed, which is never more than it ran.
executed_in() { # log
  local n
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
  [ -n "$n" ] || n=$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$1" | tail -n 1)
  echo "${n:-0}"
}

run_fuzzer() { # name
  local name=$1
  local count=${runs:-${brief[$name]:-20000}}
  local corpus=$build/corpus/$name
  local log=$build/$name.log
  local seed=1
  if [ "${KORVAN_FUZZ_RESUME:-0}" = 1 ]; then
    # A long run in sittings: each sitting goes on from the corpus the earlier ones grew, with a
    # random seed of its own, and keeps its log as <name>.sitting-<n>.log; the count is reached when
    # the sittings' inputs add up to it. Stopping a sitting (Ctrl+C, or the machine going down)
    # loses nothing but the inputs since its last printed count.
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
    count=$((count - before))
    seed=$((sittings + 1))
    log=$build/$name.sitting-$seed.log
    echo "=== fuzz $name, sitting $seed ($before inputs so far, $count to go) ==="
    echo "sitting $seed of $name at $(git rev-parse --short HEAD 2>/dev/null || echo '(no git)'), $(date -u)" >"$log"
  else
    # Each run starts from the committed seeds only, so its outcome does not depend on earlier runs.
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "fuzz/corpus/$name/"* "$corpus"/
    echo "=== fuzz $name ($count inputs) ==="
    : >"$log"
  fi
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" -runs="$count" -seed="$seed" -max_len=12288 -print_final_stats=1 ${options[$name]:-} \
    -artifact_prefix="$build"/findings/"$name"- "$corpus" >>"$log" 2>&1 || status=$?
  if [ "$status" -eq 72 ]; then
    # libFuzzer's status after SIGINT: the run was stopped, not failed.
    echo "$name: stopped after $(executed_in "$log") inputs (log: $log)" >&2
    return 3
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz $name found a problem; the input is in $build/findings" >&2
    return 1
  fi
  echo "$name: $(grep -E "^(Done|stat::peak_rss_mb)" "$log" | tr -s ' ' | paste -sd ' ')"
}
