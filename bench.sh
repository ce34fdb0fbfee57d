#!/usr/bin/env bash
# Sets up, builds the benchmark programs of the release preset, runs them, and ends with
# one line per figure, NAME: RATIO: ours divided by the peer measured in the same run,
# lower is better. The whole run takes about two minutes; the results stay in
# build/release/bench/results as Google Benchmark's JSON.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh
. scripts/common.sh

programs=(PayloadBench RecordsBench WriterBench)
results=build/release/bench/results
build release "$results/build.log" "${programs[@]}"

# Repetitions of different benchmarks run in random order, so that a busy spell on the
# machine falls on ours and on its baseline alike.
outputs=()
for program in "${programs[@]}"; do
  echo "== $program"
  "build/release/bench/$program" --benchmark_out="$results/$program.json" \
    --benchmark_out_format=json --benchmark_enable_random_interleaving=true
  outputs+=("$results/$program.json")
done

python3 bench/ratios.py "${outputs[@]}"
