/*
 * Notes each plugin call by name before storing the recipient data or answering from the fixed
 * wishes, so `calls()` shows the order.
 */
#include "host/HostTransfer.h"

namespace qern::plugin2::host {

void TransferState::setEmpfaenger(const std::string& empfaenger) {
    calls_.emplace_back("setEmpfaenger");
    empfaenger_ = empfaenger;
    // The flag marks the value as set, so an empty recipient still gives a non-null pointer.
    hasEmpfaenger_ = true;
}

void TransferState::setEmpfaengerId(const std::string& empfaengerId) {
    calls_.emplace_back("setEmpfaengerId");
    empfaengerId_ = empfaengerId;
    hasEmpfaengerId_ = true;
}

bool TransferState::errorsWanted() const {
    calls_.emplace_back("errorsWanted");
    return wishes_.errors;
}

bool TransferState::identifiersWanted() const {
    calls_.emplace_back("identifiersWanted");
    return wishes_.identifiers;
}

bool TransferState::identifiersWantedToo() const {
    calls_.emplace_back("identifiersWantedToo");
    return wishes_.identifiersToo;
}

}  // namespace qern::plugin2::host
