#include "util/xml/detail/XmlProcessState.h"

#include "util/xml/XPath.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/XmlReaderState.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>

#include <pthread.h>

#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>

namespace qern::util::xml {

namespace {

using xercesc::XMLPlatformUtils;

[[noreturn]] void throwNoTranscoder() {
    throw XmlSetupError(std::string("StrX Internal Error: Could not create ") + kIso885915 +
                        "-std::string transcoder.");
}

// Xerces' own panic handler ends the process, which is the host's; a platform that can't
// be set up (memory ran out half-way, say) fails the read instead.
class ThrowingPanicHandler : public xercesc::PanicHandler {
public:
    void panic(const PanicReasons) override { throwNoTranscoder(); }
};

// Without an error handler the DOM parser returns a partial document for a fragment that
// is not well formed, and a broken value would pass as a good one.
class ThrowingErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException& e) override { throw e; }
    void resetErrors() override {}
};

enum class SetUp { Ready, OutOfMemory, Failed };

void destroyThreadState(void* state) {
    delete static_cast<XmlThreadState*>(state);
}

}  // namespace

XmlProcessState::XmlProcessState()
    : panicHandler_(std::make_unique<ThrowingPanicHandler>()),
      securityManager_(std::make_unique<xercesc::SecurityManager>()) {
    securityManager_->setEntityExpansionLimit(kEntityExpansionLimit);
}

XmlProcessState& XmlProcessState::get() {
    // Xerces counts a set-up that failed half-way as done, and can neither finish nor undo
    // it: a second Initialize would hand out a platform without its services. So the set-up
    // runs once, whatever its outcome, and every later call answers with that outcome.
    static std::once_flag once;
    static XmlProcessState* state = nullptr;
    static SetUp outcome = SetUp::Failed;
    // The call that tried passes on what went wrong as it was thrown.
    std::exception_ptr failure;
    std::call_once(once, [&failure] {
        try {
            std::unique_ptr<XmlProcessState> made(new XmlProcessState());
            XMLPlatformUtils::Initialize("de_DE.ISO-8859-15", nullptr, made->panicHandler_.get(),
                                         XMLPlatformUtils::fgMemoryManager);
            state = made.release();
            outcome = SetUp::Ready;
        } catch (const xercesc::OutOfMemoryException&) {
            outcome = SetUp::OutOfMemory;
            failure = std::make_exception_ptr(BadAllocation());
        } catch (const std::bad_alloc&) {
            outcome = SetUp::OutOfMemory;
            failure = std::current_exception();
        } catch (...) {
            outcome = SetUp::Failed;
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    switch (outcome) {
        case SetUp::Ready:
            return *state;
        case SetUp::OutOfMemory:
            throw BadAllocation();
        case SetUp::Failed:
            break;
    }
    throwNoTranscoder();
}

FragmentParserSlot::FragmentParserSlot() : errorHandler(std::make_unique<ThrowingErrorHandler>()) {}

FragmentParserSlot::~FragmentParserSlot() = default;

XmlThreadState::XmlThreadState() = default;

XmlThreadState::~XmlThreadState() = default;

XmlThreadState& XmlThreadState::get() {
    // A thread_local object with a destructor would say this in one line, but mingw-w64
    // frees the storage of such objects before it runs their destructors, and the parsers
    // in it then crash as their thread ends. So the thread-local is a plain pointer, and a
    // thread key owns the state: its destructor gets the state when the thread ends.
    thread_local XmlThreadState* current = nullptr;
    if (current != nullptr) return *current;
    static const pthread_key_t key = [] {
        pthread_key_t made;
        if (pthread_key_create(&made, destroyThreadState) != 0) throw std::bad_alloc();
        return made;
    }();
    std::unique_ptr<XmlThreadState> made(new XmlThreadState());
    if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
    current = made.release();
    return *current;
}

std::unique_ptr<XmlReaderState> XmlThreadState::takeIdleState() {
    if (idleStates_.empty()) return std::make_unique<XmlReaderState>();
    std::unique_ptr<XmlReaderState> state = std::move(idleStates_.back());
    idleStates_.pop_back();
    return state;
}

void XmlThreadState::giveIdleState(std::unique_ptr<XmlReaderState> state) noexcept {
    // A state that can't be kept, also for want of memory, is destroyed instead and the next
    // read makes a new one.
    if (idleStates_.size() >= kIdleStatesKept || !state->recycle()) return;
    try {
        idleStates_.push_back(std::move(state));
    } catch (const std::bad_alloc&) {
    }
}

xercesc::XMLTranscoder& XmlThreadState::latinTranscoder() {
    XmlProcessState::get();
    if (latinTranscoder_) return *latinTranscoder_;
    try {
        xercesc::XMLTransService::Codes code = xercesc::XMLTransService::Ok;
        std::unique_ptr<xercesc::XMLTranscoder> made(
            XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
                kIso885915, code, 4096, XMLPlatformUtils::fgMemoryManager));
        if (code != xercesc::XMLTransService::Ok || !made) throwNoTranscoder();
        latinTranscoder_ = std::move(made);
    } catch (const xercesc::OutOfMemoryException&) {
        throw BadAllocation();
    }
    return *latinTranscoder_;
}

std::shared_ptr<const XmlValueTranscoder> XmlThreadState::valueTranscoder(
    const std::string& sourceEncoding, const std::string& outputEncoding, std::string& failedName) {
    // Making the two transcoders costs about as much as reading a payload's header. Names
    // that fail are not kept.
    for (const auto& known : valueTranscoders_) {
        if (known->sourceEncoding() == sourceEncoding &&
            known->outputEncoding() == outputEncoding) {
            return known;
        }
    }
    auto fresh = XmlValueTranscoder::make(sourceEncoding, outputEncoding, failedName);
    if (fresh && valueTranscoders_.size() < kValueTranscodersKept) {
        valueTranscoders_.push_back(fresh);
    }
    return fresh;
}

ParsedPath XmlThreadState::parsedPath(const std::string& text) {
    // Parsing the paths, and copying text and pattern for every read, costs more than the
    // rest of setting up a read.
    for (const ParsedPath& parsed : parsedPaths_) {
        if (*parsed.text == text) return parsed;
    }
    auto pattern = std::make_shared<const XPath>(text);
    ParsedPath parsed{std::make_shared<const std::string>(text), std::move(pattern)};
    if (parsedPaths_.size() < kParsedPathsKept) parsedPaths_.push_back(parsed);
    return parsed;
}

const XMLCh* XmlThreadState::expectedEncodingName(const std::string& name) {
    if (!expectedWide_ || name != expectedName_) {
        expectedWide_ = std::make_unique<WideString>(toWideString(name));
        expectedName_ = name;
    }
    return expectedWide_->data();
}

}  // namespace qern::util::xml
