#!/usr/bin/env bash
# Drives the built qern-xml on small documents made here: output, exit statuses, UTF-8 for
# the terminal, and the early stop on a payload whose body is far too big and broken.
set -uo pipefail
tool=${QERN_XML:?QERN_XML names the qern-xml executable}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

check() {  # NAME WANT_STATUS WANT_STDOUT WANT_STDERR_PART -- ARGS...
    local name=$1 want_status=$2 want_out=$3 want_err=$4
    shift 5
    local out err status
    out=$("$tool" "$@" 2>"$dir/err")
    status=$?
    err=$(cat "$dir/err")
    if [[ $status -ne $want_status || "$out" != "$want_out" || "$err" != *"$want_err"* ]]; then
        echo "FAIL $name: status $status (want $want_status)"
        echo "  stdout: $out"
        echo "  want:   $want_out"
        echo "  stderr: $err (want it to hold: $want_err)"
        failures=$((failures + 1))
    fi
}

header='/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]'
head_part() {
    printf '<?xml version="1.0" encoding="ISO-8859-15"?>\n<Kovaro xmlns="http://www.example.org/kovaro">'
    printf '<DatenTeil><Nutzdatenblock><NutzdatenHeader><Empfaenger id="F">9198</Empfaenger>'
    printf '</NutzdatenHeader><Nutzdaten><Gru\xDF>'
}
{ head_part; printf 'S\xFC\xDF \xA4</Gru\xDF></Nutzdaten></Nutzdatenblock></DatenTeil></Kovaro>\n'; } >"$dir/payload.xml"

check "recipient and kind" 0 $'/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]: 9198\n/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]/@id: F' "" \
    -- read --encoding ISO-8859-15 "$dir/payload.xml" "$header" "$header/@id"
check "UTF-8 for the terminal" 0 '//Gruß: Süß €' "" -- read "$dir/payload.xml" '//Gruß'
check "not found" 0 '/Kovaro/Fehlt: (not found)' "" -- read "$dir/payload.xml" /Kovaro/Fehlt
check "every match" 0 $'//@id: F' "" -- read --all "$dir/payload.xml" //@id
printf '<?xml version="1.0" encoding="ISO-8859-15"?><A>a</A>' >"$dir/ascii.xml"
check "wrong encoding" 1 '/A: (not found)' \
    'error 1: Falsches Encoding der XML-Daten: "ISO-8859-15". Erwartetes Encoding ist "UTF-8"' \
    -- read --encoding UTF-8 "$dir/ascii.xml" /A

# 64 MiB of broken body: only a read that stops at the header succeeds.
{ head_part; head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '<kaputt>'; } >"$dir/big.xml"
check "early stop at the header" 0 $'/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]: 9198\n/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]/@id: F' "" \
    -- read --encoding ISO-8859-15 "$dir/big.xml" "$header" "$header/@id"
check "broken body read to the end" 1 '//Empfaenger: 9198' 'error 3: Fehler bim Einlesen der XML-Daten in Zeile' \
    -- read --all "$dir/big.xml" //Empfaenger

check "transform" 0 '<A><B>neu</B><C/><B>neu</B></A>' "" -- transform <(printf '<A><B>alt</B><C/><B/></A>') /A/B neu
check "transform error" 1 '' 'error: Fehler beim Transformieren der XML-Daten (XPath: /A/B): Fehler bim Einlesen' \
    -- transform <(printf '<A><B>alt</B><kaputt></A>') /A/B neu

check "help" 0 "$("$tool" --help)" "" -- --help
check "no command" 2 '' 'usage: qern-xml read' --
check "unknown command" 2 '' 'unknown command lies' -- lies x
check "missing path" 2 '' 'needs a FILE and a PATH' -- read "$dir/payload.xml"
check "unreadable file" 2 '' "cannot read $dir/fehlt.xml: No such file or directory" -- read "$dir/fehlt.xml" /A
check "bad position" 2 '' 'not a number' -- read "$dir/payload.xml" '/A[x]'
check "unknown option" 2 '' 'unknown option --alle' -- read --alle "$dir/payload.xml" /A

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
