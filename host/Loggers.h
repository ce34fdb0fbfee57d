#pragma once

#include "iface/HostObjects.h"

#include <ostream>
#include <string>
#include <vector>

namespace qern::plugin2::host {

/// Writes each message as one line "log LEVEL: TEXT", in UTF-8, for levels at or above
/// the threshold.
class HostLogger : public iface::HostLogger {
public:
    explicit HostLogger(std::ostream& out, int threshold = 1) : out_(out), threshold_(threshold) {}
    bool isEnabled(int level) const override { return level >= threshold_; }
    void log(const std::string& text, int level) override;

private:
    std::ostream& out_;
    int threshold_;
};

/// Keeps every message and every `isEnabled` question, for tests and for capturing what
/// an object writes about itself.
class RecordingLogger : public iface::HostLogger {
public:
    struct Entry {
        std::string text;
        int level;
    };

    explicit RecordingLogger(bool enabled = true) : enabled_(enabled) {}
    bool isEnabled(int level) const override;
    void log(const std::string& text, int level) override { entries_.push_back({text, level}); }

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<int>& questions() const { return questions_; }

private:
    bool enabled_;
    std::vector<Entry> entries_;
    mutable std::vector<int> questions_;
};

}  // namespace qern::plugin2::host
