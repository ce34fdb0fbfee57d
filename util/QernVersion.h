#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qern::util {

/// A four-part version number as in a Windows version resource ("2015, 11, 8, 0"), read
/// leniently from any text with numbers in it. Only the first four parts count.
class QernVersion {
public:
    /// 0, 0, 0, 0.
    QernVersion();
    QernVersion(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth);
    /// The runs of digits in `text` in order, every other byte a separator; zeros fill up
    /// to four parts. A number above 32767 ends the reading: it and what follows are
    /// ignored. Never fails.
    explicit QernVersion(const std::string& text);
    /// As above; a null pointer reads as an empty text.
    explicit QernVersion(const char* text);
    QernVersion(const QernVersion&) = default;
    QernVersion& operator=(const QernVersion&) = default;
    virtual ~QernVersion() = default;

    std::int16_t getMajor() const { return parts_[0]; }
    std::int16_t getMinor() const { return parts_[1]; }
    std::int16_t getBuild() const { return parts_[2]; }
    std::int16_t getRevision() const { return parts_[3]; }

    /// "2015, 11, 8, 0"; empty for 0, 0, 0, 0.
    std::string toString() const;

    /// -1, 0 or 1 by the first of the four parts that differs.
    int compare(const QernVersion& other) const;

private:
    // At least four entries; any beyond the fourth are kept but play no part.
    std::vector<std::int16_t> parts_;
};

bool operator==(const QernVersion& a, const QernVersion& b);
bool operator!=(const QernVersion& a, const QernVersion& b);
bool operator<(const QernVersion& a, const QernVersion& b);
bool operator<=(const QernVersion& a, const QernVersion& b);
bool operator>(const QernVersion& a, const QernVersion& b);
bool operator>=(const QernVersion& a, const QernVersion& b);

/// Writes `toString`.
std::ostream& operator<<(std::ostream& out, const QernVersion& version);

/// The plugin's file version, "2015, 11, 8, 0", newly allocated and owned by the caller.
std::unique_ptr<QernVersion> newFileVersion();
/// The plugin's product version, "23, 2, 6, 0", newly allocated and owned by the caller.
std::unique_ptr<QernVersion> newProductVersion();

}  // namespace qern::util
