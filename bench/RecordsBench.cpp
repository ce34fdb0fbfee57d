// Reading every field of a validation-result document of 10,000 and 100,000 records: ours
// against a bare Xerces SAX2 scan, a SAX2 parse that collects every text, a Xerces DOM
// parse walked for the same texts, and pugixml doing the same.

#include "bench/BenchInputs.h"
#include "bench/BenchSupport.h"
#include "bench/XercesPeers.h"
#include "validation/ValidationDocument.h"
#include "validation/ValidationResultReader.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLString.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace qern::bench {

namespace {

using pelu2::validationFields;
using pelu2::ValidationMessage;
using pelu2::ValidationResult;

// registerAll gives counts from 100,000 up more repetitions, and countName shortens these two to
// "10k" and "100k" in the benchmark names.
constexpr std::size_t recordCounts[] = {10000, 100000};

// The expected answer and the document written from it; every peer reads the document, and its
// check compares with the result.
struct Records {
    ValidationResult result;
    std::string document;
};

// Builds each count on first use and keeps it until the program ends, so the references handed out
// stay valid. It takes no lock, which holds as long as the benchmarks here are registered without
// Threads.
const Records& recordsOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<Records>> made;
    auto& records = made[count];
    if (!records) {
        records = std::make_unique<Records>();
        records->result = makeValidationResult(count);
        records->document = writeWholeDocument(records->result);
    }
    return *records;
}

// Follows the convention of checkOnce: an empty text means right. When the message shows the same
// counts on both sides, the difference lies in a field or in the order of records.
std::string wrongResult(const ValidationResult& got, const ValidationResult& want) {
    if (got == want) return "";
    return "wrong result: " + std::to_string(got.errors.size()) + " errors and " +
           std::to_string(got.hints.size()) + " hints, want " + std::to_string(want.errors.size()) +
           " and " + std::to_string(want.hints.size());
}

// The record and field names as the parser hands them out.
struct ParserNames {
    // Both arrays keep the order of validationFields, so an index found in either one also selects
    // the member to fill.
    ParserNames() {
        for (std::size_t k = 0; k < validationFields.size(); ++k) {
            errorFields[k] = parserName(validationFields[k].errorElement);
            hintFields[k] = parserName(validationFields[k].hintElement);
        }
    }
    std::basic_string<XMLCh> error = parserName(pelu2::validationErrorElement);
    std::basic_string<XMLCh> hint = parserName(pelu2::validationHintElement);
    std::array<std::basic_string<XMLCh>, validationFields.size()> errorFields;
    std::array<std::basic_string<XMLCh>, validationFields.size()> hintFields;

    // The same field may have a different element name in errors and in hints, so the kind of the
    // record picks the table. A name outside that table gives -1, which callers must test before
    // they shift or index with it.
    int fieldIndex(const XMLCh* name, bool isHint) const {
        const auto& fields = isHint ? hintFields : errorFields;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (xercesc::XMLString::equals(name, fields[k].c_str())) return static_cast<int>(k);
        }
        return -1;
    }
};

void ours(benchmark::State& state, const std::string& name, std::size_t count) {
    const Records& records = recordsOf(count);
    if (!checkOnce(state, name, [&] {
            // The expected result went through the writer to become this document, so equality
            // here shows that writing and reading together lose nothing.
            return wrongResult(pelu2::readValidationResult(records.document), records.result);
        })) {
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pelu2::readValidationResult(records.document));
    reportBytes(state, records.document.size());
}

class ScanHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override {
        // Never set back, so the count grows over all parses made with one handler. It can be
        // compared with the expected number only after the first parse.
        ++elements_;
    }
    std::size_t elements() const { return elements_; }

private:
    std::size_t elements_ = 0;
};

// Counts the elements only: what the parser costs before a handler does any work.
void xercesSaxScan(benchmark::State& state, const std::string& name, std::size_t count) {
    const Records& records = recordsOf(count);
    std::unique_ptr<xercesc::SAX2XMLReader> reader = makeSaxReader();
    ScanHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    // Starts at 1 for the root element, then adds one for each record and one for each field that
    // is not empty, since an empty field is expected to have no element. With 10,000 records that
    // is 1 + 10,000 + 5,000 * 7 + 5,000 * 6 = 75,001.
    std::size_t want = 1;
    for (const auto* list : {&records.result.errors, &records.result.hints}) {
        for (const ValidationMessage& message : *list) {
            ++want;
            for (const auto& field : validationFields) {
                if (!(message.*field.member).empty()) ++want;
            }
        }
    }
    const bool right = checkOnce(state, name, [&]() -> std::string {
        // The input source is a temporary that lives until parse returns, so each parse gets a new
        // one over the same bytes.
        reader->parse(*memoryInput(records.document));
        if (handler.elements() == want) return "";
        return "counted " + std::to_string(handler.elements()) + " elements, want " +
               std::to_string(want);
    });
    if (!right) return;
    for (auto _ : state)
        reader->parse(*memoryInput(records.document));
    benchmark::DoNotOptimize(handler.elements());
    reportBytes(state, records.document.size());
}

// Builds the same records as ours: every field from the first occurrence of its element.
class CollectHandler : public xercesc::DefaultHandler {
public:
    // Must be called before each parse, because the pointers would otherwise still lead into the
    // result of the previous read. hint_ and seen_ need no reset: startElement sets them at a
    // record before a field uses them.
    void reset(ValidationResult& result) {
        result_ = &result;
        depth_ = 0;
        message_ = nullptr;
        target_ = nullptr;
    }

    void startElement(const XMLCh* const, const XMLCh* const localName, const XMLCh* const,
                      const xercesc::Attributes&) override {
        // Counted before the tests, so the root is at depth 1, records at 2 and their fields at 3.
        ++depth_;
        if (depth_ == 2) {
            hint_ = xercesc::XMLString::equals(localName, names_.hint.c_str());
            const bool error =
                !hint_ && xercesc::XMLString::equals(localName, names_.error.c_str());
            // Stays null for an element that is neither error nor hint, which makes the depth 3
            // branch pass over its children.
            message_ = nullptr;
            if (hint_ || error) {
                auto& list = hint_ ? result_->hints : result_->errors;
                // Growing the list may move earlier messages, but only the newest one is pointed
                // to, and no other is added while its element is open.
                message_ = &list.emplace_back();
                seen_ = 0;
            }
        } else if (depth_ == 3 && message_ != nullptr) {
            const int k = names_.fieldIndex(localName, hint_);
            // One bit per field, so validationFields must not have more entries than unsigned has
            // bits. For k = 3 the first occurrence turns seen_ from 0 to 8; a second finds the bit
            // set, target_ stays null and its text is dropped.
            if (k >= 0 && (seen_ & (1u << k)) == 0) {
                seen_ |= 1u << k;
                target_ = &(message_->*validationFields[static_cast<std::size_t>(k)].member);
            }
        }
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        // Appends because the parser may deliver one text in several calls, for instance around an
        // escaped character. The depth test leaves out text of elements nested inside a field.
        if (target_ != nullptr && depth_ == 3) appendIso885915(chars, length, *target_);
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        // Tested before the decrement, while depth_ is still that of the element being closed.
        // Clearing target_ keeps whitespace and unknown fields that follow from adding to this
        // field.
        if (depth_ == 3) target_ = nullptr;
        if (depth_ == 2) message_ = nullptr;
        --depth_;
    }

private:
    const ParserNames names_;
    ValidationResult* result_ = nullptr;
    std::size_t depth_ = 0;
    bool hint_ = false;
    // Points into a list of *result_, as target_ points into this message; both hold only while
    // the record is open.
    ValidationMessage* message_ = nullptr;
    unsigned seen_ = 0;
    std::string* target_ = nullptr;
};

void xercesSaxCollect(benchmark::State& state, const std::string& name, std::size_t count) {
    const Records& records = recordsOf(count);
    std::unique_ptr<xercesc::SAX2XMLReader> reader = makeSaxReader();
    CollectHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    // Reader and handler are reused across reads, so their setup is not timed; the result and the
    // input source are new for each read.
    const auto readOnce = [&] {
        ValidationResult result;
        handler.reset(result);
        reader->parse(*memoryInput(records.document));
        return result;
    };
    if (!checkOnce(state, name, [&] { return wrongResult(readOnce(), records.result); })) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, records.document.size());
}

void xercesDom(benchmark::State& state, const std::string& name, std::size_t count) {
    const Records& records = recordsOf(count);
    std::unique_ptr<xercesc::XercesDOMParser> parser = makeDomParser();
    const ParserNames names;
    // Walks the finished tree with the same rules as CollectHandler: unknown records and fields
    // are skipped, and the first occurrence of a field wins.
    const auto readOnce = [&] {
        ValidationResult result;
        parser->parse(*memoryInput(records.document));
        const xercesc::DOMElement* root = parser->getDocument()->getDocumentElement();
        for (const xercesc::DOMElement* record = root->getFirstElementChild(); record != nullptr;
             record = record->getNextElementSibling()) {
            const bool hint =
                xercesc::XMLString::equals(record->getLocalName(), names.hint.c_str());
            if (!hint && !xercesc::XMLString::equals(record->getLocalName(), names.error.c_str())) {
                continue;
            }
            ValidationMessage& message = (hint ? result.hints : result.errors).emplace_back();
            // Starts afresh for each record, as a field may occur once in every one of them.
            unsigned seen = 0;
            for (const xercesc::DOMElement* field = record->getFirstElementChild();
                 field != nullptr; field = field->getNextElementSibling()) {
                const int k = names.fieldIndex(field->getLocalName(), hint);
                if (k < 0 || (seen & (1u << k)) != 0) continue;
                seen |= 1u << k;
                // The text belongs to the document, so it is transcoded into the message before
                // the pool is reset below.
                const XMLCh* text = field->getTextContent();
                appendIso885915(text, xercesc::XMLString::stringLen(text),
                                message.*validationFields[static_cast<std::size_t>(k)].member);
            }
        }
        // Without this the parser would hold the tree of every iteration, and memory would grow
        // with the length of the run.
        parser->resetDocumentPool();
        return result;
    };
    if (!checkOnce(state, name, [&] { return wrongResult(readOnce(), records.result); })) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, records.document.size());
}

// Counterpart of ParserNames::fieldIndex for pugixml, whose names are plain char strings and
// compare with the table directly, without conversion.
int pugiFieldIndex(const char* name, bool hint) {
    for (std::size_t k = 0; k < validationFields.size(); ++k) {
        const char* field =
            hint ? validationFields[k].hintElement : validationFields[k].errorElement;
        if (std::strcmp(name, field) == 0) return static_cast<int>(k);
    }
    return -1;
}

void pugixmlParse(benchmark::State& state, const std::string& name, std::size_t count) {
    const Records& records = recordsOf(count);
    const auto readOnce = [&] {
        ValidationResult result;
        // Automatic encoding: the bytes pass as they are, so values keep ISO-8859-15.
        pugi::xml_document document;
        // A failed parse gives an empty result, which the check then reports as 0 errors and 0
        // hints against the 5,000 of each wanted at 10,000 records.
        if (!document.load_buffer(records.document.data(), records.document.size())) {
            return result;
        }
        for (const pugi::xml_node record :
             document.child(pelu2::validationRootElement).children()) {
            const bool hint = std::strcmp(record.name(), pelu2::validationHintElement) == 0;
            // Nodes that are not elements, such as text between records, have an empty name in
            // pugixml and are skipped here too.
            if (!hint && std::strcmp(record.name(), pelu2::validationErrorElement) != 0) continue;
            ValidationMessage& message = (hint ? result.hints : result.errors).emplace_back();
            unsigned seen = 0;
            for (const pugi::xml_node field : record.children()) {
                const int k = pugiFieldIndex(field.name(), hint);
                if (k < 0 || (seen & (1u << k)) != 0) continue;
                seen |= 1u << k;
                // Copies the value into the message, since child_value points into the document,
                // which is destroyed when readOnce returns. An element without text gives an empty
                // string.
                message.*validationFields[static_cast<std::size_t>(k)].member = field.child_value();
            }
        }
        return result;
    };
    if (!checkOnce(state, name, [&] { return wrongResult(readOnce(), records.result); })) return;
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
    reportBytes(state, records.document.size());
}

void registerAll() {
    for (const std::size_t count : recordCounts) {
        const std::string suffix = "/" + countName(count);
        // The registered lambda copies name, count and run, because these locals are gone by the
        // time the benchmarks run. A name comes out as "records/ours/10k".
        const auto add = [&](const std::string& peer, auto run) {
            const std::string name = "records/" + peer + suffix;
            // More repetitions at 100,000 records than at 10,000, though the DOM takes a
            // second each: with five, one busy spell on the shared machine moved the median
            // of the figure by a fifth, and with nine still by a tenth.
            configureRuns(
                benchmark::RegisterBenchmark(
                    name.c_str(), [=](benchmark::State& state) { run(state, name, count); }),
                benchmark::kMillisecond, count >= 100000 ? 15 : 9);
        };
        add("ours", ours);
        add("xerces-sax-scan", xercesSaxScan);
        add("xerces-sax-collect", xercesSaxCollect);
        add("xerces-dom", xercesDom);
        add("pugixml", pugixmlParse);
    }
}

}  // namespace

}  // namespace qern::bench

// Registration has to come first, since runBenchmarks runs only what is registered by then.
// Registering creates no parser: the benchmark functions do that themselves, after runBenchmarks
// has set up the XML platform.
int main(int argc, char** argv) {
    qern::bench::registerAll();
    return qern::bench::runBenchmarks(argc, argv);
}
