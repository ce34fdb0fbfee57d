#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then checks that the installed tree
# stands on its own: qern-host finds its plugin, and a consumer builds against the
# package configuration and loads the plugin through the installed interface library.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/qern-host" info | grep -qx 'property: verfahren=KovaroDatenbereitstellung'

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer" | grep -qx ' verfahren KovaroDatenbereitstellung '
PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name qernplugin2.pc)") \
  pkg-config --cflags qernplugin2 | grep -q "include/qern"
echo "installed tree works"
