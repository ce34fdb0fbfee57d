#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) on a copy of its
# seed corpus. A finding stops the script; its input is left in build/fuzz/findings/.
# FUZZ_TARGETS="A B" picks targets; FUZZ_JOBS=N runs N targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")"

seconds=${1:-60}
./scripts/setup.sh
cmake --preset fuzz >/dev/null
all=$(sed -n 's/^qern_add_fuzzer(\([A-Za-z0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
targets=${FUZZ_TARGETS:-$all}
# shellcheck disable=SC2086
cmake --build --preset fuzz -j 2 --target $targets >/dev/null

bin=build/fuzz/fuzz
work=build/fuzz/work
findings=build/fuzz/findings
mkdir -p "$work" "$findings"

run() {
  local target=$1
  local corpus="$work/$target"
  mkdir -p "$corpus"
  # New inputs go to the work copy; the committed corpus changes only by hand.
  if "$bin/$target" "$corpus" fuzz/corpus/"$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" >"$work/$target.log" 2>&1; then
    echo "$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log") executions, no finding"
  else
    echo "$target: FINDING, see $work/$target.log and $findings/" >&2
    return 1
  fi
}

jobs=${FUZZ_JOBS:-1}
status=0
pids=()
for target in $targets; do
  run "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
