#!/usr/bin/env bash
# Sets up, builds, and drives the built plugin through the substitute host: its
# processing info, then a send of the sample payloads (or of the files given).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target qern-host checkKovaroDatenbereitstellung >/dev/null

host=build/release/host/qern-host
"$host" info
