#pragma once

#include "util/xml/detail/TrackingMemoryManager.h"
#include "util/xml/detail/Transcoding.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class ErrorHandler;
class PanicHandler;
class SecurityManager;
class XercesDOMParser;
class XMLTranscoder;
XERCES_CPP_NAMESPACE_END

namespace qern::util::xml {

class XPath;
class XmlReaderState;
class XmlValueTranscoder;

/// Everything of the XML layer that outlives a read lives here, in two owners.
///
/// `XmlProcessState` is one for the process: the parser platform with its panic handler,
/// and the security manager that every parser shares. It is set up once, by the first call
/// from any thread, is read-only afterwards, and is never destroyed: parsers of threads
/// that still run may use it up to the process's end.
///
/// `XmlThreadState` is one per thread, for what Xerces does not let two threads use at once
/// (transcoders, SAX2 readers, the DOM parser of the fragments) and for the caches that save
/// a read its set-up. It goes with its thread; the main thread's lives to the process's end. No
/// lock is taken on a read's way, and no object of one thread's state is handed to another's reads;
/// a result's value transcoder is the one of the thread that read it, so its values are resolved on
/// that thread.
class XmlProcessState {
public:
    /// Sets the platform up on the first call of the process and answers at once after it.
    /// A set-up that failed is not tried again: every later call fails the same way, with
    /// `BadAllocation` or `XmlSetupError` "StrX Internal Error: Could not create ...".
    static XmlProcessState& get();

    /// Its limits are those of `ParserSecurity.h`.
    xercesc::SecurityManager& securityManager() { return *securityManager_; }

private:
    XmlProcessState();
    std::unique_ptr<xercesc::PanicHandler> panicHandler_;
    std::unique_ptr<xercesc::SecurityManager> securityManager_;
};

/// A parsed path with its text, shared by the reads of one thread that use the same path.
struct ParsedPath {
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const XPath> pattern;
};

/// The DOM parser that resolves values, and the buffers of one resolution.
struct FragmentParserSlot {
    FragmentParserSlot();
    ~FragmentParserSlot();

    /// Everything the parser allocates: a parser that ran out of memory or lost track of
    /// blocks is destroyed, and what it left goes with a `releaseAll`.
    TrackingMemoryManager memory;
    std::unique_ptr<xercesc::ErrorHandler> errorHandler;
    std::unique_ptr<xercesc::XercesDOMParser> parser;
    /// What `memory` held when the parser was made.
    std::size_t madeBytes = 0;
    /// The fragment with its wrapper, and its value before conversion.
    std::string wrapped;
    std::basic_string<XMLCh> value;
};

class XmlThreadState {
public:
    /// This thread's state, made on its first use.
    static XmlThreadState& get();
    ~XmlThreadState();
    XmlThreadState(const XmlThreadState&) = delete;
    XmlThreadState& operator=(const XmlThreadState&) = delete;

    // Reads nest only as deep as transformation functions start reads of their own.
    static constexpr std::size_t kIdleStatesKept = 4;
    // The pairs of encodings in use are few; past a handful new ones are made per read.
    static constexpr std::size_t kValueTranscodersKept = 16;
    // Callers read with the same few paths; past a few dozen new ones are parsed every time.
    static constexpr std::size_t kParsedPathsKept = 64;
    // Between resolutions the fragment parser holds some ten kilobytes beyond what it held
    // when made; one that holds far more has kept what a huge value needed, or what Xerces
    // lost track of on an error path, and is made anew.
    static constexpr std::size_t kFragmentParserGrowthLimit = std::size_t{256} * 1024;
    // A huge value must not keep its room in the fragment buffers for the rest of the thread.
    static constexpr std::size_t kFragmentBufferKept = std::size_t{64} * 1024;

    /// An idle reader state with its SAX2 reader, or a new one.
    std::unique_ptr<XmlReaderState> takeIdleState();
    /// Keeps `state` for the next one-off read if it can be recycled and there is room;
    /// destroys it otherwise. Never throws: it runs on every road out of a read.
    void giveIdleState(std::unique_ptr<XmlReaderState> state) noexcept;

    /// The ISO-8859-15 transcoder of this thread, made on first need. Throws as
    /// `sharedTranscoder` says.
    xercesc::XMLTranscoder& latinTranscoder();

    /// The value transcoder for a pair of encodings, kept for the later reads of the pair;
    /// null, with `failedName`, as `XmlValueTranscoder::make` says.
    std::shared_ptr<const XmlValueTranscoder> valueTranscoder(const std::string& sourceEncoding,
                                                              const std::string& outputEncoding,
                                                              std::string& failedName);

    /// `text` parsed, or as parsed before; a path that fails to parse throws and is not kept.
    ParsedPath parsedPath(const std::string& text);

    /// An expected encoding as a parser string, converted once while it stays the same.
    const XMLCh* expectedEncodingName(const std::string& name);

    FragmentParserSlot& fragmentParser() { return fragmentParser_; }

private:
    XmlThreadState();

    std::unique_ptr<xercesc::XMLTranscoder> latinTranscoder_;
    std::vector<std::unique_ptr<XmlReaderState>> idleStates_;
    std::vector<std::shared_ptr<const XmlValueTranscoder>> valueTranscoders_;
    std::vector<ParsedPath> parsedPaths_;
    std::string expectedName_;
    std::unique_ptr<WideString> expectedWide_;
    FragmentParserSlot fragmentParser_;
};

}  // namespace qern::util::xml
