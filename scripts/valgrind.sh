#!/usr/bin/env bash
# Runs qern-host under valgrind on the sample payloads (or on the files given): no memory
# error and no definite leak may show. The samples include faulty payloads on purpose, so
# the tool's own exit status 1 is expected; valgrind's verdict is read from its summary.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
. scripts/common.sh
build dev build/dev/valgrind-build.log qern-host checkKovaroDatenbereitstellung

payloads=("$@")
[ ${#payloads[@]} -gt 0 ] || payloads=(examples/*.xml)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
check() {
  local what=$1
  shift
  local tool=0
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --log-file="$log" build/dev/bin/qern-host "$@" >/dev/null 2>&1 || tool=$?
  if grep -q "ERROR SUMMARY: 0 errors" "$log" && [ "$tool" -le 1 ]; then
    echo "valgrind: $what: clean (qern-host exit $tool)"
  else
    echo "valgrind: $what: FAILED (qern-host exit $tool)" >&2
    cat "$log" >&2
    status=1
  fi
}

check "info" info
check "send ${#payloads[@]} payloads" send "${payloads[@]}"
check "send with one service" --one-service send "${payloads[@]}"
exit $status
