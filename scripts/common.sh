# Sourced by the project's scripts: the job count they all use and a quiet build that
# shows its log when it fails.

# QERN_JOBS=N sets the parallel jobs of every build and test run (default: the cores).
jobs=${QERN_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in
  '' | *[!0-9]* | 0) echo "QERN_JOBS must be a positive number, not \"$jobs\"" >&2; exit 2 ;;
esac

# build PRESET LOG TARGET...: configures and builds the targets, output in LOG; on failure
# the log's tail goes to standard error, so a compile error is never silent.
build() {
  local preset=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs" --target "$@"; } \
    >"$log" 2>&1; then
    echo "build of $* ($preset) failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
