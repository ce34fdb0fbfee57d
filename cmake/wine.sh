#!/usr/bin/env bash
# Runs the Windows build's programs under Wine, in a Wine prefix of the build folder.
#
#   wine.sh run PREFIX DLL_DIR PROGRAM [ARG...]   the build's emulator: runs PROGRAM with
#                                                 the DLLs of DLL_DIR on its search path
#   wine.sh start PREFIX | stop PREFIX            a persistent wineserver around a test run
#
# The prefix is made on first use. Wine's default registry lacks the charset entries of
# ISO-8859-15 that Windows has, and the Windows transcoder of Xerces takes its encodings
# from there, so every read would fail without them.
set -euo pipefail

command=$1
export WINEPREFIX=$(realpath -m "$2")
shift 2
export WINEDEBUG=-all WINEARCH=win32
# No Mono or Gecko installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

make_prefix() {
  [ -e "$WINEPREFIX/.qern-ready" ] && return
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Parallel tests must not make the prefix twice.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -e "$WINEPREFIX/.qern-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    local key='HKCR\MIME\Database\Charset'
    wine reg add "$key\\iso-8859-15" /v Codepage /t REG_DWORD /d 1252 /f >/dev/null 2>&1
    wine reg add "$key\\iso-8859-15" /v InternetEncoding /t REG_DWORD /d 28605 /f >/dev/null 2>&1
    wine reg add "$key\\iso-8859-15" /v BodyCharset /t REG_SZ /d iso-8859-15 /f >/dev/null 2>&1
    wine reg add "$key\\latin-9" /v AliasForCharset /t REG_SZ /d iso-8859-15 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.qern-ready"
  fi
  exec 9>&-
}

case $command in
  run)
    make_prefix
    dlls=$(realpath -m "$1")
    shift
    # Unix paths are drive Z: in Wine's default prefix.
    WINEPATH="Z:${dlls//\//\\}" exec wine "$@"
    ;;
  start)
    make_prefix
    # The server and Wine's own services (which the first program would start, and which
    # stay with a persistent server) must not hold the pipes of a test's output open.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "wine.sh: unknown command $command" >&2
    exit 2
    ;;
esac
