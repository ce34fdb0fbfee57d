#pragma once

#include "iface/Api.h"

#include <string>

namespace qern::plugin2::iface {

class INutzdaten;

/// Receives the plugin's versions and factories when the host initialises it.
class QERN_PLUGIN2_API PluginRegistry {
public:
    virtual ~PluginRegistry();
    virtual bool registerVersions(const std::string& product, const std::string& file,
                                  const std::string& interfaceVersion) = 0;
    virtual bool registerFactory(int kind, const std::string& factoryName,
                                 const std::string& procedure, const std::string& text) = 0;
};

/// The host's log. It must outlive every service it was given to.
class QERN_PLUGIN2_API HostLogger {
public:
    virtual ~HostLogger();
    virtual bool isEnabled(int level) const = 0;
    virtual void log(const std::string& text, int level) = 0;
};

/// The host's per-service companion; the service that receives it owns and deletes it.
class QERN_PLUGIN2_API ServiceCompanion {
public:
    virtual ~ServiceCompanion();
    virtual bool isReady() const = 0;
};

/// The routed recipient of a transfer and the host's wishes for the result document.
class QERN_PLUGIN2_API TransferState {
public:
    virtual ~TransferState();
    virtual void setEmpfaenger(const std::string& empfaenger) = 0;
    virtual void setEmpfaengerId(const std::string& empfaengerId) = 0;
    virtual bool errorsWanted() const = 0;
    virtual bool identifiersWanted() const = 0;
    virtual bool identifiersWantedToo() const = 0;
};

/// One transmission as the host holds it.
class QERN_PLUGIN2_API HostTransfer {
public:
    virtual ~HostTransfer();
    /// The document text; it stays valid and unchanged while the plugin works on it.
    virtual const std::string& payload() const = 0;
    /// Takes ownership of `nutzdaten` and deletes the object handed over before.
    virtual void setNutzdaten(INutzdaten* nutzdaten) = 0;
    /// The object last handed over, still owned by the host, or null.
    virtual INutzdaten* nutzdaten() const = 0;
    /// The same object on every call; owned by the host.
    virtual TransferState* state() = 0;
};

/// Maps the two-digit Land number of a tax-office number to the Land's recipient text.
class QERN_PLUGIN2_API RecipientResolver {
public:
    virtual ~RecipientResolver();
    /// The empty text for an unknown number.
    virtual std::string bundeslandFor(int number) const = 0;
};

/// The host's integer settings.
class QERN_PLUGIN2_API HostSettings {
public:
    virtual ~HostSettings();
    /// Answers 0 when `value` was delivered; any other answer leaves `value` unspecified.
    virtual int getIntSetting(const std::string& key, int& value) const = 0;
};

/// Whether the host wants rule-check hints listed for a transfer.
class QERN_PLUGIN2_API HintPolicy {
public:
    virtual ~HintPolicy();
    virtual bool hintsWanted() const = 0;
};

}  // namespace qern::plugin2::iface
