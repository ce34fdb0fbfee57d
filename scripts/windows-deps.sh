#!/usr/bin/env bash
# Cross-builds the Windows dependencies of the mingw preset into one prefix (default
# build/mingw-deps): Xerces-C as a static library with the Windows transcoder, from
# Debian's source package, and GoogleTest from the source Debian's googletest package
# ships. Boost needs no build: the mingw build uses the build machine's headers. Does
# nothing when the prefix is complete; safe to run again after a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

prefix=$(realpath -m "${1:-build/mingw-deps}")
toolchain=$PWD/cmake/mingw-i686.cmake
work=$prefix/work
# A new stamp name makes every machine rebuild once when the recipe changes.
stamp=$prefix/.complete-xerces-3.2-gtest-1

[ -e "$stamp" ] && exit 0
start=$SECONDS
rm -rf "$work"
mkdir -p "$work"

# apt-get source needs a deb-src entry for the archive that the machine's Xerces comes
# from. The entry goes into a file of its own, written once, so that the machine's own
# sources (one-line or deb822) stay as they are.
ensure_source_entry() {
  apt-get source --print-uris xerces-c >/dev/null 2>&1 && return 0
  local file=/etc/apt/sources.list.d/qern-deb-src.sources origin uri suite component key
  # The candidate's origin line reads "500 URI SUITE/COMPONENT ARCH Packages".
  origin=$(apt-cache policy libxerces-c-dev |
    awk '/^ +[0-9]+ (https?|file):/ { print $2, $3; exit }')
  [ -n "$origin" ] || { echo "windows-deps: no archive offers libxerces-c-dev" >&2; return 1; }
  uri=${origin%% *}
  suite=${origin#* }
  component=${suite#*/}
  suite=${suite%%/*}
  [ "$component" != "$suite" ] || component=main
  # The archive's key as its entry names it: a deb822 stanza's Signed-By field or a
  # one-line entry's signed-by option; without either, apt's trusted keyrings serve.
  key=$( {
    awk -v uri="$uri" '
      /^$/ { if (match_ && key != "") { print key; exit } match_ = 0; key = "" }
      /^URIs:/ { for (i = 2; i <= NF; i++) if ($i == uri) match_ = 1 }
      /^Signed-By:/ { key = $2 }
      END { if (match_ && key != "") print key }' /etc/apt/sources.list.d/*.sources
    grep -hE "^deb[[:space:]].*[[:space:]]$uri/?[[:space:]]" /etc/apt/sources.list \
      /etc/apt/sources.list.d/*.list | sed -n 's/.*signed-by=\([^] ]*\).*/\1/p'
  } 2>/dev/null | head -n 1 || true)
  echo "windows-deps: adding the source entry $uri $suite $component in $file" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "windows-deps: needs root or sudo" >&2; return 1; }
    sudo="sudo"
  fi
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: $component"
    [ -z "$key" ] || echo "Signed-By: $key"
  } | $sudo tee "$file" >/dev/null
  $sudo apt-get update -qq
}

echo "windows-deps: building Xerces-C and GoogleTest for i686 Windows in $prefix" >&2
log=$work/build.log
ensure_source_entry
(
  cd "$work"
  apt-get source --download-only xerces-c >"$log" 2>&1
  dpkg-source --no-check -x xerces-c_*.dsc xerces-c >>"$log" 2>&1
) || { echo "windows-deps: fetching the Xerces-C source failed; the end of $log:" >&2; tail -n 20 "$log" >&2; exit 1; }

# build_dep NAME SOURCE TARGET INSTALL_SCRIPT CMAKE_ARGS...: one static Release build of
# TARGET, installed by the install script of its source folder only (Xerces' top-level
# install wants its documentation and samples built).
build_dep() {
  local name=$1 source=$2 target=$3 install=$4
  shift 4
  local dir=$work/$name-build
  if ! {
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "$dir" -j "$jobs" --target $target &&
      cmake -DCMAKE_INSTALL_CONFIG_NAME=Release -P "$dir/$install"
  } >"$log" 2>&1; then
    echo "windows-deps: building $name failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# ICU and iconv have no mingw packages, and the target uses the Windows transcoder too.
build_dep xerces "$work/xerces-c" xerces-c src/cmake_install.cmake \
  -Dnetwork=OFF -Dtranscoder=windows -Dmessage-loader=inmemory
build_dep googletest /usr/src/googletest "gtest gtest_main gmock gmock_main" cmake_install.cmake \
  -DINSTALL_GTEST=ON

rm -rf "$work"
touch "$stamp"
echo "windows-deps: done in $((SECONDS - start)) s" >&2
