#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each on a copy of its seed corpus.
#
#   ./fuzz.sh [SECONDS]   random fuzzing for SECONDS a target (default 60): for finding faults
#   ./fuzz.sh --ci        what CI runs: every corpus replayed, then FUZZ_RUNS inputs a target
#                         (default 100000) from FUZZ_SEED (default 1) on an empty work
#                         corpus, so the same commit always gives the same answer
#
# A finding stops the script; its input is left in build/fuzz/findings/. Every finding
# becomes a file of the target's seed corpus (fuzz/corpus/<target>/), and a regression test
# where it shows a fault. FUZZ_TARGETS="A B" picks targets; FUZZ_JOBS=N runs N targets at a
# time (default QERN_JOBS, the job count of every script: the number of cores).
set -euo pipefail
cd "$(dirname "$0")"

mode=random
seconds=60
case "${1:-}" in
  --ci) mode=ci ;;
  -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  '') ;;
  *[!0-9]*) echo "fuzz.sh: SECONDS must be a number, or --ci (see --help)" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac
runs=${FUZZ_RUNS:-100000}
seed=${FUZZ_SEED:-1}

./scripts/setup.sh
. scripts/common.sh
all=$(sed -n 's/^qern_add_fuzzer(\([A-Za-z0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
targets=${FUZZ_TARGETS:-$all}
# shellcheck disable=SC2086
build fuzz build/fuzz/build.log $targets

bin=build/fuzz/fuzz
work=build/fuzz/work
findings=build/fuzz/findings
mkdir -p "$work" "$findings"
norandom=(setarch "$(uname -m)" -R)
if [ $mode = ci ] && ! "${norandom[@]}" true 2>/dev/null; then
  echo "fuzz.sh: setarch -R is not allowed here; the run may differ from one machine to another" >&2
  norandom=(env)
fi

run() {
  local target=$1
  local corpus="$work/$target"
  local budget=(-max_total_time="$seconds") launch=()
  if [ $mode = ci ]; then
    # What earlier runs added to the work copy would change the mutations. Comparisons are
    # not traced and addresses are not randomised: the values compared and the branches
    # taken would otherwise depend on where the heap lies, and so would the corpus.
    rm -rf "$corpus"
    budget=(-seed="$seed" -runs="$runs" -use_cmp=0)
    launch=("${norandom[@]}")
  fi
  mkdir -p "$corpus"
  # New inputs go to the work copy; the committed corpus changes only by hand. The corpus
  # is read first, so every seed is replayed before mutation starts.
  if "${launch[@]}" "$bin/$target" "$corpus" fuzz/corpus/"$target" "${budget[@]}" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" >"$work/$target.log" 2>&1; then
    echo "$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log") executions, no finding"
  else
    echo "$target: FINDING, see $work/$target.log and $findings/" >&2
    tail -n 30 "$work/$target.log" >&2
    return 1
  fi
}

parallel=${FUZZ_JOBS:-$jobs}
status=0
pids=()
for target in $targets; do
  run "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
