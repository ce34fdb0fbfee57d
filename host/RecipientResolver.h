#pragma once

#include "iface/HostObjects.h"

#include <istream>
#include <map>
#include <stdexcept>
#include <string>

namespace qern::plugin2::host {

/// A Land table that can't be read; the message names the file and, for a bad line, its
/// number.
class LandTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Answers from a Land table: the two-digit Land number of a tax-office number to the
/// Land's recipient text.
class RecipientResolver : public iface::RecipientResolver {
public:
    struct Land {
        std::string recipient;
        std::string name;
    };

    RecipientResolver() = default;
    explicit RecipientResolver(std::map<int, Land> table) : table_(std::move(table)) {}

    /// Reads lines "NUMBER;RECIPIENT;NAME"; blank lines and lines starting with "#" are
    /// skipped. `source` names the input in messages.
    static RecipientResolver fromStream(std::istream& in, const std::string& source);
    /// Throws `LandTableError` when the file can't be read (missing, not a regular file,
    /// over 4 GiB; "FILE: REASON") or holds a bad line.
    static RecipientResolver fromFile(const std::string& path);

    std::string bundeslandFor(int number) const override;
    const std::map<int, Land>& table() const { return table_; }

private:
    std::map<int, Land> table_;
};

}  // namespace qern::plugin2::host
