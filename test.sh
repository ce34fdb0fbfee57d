#!/usr/bin/env bash
# Sets up, builds and runs every test: the presets dev (warnings as errors), asan
# (AddressSanitizer and UndefinedBehaviorSanitizer) and i386 (32-bit x86), then, when the
# mingw-w64 cross compiler and Wine are installed, the mingw preset (the Windows build, its
# tests under Wine; its dependencies are cross-built first, once). Give preset names to
# run only those.
#
# ./test.sh --lint [PATH...] checks the format (clang-format) and runs clang-tidy with the
# dev build's compile commands instead, on the files below the paths given, or by default
# on the whole tree (lint_paths).
set -euo pipefail
cd "$(dirname "$0")"

lint_paths=(.)
. scripts/common.sh

lint() {
  local paths=("$@")
  [ ${#paths[@]} -gt 0 ] || paths=("${lint_paths[@]}")
  local files=() sources=() headers=() p rel f
  for p in "${paths[@]}"; do
    [ -e "$p" ] || { echo "lint: no such file or folder: $p" >&2; return 2; }
  done
  mapfile -t files < <(find "${paths[@]}" \( -path '*/build' -o -name '.*' -a ! -name . \) -prune \
    -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort -u)
  if [ ${#files[@]} -eq 0 ]; then
    echo "lint: no sources below ${paths[*]}" >&2
    return 1
  fi

  local status=0 start=$SECONDS
  echo "== lint: clang-format, ${#files[@]} files"
  clang-format --dry-run --Werror "${files[@]}" || status=1

  cmake --preset dev >/dev/null
  local db=build/dev/compile_commands.json
  for f in "${files[@]}"; do
    [[ $f == *.cpp ]] || continue
    if grep -qF "\"file\": \"$PWD/$f\"" "$db"; then
      sources+=("$f")
    else
      echo "lint: $f is not part of the dev build, format checked only"
    fi
  done
  # Headers are checked through the sources that include them, as far as they lie below
  # the paths given.
  for p in "${paths[@]}"; do
    rel=$(realpath -m --relative-to=. "$p")
    if [ "$rel" = . ]; then headers=(".*"); break; fi
    headers+=("$(sed 's/[].[*+?^$(){}|\\]/\\&/g' <<<"$rel")")
  done
  local filter
  filter="^$PWD/($(IFS='|'; echo "${headers[*]}"))(/|$)"

  echo "== lint: clang-tidy, ${#sources[@]} sources"
  # clang-tidy counts the diagnostics it suppressed in system headers; only findings matter.
  # Paths outside the dev build leave nothing for clang-tidy, which is no failure.
  if [ ${#sources[@]} -gt 0 ]; then
    printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" \
      clang-tidy -p build/dev --quiet --warnings-as-errors='*' --header-filter="$filter" 2>&1 |
      { grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; } || status=1
  fi
  [ $status -eq 0 ] && echo "== lint passed in $((SECONDS - start)) s" || echo "== lint failed"
  return $status
}

./scripts/setup.sh

if [ "${1:-}" = --lint ]; then
  shift
  lint "$@"
  exit
fi

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(dev asan tsan i386)
  if command -v i686-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
    presets+=(mingw)
  else
    echo "== mingw skipped: no i686-w64-mingw32-g++-posix or no wine"
  fi
fi

for preset in "${presets[@]}"; do
  echo "== $preset"
  start=$SECONDS
  [ "$preset" != mingw ] || ./scripts/windows-deps.sh
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "== $preset passed in $((SECONDS - start)) s"
done
