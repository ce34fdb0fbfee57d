// Writing a validation-result document of 10,000 records: our writer against the same
// bytes appended by hand to a string, the floor of any writer.

#include "bench/BenchInputs.h"
#include "bench/BenchSupport.h"
#include "host/HostTransfer.h"
#include "validation/ValidationDocument.h"
#include "validation/ValidationResultReader.h"
#include "validation/ValidationResultWriter.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace qern::bench {

namespace {

using pelu2::validationFields;
using pelu2::ValidationMessage;
using pelu2::ValidationResult;

// Both benchmarks, their checks and the suffix of their names use this one count, so the times
// compare like with like.
constexpr std::size_t recordCount = 10000;

// Built on the first call and shared afterwards. Both benchmarks call this before their timed
// loop, so making the records is never part of a measured time.
const ValidationResult& records() {
    static const ValidationResult made = makeValidationResult(recordCount);
    return made;
}

// Escaping in runs: the stretch up to the next special character goes out in one append.
void appendEscaped(std::string& out, const std::string& text) {
    // Everything before `run` is already in `out`. For "a<b" the loop appends "a" and "&lt;" and
    // moves `run` to "b", which the append after the loop writes. A text without special
    // characters goes out whole in that last append.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* at = run; at != end; ++at) {
        const char* entity = *at == '&'   ? "&amp;"
                             : *at == '<' ? "&lt;"
                             : *at == '>' ? "&gt;"
                                          : nullptr;
        if (entity == nullptr) continue;
        out.append(run, at);
        out += entity;
        run = at + 1;
    }
    out.append(run, end);
}

// Only the text is escaped, so `name` must be a plain element name. The line break and indent come
// before the field, which is why the closing tag of a record brings its own.
void appendField(std::string& out, const char* name, const std::string& text) {
    out += "\r\n\t\t<";
    out += name;
    out += '>';
    appendEscaped(out, text);
    out += "</";
    out += name;
    out += '>';
}

// The document our writer makes of `result` with every list wanted and no limit reached,
// built from plain appends; `reserve` sizes the output first.
std::string appendDocument(const ValidationResult& result, bool reserve) {
    std::string out;
    if (reserve) {
        // An estimate: a text of 10 bytes counts as 58, the extra 48 being room for its tags and
        // indent. Empty fields count too although they are mostly left out, while the growth from
        // escaping does not, so the string may still have to grow.
        std::size_t size = 256;
        for (const auto* list : {&result.errors, &result.hints}) {
            for (const ValidationMessage& message : *list) {
                size += 48;
                for (const auto& field : validationFields)
                    size += (message.*field.member).size() + 48;
            }
        }
        out.reserve(size);
    }
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n<";
    out += pelu2::validationRootElement;
    out += " xmlns=\"";
    out += pelu2::validationNamespace;
    out += "\">";
    for (const ValidationMessage& error : result.errors) {
        out += "\r\n\t<";
        out += pelu2::validationErrorElement;
        out += '>';
        // An error always carries this field, with "-" for an empty value, so the loop below
        // starts at 1. This relies on entry 0 of the table being the one for `nutzdatenticket`.
        appendField(out, validationFields[0].errorElement,
                    error.nutzdatenticket.empty() ? "-" : error.nutzdatenticket);
        for (std::size_t k = 1; k < validationFields.size(); ++k) {
            const std::string& text = error.*validationFields[k].member;
            if (!text.empty()) appendField(out, validationFields[k].errorElement, text);
        }
        out += "\r\n\t</";
        out += pelu2::validationErrorElement;
        out += '>';
    }
    for (const ValidationMessage& hint : result.hints) {
        out += "\r\n\t<";
        out += pelu2::validationHintElement;
        out += '>';
        // Unlike an error, a hint has no field that must appear: an empty first field is skipped
        // like the others.
        for (const auto& field : validationFields) {
            const std::string& text = hint.*field.member;
            if (!text.empty()) appendField(out, field.hintElement, text);
        }
        out += "\r\n\t</";
        out += pelu2::validationHintElement;
        out += '>';
    }
    // One error or one hint is enough to leave out the success element, so the root element always
    // has a child.
    if (result.errors.empty() && result.hints.empty()) {
        out += "\r\n\t<";
        out += pelu2::validationSuccessElement;
        out += "/>";
    }
    out += "\r\n</";
    out += pelu2::validationRootElement;
    out += '>';
    return out;
}

void ours(benchmark::State& state, const std::string& name) {
    const ValidationResult& result = records();
    // Held to the end of the function so that it spans both the check and the timed loop.
    const RaisedLimits limits;
    // The lambda returns what went wrong, or an empty text if nothing did. Comparing with the
    // appended document ties both benchmarks to the same bytes, and reading back shows that no
    // value was lost.
    const bool right = checkOnce(state, name, [&]() -> std::string {
        plugin2::host::TransferState transferState;
        const std::string written = pelu2::writeValidationResult(transferState, result);
        if (written != appendDocument(result, false)) return "differs from the appended one";
        if (pelu2::readValidationResult(written) != result) return "does not read back";
        return "";
    });
    if (!right) return;
    std::size_t size = 0;
    for (auto _ : state) {
        // A new state for each round keeps one write from building on the last; making and
        // destroying it counts towards the time.
        plugin2::host::TransferState transferState;
        const std::string written = pelu2::writeValidationResult(transferState, result);
        size = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    reportBytes(state, size);
}

// The check runs with the same `reserve` as the loop, so the variant that is timed is the one
// compared with our writer.
void appends(benchmark::State& state, const std::string& name, bool reserve) {
    const ValidationResult& result = records();
    if (!checkOnce(state, name, [&]() -> std::string {
            return appendDocument(result, reserve) == writeWholeDocument(result)
                       ? ""
                       : "differs from our writer's";
        })) {
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string written = appendDocument(result, reserve);
        size = written.size();
        // Without this use of the result the compiler could drop work whose outcome nobody reads.
        benchmark::DoNotOptimize(written.data());
    }
    reportBytes(state, size);
}

void registerAll() {
    const std::string suffix = "/" + countName(recordCount);
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        configureRuns(benchmark, benchmark::kMillisecond, 9);
    };
    const std::string oursName = "writer/ours" + suffix;
    // The lambda copies the name because it runs from `runBenchmarks`, when the locals of this
    // function are gone.
    configure(benchmark::RegisterBenchmark(
        oursName.c_str(), [=](benchmark::State& state) { ours(state, oursName); }));
    for (const bool reserve : {false, true}) {
        const std::string name =
            std::string(reserve ? "writer/appends-reserved" : "writer/plain-appends") + suffix;
        configure(benchmark::RegisterBenchmark(
            name.c_str(), [=](benchmark::State& state) { appends(state, name, reserve); }));
    }
}

}  // namespace

}  // namespace qern::bench

int main(int argc, char** argv) {
    // Registration has to come first, since only registered benchmarks can be run.
    qern::bench::registerAll();
    return qern::bench::runBenchmarks(argc, argv);
}
