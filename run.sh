#!/usr/bin/env bash
# Sets up, builds, and drives the built plugin through the substitute host: its
# processing info, then a send of the sample payloads (or of the files given).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" \
  --target qern-host checkKovaroDatenbereitstellung >/dev/null

host=build/release/bin/qern-host
"$host" info
echo

payloads=("$@")
if [ ${#payloads[@]} -eq 0 ]; then
  payloads=(examples/*.xml)
fi
# The sample set holds faulty payloads on purpose, so a status other than 0 is expected
# there; usage and load failures still stop the script.
status=0
for payload in "${payloads[@]}"; do
  "$host" send "$payload" || status=$?
  echo
  [ "$status" -le 1 ] || exit "$status"
done
[ $# -eq 0 ] || exit "$status"
