#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then checks that the installed tree
# stands on its own: qern-host finds its plugin, and a consumer builds against the
# package configuration and loads the plugin through the installed interface library.
#
#   install-test.sh BUILD SOURCE [WINE_PREFIX]
#
# With a Wine prefix the build is the Windows one: its installed programs must start
# under Wine with nothing but the installed tree, the compiler's runtime DLLs included.
# The consumer is not built there: the package asks for Boost, which the Windows build
# takes from the build machine's headers, so a consumer cross-configured against the
# installed tree would find no Boost for Windows.
set -euo pipefail
build=$1
source=$2
wine_prefix=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

if [ -n "$wine_prefix" ]; then
  bin=$work/prefix/bin
  # The DLL folder given to the runner is the programs' own, so nothing outside the
  # installed tree is found.
  run() { "$source/cmake/wine.sh" run "$wine_prefix" "$bin" "$@"; }
  run "$bin/qern-xml.exe" --version | grep -q '^qern-xml '
  if [ -e "$bin/qern-host.exe" ]; then
    run "$bin/qern-host.exe" info | grep -qx 'property: verfahren=KovaroDatenbereitstellung'
  fi
  echo "installed tree works; the consumer is not built for Windows"
  exit 0
fi

"$work/prefix/bin/qern-host" info | grep -qx 'property: verfahren=KovaroDatenbereitstellung'

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer" | grep -qx ' verfahren KovaroDatenbereitstellung '
PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name qernplugin2.pc)") \
  pkg-config --cflags qernplugin2 | grep -q "include/qern"
echo "installed tree works"
