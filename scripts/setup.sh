#!/usr/bin/env bash
# Installs the build and test dependencies that are missing; safe to run again. Besides
# the native ones: the 32-bit x86 libraries (Debian multiarch, beside the native ones),
# the mingw-w64 cross compiler and Wine for the Windows build and its tests (the Windows
# libraries themselves come from scripts/windows-deps.sh), and the lint tools.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libxerces-c-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format clang-tidy
  g++-multilib libxerces-c-dev:i386 libboost-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  g++-mingw-w64-i686 wine wine32:i386
  libpugixml-dev  # a peer in the benchmarks only
  libclang-rt-dev valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: installing needs root or sudo" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update -qq

# The :i386 libraries are Multi-Arch: same and need their native twins at the same
# version, so apt may upgrade native libraries with them; it must never remove any.
plan=$(apt-get -s install --no-install-recommends "${missing[@]}")
if grep -q '^Remv' <<<"$plan"; then
  echo "setup: refusing, the install would remove packages:" >&2
  grep '^Remv' <<<"$plan" >&2
  exit 1
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
