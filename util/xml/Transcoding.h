#pragma once

#include <new>

namespace qern::util::xml {

/// The encoding of all text in the plugin: names, paths, messages, and the values of a read
/// without an expected encoding.
inline constexpr const char* kIso885915 = "ISO-8859-15";

/// Memory ran out inside the parser library; the text is the one the host knows.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

/// Sets the parser library up for the process, on the first call from any thread, and makes
/// the calling thread's ISO-8859-15 transcoder; the platform is never terminated. The layer
/// calls it itself: only code that calls the parser library directly, beside the layer, calls
/// it first. Safe from several threads. Throws `BadAllocation`, or `XmlSetupError` "StrX
/// Internal Error: Could not create ..." when the platform or the transcoder can't be made.
void setUpXmlPlatform();

}  // namespace qern::util::xml
