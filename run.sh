#!/usr/bin/env bash
# Sets up, builds, and drives the built plugin through the substitute host: its
# processing info, then a send of the sample payloads (or of the files given, relative to
# where you stand). Builds qern-xml too, for the README's next example.
set -euo pipefail
root=$(dirname "$0")

(
  cd "$root"
  ./scripts/setup.sh
  . scripts/common.sh
  build release build/release/run-build.log qern-host qern-xml checkKovaroDatenbereitstellung
)

host=$root/build/release/bin/qern-host
"$host" info
echo

payloads=("$@")
if [ ${#payloads[@]} -eq 0 ]; then
  payloads=("$root"/examples/*.xml)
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
