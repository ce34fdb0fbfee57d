#pragma once

#include <string>

namespace qern::util {

/// Builds a text of fields in nested sections, each level delimited by its own ASCII
/// information separator (FS, GS, RS, US from the outside in). Fields are copied as they
/// are: they delimit correctly only while they hold none of those four bytes.
class InfoSeparatorWriter {
public:
    /// Opens a section one level deeper. Throws `std::runtime_error` ("Falschbedienung. Zu
    /// viele Hierarchie-Ebenen.") beyond the fourth level, leaving the writer unchanged.
    void beginSection();
    void addField(const std::string& value);
    /// Closes the innermost section. Throws `std::runtime_error` ("Falschbedienung. Vor
    /// Ende kein Bereich gestartet.") when none is open, leaving the writer unchanged.
    void endSection();
    /// One section holding the two fields.
    void addPair(const std::string& first, const std::string& second);
    std::string text() const { return text_; }

private:
    std::string text_;
    int level_ = 0;
    bool atStart_ = true;
};

}  // namespace qern::util
