#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then checks that the installed tree
# stands on its own: only public headers, under the package's own folder; qern-host finds
# its plugin; and a consumer builds against the installed core, once through the package
# configuration and once with nothing but pkg-config, reads values by path through it and
# loads the plugin through the installed interface library.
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

fail() { echo "install test: $*" >&2; exit 1; }
# Runs a step quietly; its output is shown when it fails.
quietly() {
  "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; fail "failed: $*"; }
}

prefix=$work/prefix
quietly cmake --install "$build" --prefix "$prefix"

include=$prefix/include/checkKovaroDatenbereitstellung
[ -f "$include/util/xml/XmlReader.h" ] || fail "no util/xml/XmlReader.h in $include"
[ "$(ls "$prefix/include")" = checkKovaroDatenbereitstellung ] ||
  fail "headers outside the package's folder: $(ls "$prefix/include")"
internal=$(find "$include" -path '*/detail*')
[ -z "$internal" ] || fail "internal headers installed: $internal"

if [ -n "$wine_prefix" ]; then
  bin=$prefix/bin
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

"$prefix/bin/qern-host" info | grep -qx 'property: verfahren=KovaroDatenbereitstellung'

# What the consumer prints: the values read through the core (in ISO-8859-15), then a
# property of the plugin's processing info.
check_consumer() {
  "$1" >"$work/out.txt" || fail "$1 failed"
  local want
  for want in '/Kovaro[1]/Empfaenger[1]: 9198' '/Kovaro[1]/Empfaenger[1]/@id: F' \
    '/Kovaro[1]/Gruss[1]: Gr\xfc\xdfe' ' verfahren KovaroDatenbereitstellung '; do
    grep -qxF "$want" "$work/out.txt" || fail "$1 printed no line '$want':
$(cat "$work/out.txt")"
  done
}

quietly cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix"
quietly cmake --build "$work/consumer"
check_consumer "$work/consumer/consumer"

# The same program with pkg-config alone, as a Makefile would build it: the core's file
# must name every library and the libraries they need, in an order that links.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
pc=checkKovaroDatenbereitstellung
quietly pkg-config --exists --print-errors "$pc"
pkg-config --cflags "$pc" | grep -q "include/checkKovaroDatenbereitstellung" ||
  fail "pkg-config --cflags $pc: $(pkg-config --cflags "$pc")"
libdir=$(pkg-config --variable=libdir "$pc")
# CXX may carry options of its own (the i386 build's -m32).
read -ra cxx <<<"${CXX:-c++}"
# shellcheck disable=SC2046 # the flags are words
quietly "${cxx[@]}" -std=c++17 -o "$work/consumer-pc" "$source/tests/install/consumer/main.cpp" \
  -DPLUGIN_FILE="\"$(pkg-config --variable=plugin "$pc")\"" \
  $(pkg-config --cflags --libs "$pc") -ldl -Wl,-rpath,"$libdir"
check_consumer "$work/consumer-pc"
echo "installed tree works"
