/*
 * Reads a semicolon-separated table into a map keyed by number, from which lookups are then
 * answered. The file variant loads the whole text and passes it to the stream parser, so both
 * apply the same checks. The first bad line throws, and no partly filled resolver is returned.
 */
#include "host/RecipientResolver.h"

#include "tools/terminal/InputFile.h"

#include <sstream>
#include <vector>

namespace qern::plugin2::host {

namespace {

// Keeps empty fields: "05;;" gives "05" and two empty ones. For the last field `end` is npos, and
// `substr` cuts the oversized length at the line's end.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = line.find(';', start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool isLandNumber(const std::string& text) {
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

LandTableError lineError(const std::string& source, int lineNumber, const std::string& why) {
    return LandTableError(source + ":" + std::to_string(lineNumber) + ": " + why);
}

}  // namespace

RecipientResolver RecipientResolver::fromStream(std::istream& in, const std::string& source) {
    std::map<int, Land> table;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        // Strips the CR of a CRLF line end before the blank test, so a line holding only a CR
        // counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Returns the exception instead of throwing it, so the `throw` stays visible at each
        // check.
        const auto fail = [&](const std::string& why) {
            return lineError(source, lineNumber, why);
        };
        const auto fields = splitFields(line);
        if (fields.size() != 3) {
            throw fail("expected NUMBER;RECIPIENT;NAME, found " + std::to_string(fields.size()) +
                       " field(s)");
        }
        if (!isLandNumber(fields[0])) {
            throw fail("the Land number must be two digits, not \"" + fields[0] + "\"");
        }
        if (fields[1].empty()) throw fail("the recipient is empty");
        const int number = (fields[0][0] - '0') * 10 + (fields[0][1] - '0');
        // `emplace` leaves an existing entry alone and reports false, which exposes the duplicate;
        // "07" is stored under 7.
        if (!table.emplace(number, Land{fields[1], fields[2]}).second) {
            throw fail("Land number " + fields[0] + " is listed twice");
        }
    }
    // The loop ends on a read failure just as at the end of input; only `bad` tells them apart.
    if (in.bad()) throw LandTableError(source + ": read error");
    return RecipientResolver(std::move(table));
}

RecipientResolver RecipientResolver::fromFile(const std::string& path) {
    std::string text;
    try {
        text = qern::tools::readInputFile(path);
    } catch (const qern::tools::InputFileError& e) {
        // Callers need to catch only one type for unreadable files and bad lines.
        throw LandTableError(e.what());
    }
    std::istringstream in(text);
    return fromStream(in, path);
}

std::string RecipientResolver::bundeslandFor(int number) const {
    const auto it = table_.find(number);
    return it == table_.end() ? std::string() : it->second.recipient;
}

}  // namespace qern::plugin2::host
