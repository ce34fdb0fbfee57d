// Payload bytes as the data-processing service reads them. The two recipient queries are
// read once as the service does, stopping as soon as both have their match, and once with
// a repeated query that keeps the read going to the end; wherever both reads found a
// place they must agree on it, and wherever a span they found is decoded directly, in any
// pair of encodings, the parse must give the same bytes. Every place is found the same
// whether the markup is followed in the bytes or the parser counts offsets. The service
// itself then reads and routes the payload.

#include "FuzzSupport.h"
#include "PlaceRoads.h"
#include "ValueRoads.h"

#include "host/HostTransfer.h"
#include "host/RecipientResolver.h"
#include "host/ServiceCompanion.h"
#include "plugin/NdhProcessingService.h"
#include "util/xml/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace qern::util::xml;
using qern::fuzz::isDocumentedReadError;

constexpr char recipientPath[] =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";
constexpr char recipientKindPath[] =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]/@id";

struct Span {
    bool found = false;
    const char* start = nullptr;
    std::uint32_t length = 0;
    bool operator==(const Span& o) const {
        return found == o.found && start == o.start && length == o.length;
    }
};

Span spanOf(const XmlReadResult& result, std::int32_t handle) {
    Span span;
    span.found = result.fragment(handle, span.start, span.length);
    return span;
}

// The value, or the documented message of a value that can't be resolved.
std::string valueOf(const XmlReadResult& result, std::int32_t handle) {
    try {
        return "value:" + result.value(handle);
    } catch (const std::runtime_error& e) {
        if (!isDocumentedReadError(e)) throw;
        return std::string("error:") + e.what();
    }
}

struct Reads {
    XmlReadResult early;
    XmlReadResult full;
    bool threw = false;
};

Reads readBoth(const char* text, std::uint32_t length, const std::string& encoding) {
    XmlQuery early;
    early.add(XmlQuery(recipientPath, 1));
    early.add(XmlQuery(recipientKindPath, 1));
    XmlQuery full = early;
    // A query without a limit is never satisfied, so this read runs to the end.
    full.add(XmlQuery(recipientPath, -1));
    Reads reads;
    try {
        reads.early = readXml(text, length, early, "", nullptr, encoding);
    } catch (const std::runtime_error& e) {
        if (!isDocumentedReadError(e)) throw;
        reads.threw = true;
    }
    try {
        reads.full = readXml(text, length, full, "", nullptr, encoding);
    } catch (const std::runtime_error& e) {
        if (!isDocumentedReadError(e)) throw;
        // A name outside ISO-8859-15 further on is seen only by the read that goes on.
        reads.threw = true;
    }
    return reads;
}

void checkValueRoads(const XmlReadResult& result) {
    for (std::int32_t handle = 0; handle < 3; ++handle) {
        for (const XmlFragment& span : result.fragments(handle))
            qern::fuzz::checkDirectRoadInEveryPair(span.start, span.length);
    }
}

void compare(const Reads& reads) {
    if (reads.threw) return;
    const XmlReadResult& early = reads.early;
    const XmlReadResult& full = reads.full;
    checkValueRoads(early);
    checkValueRoads(full);
    const bool stoppedEarly = early.found(0) && early.found(1);
    if (!stoppedEarly) {
        // Neither read stopped before the other: they saw the same tokens.
        QERN_FUZZ_CHECK(early.errorKind() == full.errorKind());
        QERN_FUZZ_CHECK(early.errorText() == full.errorText());
        QERN_FUZZ_CHECK(spanOf(early, 0) == spanOf(full, 0));
        QERN_FUZZ_CHECK(spanOf(early, 1) == spanOf(full, 1));
    } else if (full.errorKind() == XmlReadResult::ErrorKind::NoError ||
               full.errorKind() == XmlReadResult::ErrorKind::ParseError) {
        // Errors past the header are not seen by the early read, but the full read keeps
        // what it found before them.
        QERN_FUZZ_CHECK(spanOf(early, 0) == spanOf(full, 0));
        QERN_FUZZ_CHECK(spanOf(early, 1) == spanOf(full, 1));
    }
    if (full.errorKind() == XmlReadResult::ErrorKind::NoError ||
        full.errorKind() == XmlReadResult::ErrorKind::ParseError) {
        QERN_FUZZ_CHECK(spanOf(full, 2) == spanOf(full, 0));
    }
    for (std::int32_t handle = 0; handle < 2; ++handle) {
        if (early.found(handle) && full.found(handle) && !early.hasError() && !full.hasError()) {
            QERN_FUZZ_CHECK(valueOf(early, handle) == valueOf(full, handle));
        }
    }
}

void sendThroughTheService(const std::string& payload, const XmlReadResult& read, bool readThrew) {
    namespace host = qern::plugin2::host;
    namespace status = qern::plugin2::iface::status;
    pelu2::NdhProcessingService service(nullptr, new host::ServiceCompanion());
    host::HostTransfer transfer(payload);
    qern::plugin2::iface::Status answer = -1;
    try {
        answer = service.readNutzdaten(&transfer, std::string());
    } catch (const std::runtime_error& e) {
        // Resolving a value is the one failure the service lets through to the host.
        if (!isDocumentedReadError(e)) throw;
        return;
    }
    if (readThrew) return;
    if (read.hasError()) {
        QERN_FUZZ_CHECK(answer == status::payloadUnreadable);
        return;
    }
    QERN_FUZZ_CHECK((answer == status::ok) == (read.found(0) && read.found(1)));
    if (answer != status::ok) return;
    host::RecipientResolver resolver({{28, {"08", "Baden-Wuerttemberg"}}, {11, {"11", "Berlin"}}});
    std::string document;
    const auto prepared = service.prepareTransfer(&transfer, &resolver, std::string(), document);
    QERN_FUZZ_CHECK(prepared == status::ok || prepared == status::noLandDerivable);
    QERN_FUZZ_CHECK((prepared == status::ok) == !document.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const auto length = static_cast<std::uint32_t>(size);
    // The service's read, and a read that lets the document's declaration decide.
    const Reads service = readBoth(payload.data(), length, "ISO-8859-15");
    compare(service);
    compare(readBoth(payload.data(), length, ""));
    qern::fuzz::checkPlaceRoads(payload, "ISO-8859-15");
    qern::fuzz::checkPlaceRoads(payload, "");
    sendThroughTheService(payload, service.early, service.threw);
    return 0;
}
