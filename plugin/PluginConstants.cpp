/*
 * Holds the interface version as one string, handed out by reference.
 */
#include "plugin/PluginConstants.h"

namespace pelu2 {

namespace {

const std::string interfaceVersionText = "22.0.0.0";

}  // namespace

const std::string& interfaceVersion() {
    return interfaceVersionText;
}

}  // namespace pelu2
