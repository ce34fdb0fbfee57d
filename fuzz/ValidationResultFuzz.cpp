// Bytes read as a validation-result document, with the record queries of its reader.
// What reads back is written again and read once more: every record must come back
// with its fields, the empty ticket of an error as "-".

#include "FuzzSupport.h"

#include "host/HostSettings.h"
#include "host/HostTransfer.h"
#include "validation/ValidationResultReader.h"
#include "validation/ValidationResultWriter.h"
#include "validation/XmlError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using qern::fuzz::isDocumentedReadError;

// XML 1.1 documents may carry control characters as references, and a carriage return
// becomes a line feed when read again; the writer passes text through as it is, so such
// values do not come back and are left out of the comparison.
bool writableAsIs(const pelu2::ValidationResult& result) {
    const auto plain = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 || byte == '\t' || byte == '\n';
        });
    };
    for (const auto* list : {&result.errors, &result.hints}) {
        for (const auto& message : *list) {
            for (const auto& field : pelu2::validationFields) {
                if (!plain(message.*field.member)) return false;
            }
        }
    }
    return true;
}

pelu2::ValidationResult readOrNothing(const std::string& text, bool& read) {
    read = false;
    try {
        pelu2::ValidationResult result = pelu2::readValidationResult(text);
        read = true;
        return result;
    } catch (const pelu2::XmlError& e) {
        QERN_FUZZ_CHECK(std::string(e.what()) == "Fehler beim Einlesen des XML-Dokuments");
    } catch (const std::runtime_error& e) {
        if (!isDocumentedReadError(e)) throw;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    bool read = false;
    const pelu2::ValidationResult first =
        readOrNothing(std::string(reinterpret_cast<const char*>(data), size), read);
    if (!read || !writableAsIs(first)) return 0;

    namespace host = qern::plugin2::host;
    host::HostSettings settings;
    settings.set("validieren.fehler_max", std::numeric_limits<int>::max());
    settings.set("validieren.hinweise_max", std::numeric_limits<int>::max());
    host::HintPolicy policy(true);
    const host::HostFactoryFuncs funcs(&settings, &policy);
    host::TransferState state;
    const std::string written = pelu2::writeValidationResult(state, first);

    bool readAgain = false;
    const pelu2::ValidationResult second = readOrNothing(written, readAgain);
    QERN_FUZZ_CHECK(readAgain);
    pelu2::ValidationResult expected = first;
    for (auto& error : expected.errors) {
        if (error.nutzdatenticket.empty()) error.nutzdatenticket = "-";
    }
    QERN_FUZZ_CHECK(second == expected);
    return 0;
}
