/*
 * Makes the benchmark inputs from counters alone, so a given size or count yields the same payload
 * or records on each run. A payload is put together as text from a fixed head, numbered reports,
 * padding and a fixed tail. A validation result is filled as a structure first, and
 * writeWholeDocument then turns it into XML through the plugin's writer while RaisedLimits is in
 * force.
 */
#include "bench/BenchInputs.h"

#include "host/HostTransfer.h"
#include "validation/ValidationResultWriter.h"

#include <stdexcept>

namespace qern::bench {

namespace {

// Leaves Nutzdaten open for the reports. Recipient 2801 of kind F must match payloadRecipient and
// payloadRecipientKind, which the benchmarks compare against.
constexpr char payloadHead[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
    "<Kovaro xmlns=\"http://www.example.org/kovaro/datenbereitstellung/1\">\n"
    "  <TransferHeader version=\"11\">\n"
    "    <Verfahren>KovaroDatenbereitstellung</Verfahren>\n"
    "    <DatenArt>Jahresmeldung</DatenArt>\n"
    "    <Vorgang>send-Auth</Vorgang>\n"
    "    <Testmerker>700000004</Testmerker>\n"
    "  </TransferHeader>\n"
    "  <DatenTeil>\n"
    "    <Nutzdatenblock>\n"
    "      <NutzdatenHeader version=\"11\">\n"
    "        <NutzdatenTicket>4711</NutzdatenTicket>\n"
    "        <Empfaenger id=\"F\">2801</Empfaenger>\n"
    "        <Hersteller>\n"
    "          <ProduktName>Beispielprogramm</ProduktName>\n"
    "          <ProduktVersion>1.0</ProduktVersion>\n"
    "        </Hersteller>\n"
    "      </NutzdatenHeader>\n"
    "      <Nutzdaten>\n";

constexpr char payloadTail[] =
    "      </Nutzdaten>\n"
    "    </Nutzdatenblock>\n"
    "  </DatenTeil>\n"
    "</Kovaro>\n";

// The literal is split after \xDF because a hex escape takes in every hex digit that follows, and
// the b of "burg" is one.
std::string report(std::size_t number) {
    const std::string n = std::to_string(number);
    return "        <Meldung jahr=\"2026\" nr=\"" + n +
           "\">\n"
           "          <Name>M\xFCller &amp; S\xF6hne</Name>\n"
           "          <Ort>Stra\xDF"
           "burg</Ort>\n"
           "          <Steuernummer>28" +
           n +
           "</Steuernummer>\n"
           "          <Betrag waehrung=\"\xA4\">" +
           std::to_string(1000 + number % 9000) +
           ",56</Betrag>\n"
           "        </Meldung>\n";
}

const char* const texts[] = {
    "Der Wert ist ung\xFCltig.",
    "Pflichtfeld fehlt",
    "Die Summe der Zeilen 4 und 5 stimmt nicht mit Zeile 6 \xFC"
    "berein",
    "Betrag in \xA4 muss gr\xF6\xDF"
    "er als null sein",
    "Datum liegt nach dem Stichtag",
    "Angabe zur Steuernummer ist unvollst\xE4ndig",
    "Wert < 0 ist hier nicht erlaubt & wird abgelehnt",
    "Feld darf nur Ziffern enthalten",
    "Bitte pr\xFC"
    "fen Sie die Angaben zum Bundesland",
    "Die Anlage ist ohne Hauptvordruck nicht zul\xE4ssig",
};

}  // namespace

std::string makePayload(std::size_t size) {
    std::string payload = payloadHead;
    const std::size_t tail = sizeof payloadTail - 1;
    if (payload.size() + tail > size) throw std::invalid_argument("payload size too small");
    payload.reserve(size);
    for (std::size_t number = 1;; ++number) {
        const std::string next = report(number);
        // Counting the tail before adding a report keeps payload.size() + tail within size, so the
        // padding length below cannot wrap below zero.
        if (payload.size() + next.size() + tail > size) break;
        payload += next;
    }
    payload.append(size - tail - payload.size(), ' ');
    payload += payloadTail;
    return payload;
}

pelu2::ValidationResult makeValidationResult(std::size_t records) {
    pelu2::ValidationResult result;
    // Errors get the odd record: 5 records make 3 errors and 2 hints, and 5 / 2 + 1 reserves 3 for
    // each.
    result.errors.reserve(records / 2 + 1);
    result.hints.reserve(records / 2 + 1);
    for (std::size_t i = 0; i < records; ++i) {
        pelu2::ValidationMessage message;
        message.nutzdatenticket = std::to_string(100000 + i);
        message.feldidentifikator =
            "Zeile" + std::to_string(i % 120) + ".Spalte" + std::to_string(i % 7);
        message.regelName = "Regel" + std::to_string(i % 97);
        // Halving i gives an error and the hint after it the same text, so both lists go through
        // all ten; i % 10 would leave errors only the even entries. Records 12 and 13 take entry
        // 6, with < and &.
        message.text = texts[(i / 2) % (sizeof texts / sizeof texts[0])];
        if (i % 2 == 0) {
            message.mehrfachzeilenindex = std::to_string(i % 3);
            message.lfdNrVordruck = "1";
            message.fachlicheId = "F" + std::to_string(1000 + i % 1000);
            result.errors.push_back(std::move(message));
        } else {
            message.untersachbereich = "Anlage N";
            message.fachlicheId = "H" + std::to_string(2000 + i % 500);
            result.hints.push_back(std::move(message));
        }
    }
    return result;
}

// funcs_ takes the addresses of the other two members, so it must stay declared after them: they
// are built before it and destroyed after it.
RaisedLimits::RaisedLimits() : policy_(true), funcs_(&settings_, &policy_) {
    settings_.set("validieren.fehler_max", 100000000);
    settings_.set("validieren.hinweise_max", 100000000);
}

std::string writeWholeDocument(const pelu2::ValidationResult& result) {
    // Named, since a temporary would be gone before the writer runs.
    const RaisedLimits limits;
    plugin2::host::TransferState state;
    return pelu2::writeValidationResult(state, result);
}

}  // namespace qern::bench
