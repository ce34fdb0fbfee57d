/*
 * Reads, writes and orders version numbers of four parts. Each constructor leaves at least four
 * entries, the text ones by way of `parseParts`, and `toString` and `compare` rely on that when
 * they index without a check. The comparison operators all rest on `compare`, so they share its
 * view of which parts count.
 */
#include "util/QernVersion.h"

#include "util/Lexical.h"

namespace qern::util {
namespace {

// Collects runs of digits, whatever stands between them: "v1.2-rc3" gives 1, 2, 3, 0.
std::vector<std::int16_t> parseParts(const char* text, std::size_t size) {
    std::vector<std::int16_t> parts;
    std::int32_t number = 0;
    bool inNumber = false;
    // Runs one step past the end, where `digit` is false without reading the text, so that a
    // number at the very end is stored too. Otherwise "1.2" would lose its 2.
    for (std::size_t i = 0; i <= size; ++i) {
        const bool digit = i < size && text[i] >= '0' && text[i] <= '9';
        if (digit) {
            // `number` is at most 32767 before this step, so the result is at most 327679 and
            // cannot overflow. A number that grows too large is dropped unstored: "1.40000.3"
            // gives 1, 0, 0, 0.
            number = number * 10 + (text[i] - '0');
            inNumber = true;
            // Leading zeros keep the number small, so it can be tested digit by digit.
            if (number > 32767) break;
        } else if (inNumber) {
            parts.push_back(static_cast<std::int16_t>(number));
            number = 0;
            inNumber = false;
        }
    }
    if (parts.size() < 4) parts.resize(4, 0);
    return parts;
}

}  // namespace

QernVersion::QernVersion() : parts_(4, 0) {}

QernVersion::QernVersion(std::int16_t first, std::int16_t second, std::int16_t third,
                         std::int16_t fourth)
    : parts_{first, second, third, fourth} {}

QernVersion::QernVersion(const std::string& text) : parts_(parseParts(text.data(), text.size())) {}

// The null test must come first, as measuring the length of a null pointer is undefined.
QernVersion::QernVersion(const char* text)
    : parts_(text == nullptr ? std::vector<std::int16_t>(4, 0)
                             : parseParts(text, std::char_traits<char>::length(text))) {}

std::string QernVersion::toString() const {
    if (parts_[0] == 0 && parts_[1] == 0 && parts_[2] == 0 && parts_[3] == 0) return {};
    // The `util::` is needed because the member `toString` hides the free functions of that name
    // here.
    return util::toString(std::int32_t{parts_[0]}) + ", " +
           util::toString(std::int32_t{parts_[1]}) + ", " +
           util::toString(std::int32_t{parts_[2]}) + ", " + util::toString(std::int32_t{parts_[3]});
}

int QernVersion::compare(const QernVersion& other) const {
    for (std::size_t i = 0; i < 4; ++i) {
        // The first difference decides, so 2, 0, 0, 0 follows 1, 9, 9, 9.
        if (parts_[i] != other.parts_[i]) return parts_[i] < other.parts_[i] ? -1 : 1;
    }
    return 0;
}

bool operator==(const QernVersion& a, const QernVersion& b) {
    // Compares through `compare` and not the vectors, so versions that differ only in a fifth part
    // are equal.
    return a.compare(b) == 0;
}

bool operator!=(const QernVersion& a, const QernVersion& b) {
    return a.compare(b) != 0;
}

bool operator<(const QernVersion& a, const QernVersion& b) {
    return a.compare(b) < 0;
}

bool operator<=(const QernVersion& a, const QernVersion& b) {
    return a.compare(b) <= 0;
}

bool operator>(const QernVersion& a, const QernVersion& b) {
    return a.compare(b) > 0;
}

bool operator>=(const QernVersion& a, const QernVersion& b) {
    return a.compare(b) >= 0;
}

std::ostream& operator<<(std::ostream& out, const QernVersion& version) {
    return out << version.toString();
}

// The text is read like any other, so each number must stay within 32767; a larger one would turn
// itself and the parts after it into zeros.
std::unique_ptr<QernVersion> newFileVersion() {
    return std::make_unique<QernVersion>("2015, 11, 8, 0");
}

std::unique_ptr<QernVersion> newProductVersion() {
    return std::make_unique<QernVersion>("23, 2, 6, 0");
}

}  // namespace qern::util
