#include "plugin/ProcessingInfoService.h"

#include "plugin/PluginConstants.h"
#include "util/InfoSeparatorWriter.h"
#include "util/Lexical.h"

namespace pelu2 {

namespace {

constexpr char betaVersionProperty[] = "isBetaVersion";

}  // namespace

ProcessingInfoService::ProcessingInfoService(qern::plugin2::iface::ServiceCompanion* companion)
    : companion_(companion) {
    properties_[betaVersionProperty] = "false";
    properties_["allowPruefeHinweise"] = "true";
}

ProcessingInfoService::~ProcessingInfoService() {
    delete companion_;
    companion_ = nullptr;
}

ProcessingInfoService* ProcessingInfoService::create(
    qern::plugin2::iface::ServiceCompanion* companion) {
    static const std::string trueText = qern::util::toString(true);
    static const std::string falseText = qern::util::toString(false);

    auto* service = new ProcessingInfoService(companion);
    service->setProperty("verfahren", procedureName);
    for (const char* name :
         {"allowNonAuthenticatedTransmission", "allowAuthenticatedTransmission",
          "allowPartialAuthenticatedTransmission", "allowAuthenticatedOfflineTransmission",
          "allowPartialAuthenticatedOfflineTransmission"}) {
        service->setProperty(name, trueText);
    }
    service->setProperty("allowQernCheckXml", falseText);
    service->setProperty("allowPrinting", falseText);
    return service;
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
