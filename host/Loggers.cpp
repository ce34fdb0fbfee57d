/*
 * Filters and converts log text for the stream, and records level questions.
 */
#include "host/Loggers.h"

#include "tools/terminal/Latin9.h"

namespace qern::plugin2::host {

using qern::tools::latin9ToUtf8;

void HostLogger::log(const std::string& text, int level) {
    if (!isEnabled(level)) return;
    out_ << "log " << level << ": " << latin9ToUtf8(text) << '\n';
}

bool RecordingLogger::isEnabled(int level) const {
    // Noted even when the answer is no.
    questions_.push_back(level);
    return enabled_;
}

}  // namespace qern::plugin2::host
