/*
 * Converts between Xerces' XMLCh text and byte strings in the encoding kIso885915. Narrowing first
 * tries assignAsciiString, which needs no transcoder; longer or non-ASCII text goes on to
 * transcodeNarrow. That function and toWideString both use the one transcoder cached by
 * sharedTranscoder, which sets up the Xerces platform before its first use.
 */
#include "util/xml/Transcoding.h"

#include "util/Lexical.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace qern::util::xml {

namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLTranscoder;

// The cached pointer counts only while name equals kIso885915; clearing the name invalidates the
// cache but leaves the transcoder itself alive.
struct SharedTranscoder {
    XMLTranscoder* transcoder = nullptr;
    std::string name;
};

SharedTranscoder& shared() {
    static SharedTranscoder instance;
    return instance;
}

void clearSharedName() {
    shared().name.clear();
}

// The switch in initialisePlatform relies on this not returning: its Failed case has no break and
// would run on into NotYet.
[[noreturn]] void throwNoTranscoder() {
    throw std::runtime_error(std::string("StrX Internal Error: Could not create ") + kIso885915 +
                             "-std::string transcoder.");
}

// Xerces' own panic handler ends the process, which is the host's; a platform that can't
// be set up (memory ran out half-way, say) fails the read instead.
class ThrowingPanicHandler : public xercesc::PanicHandler {
public:
    void panic(const PanicReasons) override { throwNoTranscoder(); }
};

void initialisePlatform() {
    enum class Platform { NotYet, Ready, OutOfMemory, Failed };
    static Platform platform = Platform::NotYet;
    // Xerces counts a set-up that failed half-way as done, and can neither finish nor undo
    // it: a second Initialize would hand out a platform without its services. Once it
    // failed, every later call fails the same way instead of crashing.
    switch (platform) {
        case Platform::Ready:
            return;
        case Platform::OutOfMemory:
            throw BadAllocation();
        case Platform::Failed:
            throwNoTranscoder();
        case Platform::NotYet:
            break;
    }
    try {
        // Made once and not deleted, because Xerces keeps the pointer beyond this call.
        static auto* const panicHandler = new ThrowingPanicHandler();
        XMLPlatformUtils::Initialize("de_DE.ISO-8859-15", nullptr, panicHandler,
                                     XMLPlatformUtils::fgMemoryManager);
    } catch (const xercesc::OutOfMemoryException&) {
        platform = Platform::OutOfMemory;
        throw BadAllocation();
    } catch (const std::bad_alloc&) {
        platform = Platform::OutOfMemory;
        throw;
    } catch (...) {
        // The first caller gets the original exception. Only the outcome is stored, so later
        // callers get the one from throwNoTranscoder.
        platform = Platform::Failed;
        throw;
    }
    platform = Platform::Ready;
    std::atexit(clearSharedName);
}

// Replaces each unit above 127 by '?', even a letter the target encoding could hold, and a
// surrogate pair becomes two of them.
std::string lenientNarrow(const XMLCh* text) {
    std::string out;
    for (const XMLCh* unit = text; *unit != 0; ++unit) {
        out.push_back(*unit > 127 ? '?' : static_cast<char>(*unit & 0xFF));
    }
    return out;
}

std::string transcodeNarrow(const XMLCh* text, bool strict) {
    try {
        // The first call initialises the platform, which makes the memory manager.
        XMLTranscoder* const transcoder = sharedTranscoder();
        xercesc::TranscodeToStr converted(text, transcoder, XMLPlatformUtils::fgMemoryManager);
        // Copied here because the buffer belongs to converted and is freed with it.
        return std::string(reinterpret_cast<const char*>(converted.str()));
    } catch (const xercesc::OutOfMemoryException&) {
        throw BadAllocation();
    } catch (const xercesc::XMLException& e) {
        if (!strict) return lenientNarrow(text);
        std::string message;
        try {
            // The exception's own text may fail to convert as well; it is then left out, so that
            // the original error with its code still reaches the caller.
            message = toNarrowString(e.getMessage(), true);
        } catch (const std::exception&) {
            message.clear();
        }
        throw std::runtime_error(std::string("Fehler beim Transkodieren von Unicode zu ") +
                                 kIso885915 + ". Nachricht: \"" + message +
                                 "\" Fehlercode: " + toString(static_cast<int>(e.getCode())));
    }
}

}  // namespace

XMLTranscoder* sharedTranscoder() {
    // Must come first: the transcoding service and memory manager used below exist only once the
    // platform is set up.
    initialisePlatform();
    SharedTranscoder& cache = shared();
    if (cache.name == kIso885915 && cache.transcoder != nullptr) return cache.transcoder;
    // Set ahead of the attempt; the failure branches below clear it again, so that the next call
    // tries anew.
    cache.name = kIso885915;
    try {
        xercesc::XMLTransService::Codes code = xercesc::XMLTransService::Ok;
        XMLTranscoder* made = XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            kIso885915, code, 4096, XMLPlatformUtils::fgMemoryManager);
        if (code != xercesc::XMLTransService::Ok || made == nullptr) {
            delete made;
            cache.name.clear();
            cache.transcoder = nullptr;
            throwNoTranscoder();
        }
        // A transcoder from an earlier cache generation is kept alive: callers may hold it.
        cache.transcoder = made;
    } catch (const xercesc::OutOfMemoryException&) {
        cache.name.clear();
        throw BadAllocation();
    }
    return cache.transcoder;
}

// The fast path for up to 127 as the highest unit and at most 128 units. Returns false with out
// untouched if the text doesn't qualify, so the caller can still transcode it.
bool assignAsciiString(const XMLCh* text, std::string& out) {
    char buffer[128];
    XMLCh all = 0;
    std::size_t length = 0;
    for (; text[length] != 0 && length < sizeof buffer; ++length) {
        // Collects the bits of all units, so one comparison after the loop finds any non-ASCII
        // unit.
        all |= text[length];
        buffer[length] = static_cast<char>(text[length]);
    }
    // A unit other than 0 here means the buffer filled up first: 128 units pass, 129 do not.
    if (all > 127 || text[length] != 0) return false;
    out.assign(buffer, length);
    return true;
}

std::string toNarrowString(const XMLCh* text, bool strict) {
    if (text == nullptr || *text == 0) return std::string();
    std::string out;
    if (assignAsciiString(text, out)) return out;
    return transcodeNarrow(text, strict);
}

void assignNarrowString(const XMLCh* text, std::string& out) {
    if (text == nullptr) {
        out.clear();
        return;
    }
    // Strict, so a character that can't be converted throws; out then keeps its old value, as it
    // is assigned only after the conversion has succeeded.
    if (!assignAsciiString(text, out)) out = transcodeNarrow(text, true);
}

WideString toWideString(const char* text, std::size_t length) {
    std::unique_ptr<XMLCh[]> units(new XMLCh[length + 1]);
    std::unique_ptr<unsigned char[]> sizes(new unsigned char[length + 2]);
    XMLSize_t eaten = 0;
    const XMLSize_t made =
        sharedTranscoder()->transcodeFrom(reinterpret_cast<const XMLByte*>(text), length,
                                          units.get(), length + 1, eaten, sizes.get());
    // A one-byte encoding gives at most one unit per byte, so made is at most length and the
    // terminator fits into the extra unit.
    units[made] = 0;
    return WideString(std::move(units), made);
}

}  // namespace qern::util::xml
