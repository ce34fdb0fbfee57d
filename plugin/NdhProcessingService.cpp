/*
 * Brings a transmission from its XML payload to a Land as recipient, in two calls whose order
 * matters. readNutzdaten takes the recipient and its kind from the header and attaches them to the
 * transfer; prepareTransfer fetches them from there, not from the service's own strings, and fills
 * the transfer state and the result document. The service's strings only cache the first recipient
 * read, so an instance must not be reused for a transmission with another recipient.
 */
#include "plugin/NdhProcessingService.h"

#include "util/Lexical.h"
#include "util/xml/XmlQuery.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "validation/ValidationResult.h"
#include "validation/ValidationResultWriter.h"

#include <cstdint>

namespace pelu2 {

using namespace qern::plugin2::iface;

namespace {

constexpr char recipientPath[] =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";
constexpr char recipientKindPath[] =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]/@id";
constexpr char payloadEncoding[] = "ISO-8859-15";

constexpr char taxOfficeKind[] = "F";
constexpr char landKind[] = "L";

// The queries never change, and the host makes a service per transmission: building them
// per read cost a tenth of what reading a small payload's header costs besides the parse.
struct RecipientQueries {
    // Must stay the first member: the two initializers below add to it, and members are
    // initialized in order of declaration. The numbers they get back are the keys for looking up
    // the results.
    qern::util::xml::XmlQuery root;
    std::int32_t element = root.add(qern::util::xml::XmlQuery(recipientPath, 1));
    std::int32_t kind = root.add(qern::util::xml::XmlQuery(recipientKindPath, 1));
};

const RecipientQueries& recipientQueries() {
    // Built on the first call, and only once even when threads race for it. Should building throw,
    // the next call tries again.
    static const RecipientQueries queries;
    return queries;
}

}  // namespace

/// The recipient read from a payload header, as the host keeps it between reading and
/// sending.
class EmpfaengerData : public INutzdaten {
public:
    EmpfaengerData(std::string empfaenger, std::string empfaengerId)
        : empfaenger_(std::move(empfaenger)), empfaengerId_(std::move(empfaengerId)) {}

    void logTo(HostLogger& logger) const override {
        logger.log(
            "EmpfaengerData: Empfaenger = " + empfaenger_ + ", EmpfaengerId = " + empfaengerId_, 2);
    }

    const std::string& empfaenger() const { return empfaenger_; }
    const std::string& empfaengerId() const { return empfaengerId_; }

private:
    const std::string empfaenger_;
    const std::string empfaengerId_;
};

Status NdhProcessingService::readNutzdaten(HostTransfer* transfer, const std::string&) {
    // An empty text counts as not yet read, so a header whose recipient or kind is present but
    // empty is parsed again on the next call.
    if (empfaengerId_.empty() || empfaenger_.empty()) {
        const RecipientQueries& queries = recipientQueries();
        const auto element = queries.element;
        const auto kind = queries.kind;
        const std::string& payload = transfer->payload();
        // The header of a payload over 4 GiB still lies in its first 4 GiB, which is what
        // the read takes of it.
        const auto result =
            qern::util::xml::readXml(payload, queries.root, "", nullptr, payloadEncoding);
        // A failed read returns before the cache is touched, so a later call parses again.
        if (result.hasError()) {
            reportFailure(
                [&] { return "Fehler beim Einlesen der XML-Daten: " + result.errorText(); });
            return status::payloadUnreadable;
        }
        if (!result.found(element)) {
            reportFailure([] {
                return std::string(
                    "Empfaenger-Element konnte im NutzdatenHeader nicht gefunden werden");
            });
            return status::recipientMissing;
        }
        // Shares its status with the missing element; only the logged text tells the two apart.
        if (!result.found(kind)) {
            reportFailure([] {
                return std::string(
                    "EmpfaengerId-Attribut konnte im NutzdatenHeader nicht gefunden werden");
            });
            return status::recipientMissing;
        }
        // Stored only after both checks have passed, so the cache never holds a recipient without
        // its kind from the same read.
        empfaenger_ = result.value(element);
        empfaengerId_ = result.value(kind);
    }
    transfer->setNutzdaten(new EmpfaengerData(empfaenger_, empfaengerId_));
    return status::ok;
}

Status NdhProcessingService::unsupportedFirst(HostTransfer*, std::string&) {
    return status::notProvided;
}

Status NdhProcessingService::unsupportedSecond(HostTransfer*) {
    return status::notProvided;
}

Status NdhProcessingService::prepareTransfer(HostTransfer* transfer, RecipientResolver* resolver,
                                             const std::string&, std::string& out) {
    // The cast gives null both when nothing is attached and when the attached data is of another
    // type, so calling this before a successful readNutzdaten ends in noRecipientData.
    const auto* data = dynamic_cast<const EmpfaengerData*>(transfer->nutzdaten());
    if (!data) {
        reportFailure([] {
            return std::string("Es liegen keine passenden Empfaenger-Daten zum Uebertragen vor");
        });
        return status::noRecipientData;
    }
    std::string empfaenger = data->empfaenger();
    std::string empfaengerId = data->empfaengerId();

    // A tax-office number begins with the two-digit number of its Land.
    if (empfaengerId == taxOfficeKind) {
        // For the recipient "2801" of kind "F" this gives "28", and the resolver is asked for 28.
        // A number shorter than two characters is taken whole; substr does not throw at position
        // 0.
        const std::string landNumber = empfaenger.substr(0, 2);
        empfaenger = resolver->bundeslandFor(qern::util::fromString(landNumber, 0));
        if (empfaenger.empty()) {
            // The byte 0xFC is the u-umlaut in ISO-8859-15, the encoding also expected of the
            // payload. Returning here leaves the transfer state and `out` as they were.
            reportFailure([] {
                return std::string(
                    "Konnte kein Bundesland aus der Bundesfinanzamtnummer im NutzdatenHeader "
                    "bestimmen. Bundesfinanzamtnummer ung\xFCltig oder unbekannt");
            });
            return status::noLandDerivable;
        }
    }
    // A recipient of another kind than "F" keeps its text unchanged; either way it is passed on as
    // a Land.
    empfaengerId = landKind;
    transfer->state()->setEmpfaenger(empfaenger);
    transfer->state()->setEmpfaengerId(empfaengerId);

    // No errors or hints are added, so the document is written from an empty result.
    const ValidationResult result;
    out = writeValidationResult(*transfer->state(), result);
    return status::ok;
}

Status NdhProcessingService::unsupportedThird(HostTransfer*, const std::string&, std::string&) {
    return status::notProvided;
}

}  // namespace pelu2
