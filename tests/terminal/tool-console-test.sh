#!/usr/bin/env bash
# Runs the built qern-xml on a file whose folder, name and paths hold umlauts and "ß", and
# compares what it writes byte for byte: the arguments must reach it as UTF-8, whatever
# the system's code page, and its lines must end in LF alone.
#
#   tool-console-test.sh SCRATCH QERN_XML [EMULATOR...]
set -euo pipefail

scratch=$1
tool=$2
shift 2
# Wine takes the arguments in the locale's encoding.
export LC_ALL=C.UTF-8

rm -rf "$scratch"
mkdir -p "$scratch/Prüfung"
cd "$scratch"
# ISO-8859-15, as the payloads are: "Grüße", "Straße", "Bürger", "Öl" and "€".
printf '<?xml version="1.0" encoding="ISO-8859-15"?>\n<Gr\xfc\xdfe><Stra\xdfe Nr="\xa4">B\xfcrger</Stra\xdfe><Stra\xdfe>\xd6l</Stra\xdfe></Gr\xfc\xdfe>\n' \
  >Prüfung/Grüße.xml

fail() {
  echo "tool-console-test: $*" >&2
  exit 1
}

expect() {
  local name=$1 expected_status=$2 expected_out=$3 expected_err=$4 status=0
  shift 4
  "$@" >out 2>err || status=$?
  printf '%s' "$expected_out" >expected-out
  printf '%s' "$expected_err" >expected-err
  [ "$status" -eq "$expected_status" ] || fail "$name: exit status $status, not $expected_status"
  cmp out expected-out || { od -c out | head; fail "$name: standard output differs"; }
  cmp err expected-err || { od -c err | head; fail "$name: standard error differs"; }
}

expect "read" 0 $'//Straße: Bürger\n//Straße: Öl\n/Grüße[1]/Straße[1]/@Nr: €\n' '' \
  "$@" "$tool" read --all Prüfung/Grüße.xml //Straße '/Grüße[1]/Straße[1]/@Nr'
expect "not found" 0 $'//Straßen: (not found)\n' '' \
  "$@" "$tool" read Prüfung/Grüße.xml //Straßen
expect "missing file" 2 '' $'qern-xml: Prüfung/Grüß.xml: No such file or directory\n' \
  "$@" "$tool" read Prüfung/Grüß.xml //Straße
expect "transform" 0 \
  $'<?xml version="1.0" encoding="ISO-8859-15"?>\n<Gr\xfc\xdfe><Stra\xdfe Nr="\xa4">\xe4</Stra\xdfe><Stra\xdfe>\xe4</Stra\xdfe></Gr\xfc\xdfe>\n' '' \
  "$@" "$tool" transform Prüfung/Grüße.xml //Straße ä
echo "tool-console-test: passed"
