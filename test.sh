#!/usr/bin/env bash
# Sets up, builds and runs every test: the dev preset (warnings as errors) and the asan
# preset (AddressSanitizer and UndefinedBehaviorSanitizer). Give preset names to run
# only those.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan)
jobs=$(nproc 2>/dev/null || echo 2)

for preset in "${presets[@]}"; do
  echo "== $preset"
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "== $preset passed in $((SECONDS - start)) s"
done
