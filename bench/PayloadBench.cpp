// Reading the recipient from a transmission's payload header: ours against a SAX2 parse
// that stops after the recipient (the floor of a design on Xerces), a full Xerces DOM
// parse and a full pugixml parse, at 1 KiB, 1 MiB and 64 MiB.

#include "bench/BenchInputs.h"
#include "bench/BenchSupport.h"
#include "bench/XercesPeers.h"
#include "host/HostTransfer.h"
#include "host/Loggers.h"
#include "host/ServiceCompanion.h"
#include "plugin/NdhProcessingService.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qern::bench {

namespace {

using plugin2::host::HostTransfer;

constexpr std::size_t smallPayload = 1u << 10;
constexpr std::size_t payloadSizes[] = {smallPayload, 1u << 20, 64u << 20};
constexpr int smallRepetitions = 25;

// One transfer per size for the whole run; building a 64 MiB payload costs more than
// reading its header.
HostTransfer& transferOf(std::size_t size) {
    static std::mutex making;
    static std::map<std::size_t, std::unique_ptr<HostTransfer>> transfers;
    const std::lock_guard<std::mutex> lock(making);
    auto& made = transfers[size];
    if (!made) made = std::make_unique<HostTransfer>(makePayload(size));
    return *made;
}

struct Recipient {
    std::string empfaenger;
    std::string id;
};

std::string wrongRecipient(const Recipient& got) {
    if (got.empfaenger == payloadRecipient && got.id == payloadRecipientKind) return "";
    return "wrong recipient \"" + got.empfaenger + "\" of kind \"" + got.id + "\"";
}

void ours(benchmark::State& state, const std::string& name, std::size_t size) {
    HostTransfer& transfer = transferOf(size);
    const bool right = checkOnce(state, name, [&]() -> std::string {
        pelu2::NdhProcessingService service(nullptr, new plugin2::host::ServiceCompanion());
        if (service.readNutzdaten(&transfer, "") != 0) return "readNutzdaten failed";
        plugin2::host::RecordingLogger logger;
        transfer.nutzdaten()->logTo(logger);
        const std::string want = std::string("EmpfaengerData: Empfaenger = ") + payloadRecipient +
                                 ", EmpfaengerId = " + payloadRecipientKind;
        return logger.entries().at(0).text == want ? "" : "wrong: " + logger.entries()[0].text;
    });
    if (!right) return;
    for (auto _ : state) {
        // A fresh service per read, as the host makes one per transmission: a service keeps
        // the first recipient it read and answers later calls from that cache, which would
        // measure no read at all.
        pelu2::NdhProcessingService service(nullptr, new plugin2::host::ServiceCompanion());
        benchmark::DoNotOptimize(service.readNutzdaten(&transfer, ""));
    }
    reportBytes(state, size);
}

// The same reads on several threads at once, as a server that checks payloads would make
// them: each thread with its own transfer, since a read leaves the recipient in it. The rate
// counts the bytes of every thread per second of wall time, so that it grows with the
// threads as far as the reads share nothing.
void oursOnThreads(benchmark::State& state, const std::string& name, std::size_t size) {
    HostTransfer transfer(makePayload(size));
    // A wrong answer marks every thread's run as failed, and none of them iterates; each
    // must still reach the loop, where the threads wait for each other.
    checkOnce(state, name, [&]() -> std::string {
        pelu2::NdhProcessingService service(nullptr, new plugin2::host::ServiceCompanion());
        if (service.readNutzdaten(&transfer, "") != 0) return "readNutzdaten failed";
        plugin2::host::RecordingLogger logger;
        transfer.nutzdaten()->logTo(logger);
        return logger.entries().at(0).text.find(payloadRecipient) != std::string::npos
                   ? ""
                   : "wrong: " + logger.entries()[0].text;
    });
    for (auto _ : state) {
        pelu2::NdhProcessingService service(nullptr, new plugin2::host::ServiceCompanion());
        benchmark::DoNotOptimize(service.readNutzdaten(&transfer, ""));
    }
    reportBytes(state, size);
}

// Follows the first element of each name down the header path and stops after the
// recipient's end tag.
class RecipientHandler : public xercesc::DefaultHandler {
public:
    RecipientHandler()
        : path_{parserName("Kovaro"), parserName("DatenTeil"), parserName("Nutzdatenblock"),
                parserName("NutzdatenHeader"), parserName("Empfaenger")},
          id_(parserName("id")) {}

    void reset() {
        depth_ = 0;
        matched_ = 0;
        done_ = false;
        recipient_ = Recipient();
    }
    bool done() const { return done_; }
    const Recipient& recipient() const { return recipient_; }

    void startElement(const XMLCh* const, const XMLCh* const localName, const XMLCh* const,
                      const xercesc::Attributes& attributes) override {
        if (depth_ == matched_ && matched_ < path_.size() &&
            xercesc::XMLString::equals(localName, path_[matched_].c_str())) {
            if (++matched_ == path_.size()) {
                const XMLCh* id = attributes.getValue(id_.c_str());
                if (id != nullptr) {
                    appendIso885915(id, xercesc::XMLString::stringLen(id), recipient_.id);
                }
            }
        }
        ++depth_;
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (matched_ == path_.size() && depth_ == matched_) {
            appendIso885915(chars, length, recipient_.empfaenger);
        }
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        // Closing an element of the path ends the search: only first elements count.
        if (--depth_ < matched_) done_ = true;
    }

private:
    std::array<std::basic_string<XMLCh>, 5> path_;
    std::basic_string<XMLCh> id_;
    std::size_t depth_ = 0;
    std::size_t matched_ = 0;
    bool done_ = false;
    Recipient recipient_;
};

Recipient readProgressively(xercesc::SAX2XMLReader& reader, RecipientHandler& handler,
                            xercesc::InputSource& input) {
    handler.reset();
    xercesc::XMLPScanToken token;
    bool more = reader.parseFirst(input, token);
    while (more && !handler.done())
        more = reader.parseNext(token);
    if (more) reader.parseReset(token);
    return handler.recipient();
}

enum class SaxRoad { ReusedReader, StockMemory, SmallBlocks, NewReader };

void xercesSaxEarlyStop(benchmark::State& state, const std::string& name, std::size_t size,
                        SaxRoad road) {
    const std::string& payload = transferOf(size).payload();
    RecipientHandler handler;
    std::unique_ptr<xercesc::SAX2XMLReader> reused =
        road == SaxRoad::StockMemory ? makeSaxReader(xercesc::XMLPlatformUtils::fgMemoryManager)
                                     : makeSaxReader();
    reused->setContentHandler(&handler);
    reused->setErrorHandler(&handler);
    const auto readOnce = [&] {
        std::unique_ptr<xercesc::InputSource> input =
            road == SaxRoad::SmallBlocks ? std::make_unique<SmallBlockInput>(payload)
                                         : memoryInput(payload);
        if (road != SaxRoad::NewReader) return readProgressively(*reused, handler, *input);
        std::unique_ptr<xercesc::SAX2XMLReader> reader = makeSaxReader();
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        return readProgressively(*reader, handler, *input);
    };
    // No return on a wrong answer: on threads, each must reach the loop (see oursOnThreads).
    checkOnce(state, name, [&] { return wrongRecipient(readOnce()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, size);
}

const xercesc::DOMElement* childNamed(const xercesc::DOMElement* parent, const XMLCh* name) {
    for (const xercesc::DOMElement* child = parent ? parent->getFirstElementChild() : nullptr;
         child != nullptr; child = child->getNextElementSibling()) {
        if (xercesc::XMLString::equals(child->getLocalName(), name)) return child;
    }
    return nullptr;
}

void xercesDom(benchmark::State& state, const std::string& name, std::size_t size) {
    const std::string& payload = transferOf(size).payload();
    std::unique_ptr<xercesc::XercesDOMParser> parser = makeDomParser();
    const std::array<std::basic_string<XMLCh>, 4> path{
        parserName("DatenTeil"), parserName("Nutzdatenblock"), parserName("NutzdatenHeader"),
        parserName("Empfaenger")};
    const std::basic_string<XMLCh> id = parserName("id");
    const auto readOnce = [&] {
        parser->parse(*memoryInput(payload));
        const xercesc::DOMElement* element = parser->getDocument()->getDocumentElement();
        for (const auto& step : path)
            element = childNamed(element, step.c_str());
        Recipient got;
        if (element != nullptr) {
            const XMLCh* text = element->getTextContent();
            appendIso885915(text, xercesc::XMLString::stringLen(text), got.empfaenger);
            const XMLCh* kind = element->getAttribute(id.c_str());
            appendIso885915(kind, xercesc::XMLString::stringLen(kind), got.id);
        }
        // The parser keeps every document it made until told otherwise.
        parser->resetDocumentPool();
        return got;
    };
    if (!checkOnce(state, name, [&] { return wrongRecipient(readOnce()); })) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, size);
}

void pugixmlParse(benchmark::State& state, const std::string& name, std::size_t size) {
    const std::string& payload = transferOf(size).payload();
    const auto readOnce = [&] {
        // Automatic encoding: pugixml knows no ISO-8859-15 and takes the bytes as they are,
        // which keeps every value in the document's own encoding.
        pugi::xml_document document;
        Recipient got;
        if (!document.load_buffer(payload.data(), payload.size())) return got;
        const pugi::xml_node element = document.child("Kovaro")
                                           .child("DatenTeil")
                                           .child("Nutzdatenblock")
                                           .child("NutzdatenHeader")
                                           .child("Empfaenger");
        got.empfaenger = element.child_value();
        got.id = element.attribute("id").value();
        return got;
    };
    if (!checkOnce(state, name, [&] { return wrongRecipient(readOnce()); })) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, size);
}

void registerAll() {
    for (const std::size_t size : payloadSizes) {
        const std::string suffix = "/" + sizeName(size);
        // Full parses of 64 MiB take seconds (the DOM) or a third of one (pugixml).
        const bool big = size >= (64u << 20);
        // A tenth of a second of 1 KiB reads feels every busy spell of the shared machine,
        // and its figures leave little room: more repetitions keep their medians steadier.
        const int runs = size == smallPayload ? smallRepetitions : 9;
        const auto add = [&](const std::string& peer, int repetitions, auto run, auto... extra) {
            const std::string name = "payload/" + peer + suffix;
            configureRuns(benchmark::RegisterBenchmark(
                              name.c_str(),
                              [=](benchmark::State& state) { run(state, name, size, extra...); }),
                          benchmark::kMicrosecond, repetitions);
        };
        add("ours", runs, ours);
        add("xerces-sax-early-stop", runs, xercesSaxEarlyStop, SaxRoad::ReusedReader);
        add("xerces-sax-early-stop-stock-memory", runs, xercesSaxEarlyStop, SaxRoad::StockMemory);
        add("xerces-sax-early-stop-small-blocks", runs, xercesSaxEarlyStop, SaxRoad::SmallBlocks);
        add("xerces-sax-early-stop-new-reader", runs, xercesSaxEarlyStop, SaxRoad::NewReader);
        add("xerces-dom", big ? 3 : runs, xercesDom);
        add("pugixml", big ? 5 : runs, pugixmlParse);
    }
    // The payloads a server checks one after the other are small; 1 KiB costs the most per
    // byte and shows best what the threads share. The bare parse on the same threads, each
    // with its own reader, shows how far the machine lets reads that share nothing of ours
    // grow.
    for (const int threads : {1, 4}) {
        const std::string suffix =
            "-" + std::to_string(threads) + (threads > 1 ? "-threads" : "-thread") + "/1KiB";
        const auto add = [&](const std::string& name, auto run) {
            configureRuns(benchmark::RegisterBenchmark(
                              name.c_str(), [=](benchmark::State& state) { run(state, name); })
                              ->Threads(threads)
                              ->UseRealTime(),
                          benchmark::kMicrosecond, smallRepetitions);
        };
        add("payload/ours" + suffix, [](benchmark::State& state, const std::string& name) {
            oursOnThreads(state, name, smallPayload);
        });
        add("payload/xerces-sax-early-stop" + suffix,
            [](benchmark::State& state, const std::string& name) {
                xercesSaxEarlyStop(state, name, smallPayload, SaxRoad::ReusedReader);
            });
    }
}

}  // namespace

}  // namespace qern::bench

int main(int argc, char** argv) {
    qern::bench::registerAll();
    return qern::bench::runBenchmarks(argc, argv);
}
