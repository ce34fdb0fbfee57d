/*
 * Builds the property table and turns it into separator text on request. The constructor sets two
 * entries and create adds the rest through setProperty, which leaves the beta flag alone. As the
 * table is a sorted map, the pairs are written in order of their names, not of insertion.
 */
#include "plugin/ProcessingInfoService.h"

#include "plugin/PluginConstants.h"
#include "util/InfoSeparatorWriter.h"
#include "util/Lexical.h"

#include <memory>
#include <utility>

namespace pelu2 {

namespace {

constexpr char betaVersionProperty[] = "isBetaVersion";

}  // namespace

// Wraps the pointer before the table is filled, so the companion is destroyed should an insertion
// throw.
ProcessingInfoService::ProcessingInfoService(qern::plugin2::iface::ServiceCompanion* companion)
    : ProcessingInfoService(std::unique_ptr<qern::plugin2::iface::ServiceCompanion>(companion)) {}

ProcessingInfoService::ProcessingInfoService(
    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion)
    : companion_(std::move(companion)) {
    // Written directly, because setProperty ignores this name.
    properties_[betaVersionProperty] = "false";
    properties_["allowPruefeHinweise"] = "true";
}

ProcessingInfoService::~ProcessingInfoService() = default;

ProcessingInfoService* ProcessingInfoService::create(
    qern::plugin2::iface::ServiceCompanion* companion) {
    // Owned before anything can fail, the first call's two texts included.
    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> owned(companion);
    static const std::string trueText = qern::util::toString(true);
    static const std::string falseText = qern::util::toString(false);

    // std::make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<ProcessingInfoService> service(new ProcessingInfoService(std::move(owned)));
    service->setProperty("verfahren", procedureName);
    for (const char* name :
         {"allowNonAuthenticatedTransmission", "allowAuthenticatedTransmission",
          "allowPartialAuthenticatedTransmission", "allowAuthenticatedOfflineTransmission",
          "allowPartialAuthenticatedOfflineTransmission"}) {
        service->setProperty(name, trueText);
    }
    service->setProperty("allowQernCheckXml", falseText);
    service->setProperty("allowPrinting", falseText);
    // Given up only as the last step: until here a throwing setProperty destroys the service and,
    // with it, the companion.
    return service.release();
}

bool ProcessingInfoService::getProcessingInfo(std::string& out) {
    qern::util::InfoSeparatorWriter writer;
    for (const auto& [name, value] : properties_)
        writer.addPair(name, value);
    out = writer.text();
    return true;
}

void ProcessingInfoService::setProperty(const std::string& name, const std::string& value) {
    if (name == betaVersionProperty) return;
    properties_[name] = value;
}

}  // namespace pelu2
