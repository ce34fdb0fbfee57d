// Where the time of a full read goes inside Xerces: the collecting SAX2 handler of the
// records benchmark over 100,000 records, with one of the settings that our reader uses
// switched on at a time, then all of them, then all but one. The settings are the source
// offsets, the progressive parse (one parseNext per token), the input that hands the parser
// small blocks first, the security manager with the declaration handler, and the scanner.
// `./bench.sh` does not run it; the README's split comes from it.

#include "bench/BenchInputs.h"
#include "bench/BenchSupport.h"
#include "bench/XercesPeers.h"
#include "util/xml/detail/MemoryInputSource.h"
#include "util/xml/detail/ParserSecurity.h"
#include "validation/ValidationDocument.h"

#include <benchmark/benchmark.h>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace qern::bench {

namespace {

struct Settings {
    bool offsets = false;
    bool progressive = false;
    bool blocks = false;
    bool security = false;
    bool wellFormednessScanner = false;
};

const std::string& document() {
    static const std::string made = writeWholeDocument(makeValidationResult(100000));
    return made;
}

// The texts of the fields, as the collecting peer keeps them; only their total counts.
class CollectHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override {
        ++depth_;
        text_.clear();
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (depth_ == 3) appendIso885915(chars, length, text_);
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        total_ += text_.size();
        --depth_;
    }
    std::size_t total() const { return total_; }

private:
    std::size_t depth_ = 0;
    std::size_t total_ = 0;
    std::string text_;
};

void collect(benchmark::State& state, const Settings& settings) {
    using xercesc::XMLUni;
    const std::string& bytes = document();
    std::unique_ptr<xercesc::SAX2XMLReader> reader = makeSaxReader();
    reader->setFeature(XMLUni::fgXercesCalculateSrcOfs, settings.offsets);
    util::xml::EntityDeclarationGuard guard;
    if (settings.security) {
        reader->setProperty(XMLUni::fgXercesSecurityManager, &util::xml::parserSecurityManager());
        reader->setDeclarationHandler(&guard);
    }
    if (settings.wellFormednessScanner) {
        reader->setProperty(XMLUni::fgXercesScannerName,
                            const_cast<XMLCh*>(XMLUni::fgWFXMLScanner));
    }
    CollectHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    for (auto _ : state) {
        std::unique_ptr<xercesc::InputSource> input =
            settings.blocks ? std::make_unique<util::xml::MemoryInputSource>(
                                  bytes.data(), bytes.size(), parserName("bench").c_str())
                            : memoryInput(bytes);
        try {
            if (settings.progressive) {
                xercesc::XMLPScanToken token;
                bool more = reader->parseFirst(*input, token);
                while (more)
                    more = reader->parseNext(token);
            } else {
                reader->parse(*input);
            }
        } catch (const xercesc::SAXParseException& e) {
            std::string message;
            appendIso885915(e.getMessage(), xercesc::XMLString::stringLen(e.getMessage()), message);
            state.SkipWithError(
                ("line " + std::to_string(e.getLineNumber()) + ": " + message).c_str());
            return;
        }
    }
    benchmark::DoNotOptimize(handler.total());
    reportBytes(state, bytes.size());
}

void registerAll() {
    const auto add = [](const std::string& name, Settings settings) {
        configureRuns(benchmark::RegisterBenchmark(
                          ("split/" + name + "/100k").c_str(),
                          [=](benchmark::State& state) { collect(state, settings); }),
                      benchmark::kMillisecond, 7);
    };
    const Settings none;
    Settings all;
    all.offsets = all.progressive = all.blocks = all.security = true;
    add("collect", none);
    const struct {
        const char* name;
        bool Settings::*setting;
    } settings[] = {
        {"offsets", &Settings::offsets},
        {"progressive", &Settings::progressive},
        {"blocks", &Settings::blocks},
        {"security", &Settings::security},
        {"wf-scanner", &Settings::wellFormednessScanner},
    };
    for (const auto& setting : settings) {
        Settings one = none;
        one.*setting.setting = true;
        add("collect+" + std::string(setting.name), one);
    }
    add("collect+ours", all);
    for (const auto& setting : settings) {
        Settings some = all;
        some.*setting.setting = !(some.*setting.setting);
        add(std::string("collect+ours") + (some.*setting.setting ? "+" : "-") + setting.name, some);
    }
}

}  // namespace

}  // namespace qern::bench

int main(int argc, char** argv) {
    qern::bench::registerAll();
    return qern::bench::runBenchmarks(argc, argv);
}
