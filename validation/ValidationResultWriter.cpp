/*
 * Turns a validation result into an XML document in two steps. The first asks the host for limits
 * and wishes and reduces the answers to two counts and a flag; the second builds the text from
 * these alone, so it can run without a host. An error or hint that is cut off leaves no trace in
 * the output. When both counts come to zero, a success element takes the place of the lists.
 */
#include "validation/ValidationResultWriter.h"

#include "iface/FactoryFunc.h"
#include "util/xml/XmlStreamWriter.h"
#include "validation/ValidationDocument.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelu2 {
namespace {

namespace iface = qern::plugin2::iface;
using qern::util::xml::XmlStreamWriter;

// Applies to each list separately: without host settings, up to 20 errors and 20 hints can appear
// together.
constexpr std::int32_t defaultLimit = 20;

// Null stands both for a missing factory function and for a function that returns no object, so
// callers need just one test.
iface::HostSettings* hostSettings() {
    const auto func =
        reinterpret_cast<iface::SettingsFunc>(getFactoryFuncById(iface::factoryId::settings));
    return func ? func() : nullptr;
}

iface::HintPolicy* hintPolicy(iface::TransferState& state) {
    const auto func =
        reinterpret_cast<iface::HintPolicyFunc>(getFactoryFuncById(iface::factoryId::hintPolicy));
    return func ? func(&state) : nullptr;
}

// A setting the host does not deliver, or delivers as a negative number, keeps the default.
std::int32_t limitSetting(const iface::HostSettings& settings, const char* key) {
    int value = 0;
    // A return of 0 counts as delivered. A delivered value of 0 is kept as a limit and empties the
    // list; it does not mean unlimited.
    if (settings.getIntSetting(key, value) == 0 && value >= 0) return value;
    return defaultLimit;
}

// With a limit of 20, 35 entries give 20 and 3 give 3. The limit must not be negative: the cast
// would turn -1 into a huge number and lift the cut. `limitSetting` ensures this.
std::size_t listed(std::size_t available, std::int32_t limit) {
    return std::min(available, static_cast<std::size_t>(limit));
}

void writeError(XmlStreamWriter& writer, const ValidationMessage& error) {
    writer.writeStartElement(validationErrorElement);
    // The ticket is the one element an error always has.
    writer.writeTextElement(validationFields[0].errorElement,
                            error.nutzdatenticket.empty() ? "-" : error.nutzdatenticket);
    // Starts at 1 because entry 0 was written above with its placeholder. The ticket must
    // therefore stay first in `validationFields`, or its text would land under another element
    // name.
    for (std::size_t i = 1; i < validationFields.size(); ++i) {
        writer.writeTextElementIfNotEmpty(validationFields[i].errorElement,
                                          error.*validationFields[i].member);
    }
    writer.writeEndElement();
}

// Unlike an error, a hint gets no placeholder: one with all fields empty becomes an element
// without children.
void writeHint(XmlStreamWriter& writer, const ValidationMessage& hint) {
    writer.writeStartElement(validationHintElement);
    for (const auto& field : validationFields) {
        writer.writeTextElementIfNotEmpty(field.hintElement, hint.*field.member);
    }
    writer.writeEndElement();
}

}  // namespace

ValidationDecisions decideValidationResult(iface::TransferState& state,
                                           const ValidationResult& result) {
    std::int32_t errorLimit = defaultLimit;
    std::int32_t hintLimit = defaultLimit;
    if (const iface::HostSettings* settings = hostSettings()) {
        errorLimit = limitSetting(*settings, "validieren.fehler_max");
        hintLimit = limitSetting(*settings, "validieren.hinweise_max");
    }

    ValidationDecisions decisions;
    if (state.errorsWanted()) decisions.errorsListed = listed(result.errors.size(), errorLimit);
    const iface::HintPolicy* policy = hintPolicy(state);
    if (policy && policy->hintsWanted()) {
        decisions.hintsListed = listed(result.hints.size(), hintLimit);
    }
    // Counted are the elements to be written, not the entries of `result`: a list not wanted
    // or cut to nothing leaves room for the success element, and only then are the
    // identifiers asked for.
    if (decisions.errorsListed == 0 && decisions.hintsListed == 0) {
        decisions.identifiersShown = state.identifiersWanted() || state.identifiersWantedToo();
    }
    return decisions;
}

std::string renderValidationResult(const ValidationResult& result,
                                   const ValidationDecisions& decisions) {
    // The counts are cut again because a caller may pass decisions made for another result; the
    // loops below index by them unchecked.
    const std::size_t errors = std::min(decisions.errorsListed, result.errors.size());
    const std::size_t hints = std::min(decisions.hintsListed, result.hints.size());

    std::string output;
    XmlStreamWriter writer(output, "ISO-8859-15", true);
    writer.setDefaultNamespace(validationNamespace);
    writer.writeStartDocument();
    writer.writeStartElement(validationRootElement);
    for (std::size_t i = 0; i < errors; ++i)
        writeError(writer, result.errors[i]);
    for (std::size_t i = 0; i < hints; ++i)
        writeHint(writer, result.hints[i]);
    if (errors == 0 && hints == 0) {
        // A named empty string lets both references below bind without copying the identifiers.
        static const std::string none;
        const std::string& telenummer = decisions.identifiersShown ? result.telenummer : none;
        const std::string& ordnungsbegriff =
            decisions.identifiersShown ? result.ordnungsbegriff : none;
        if (telenummer.empty() && ordnungsbegriff.empty()) {
            writer.writeEmptyElement(validationSuccessElement);
        } else {
            writer.writeStartElement(validationSuccessElement);
            writer.writeTextElementIfNotEmpty("Telenummer", telenummer);
            writer.writeTextElementIfNotEmpty("Ordnungsbegriff", ordnungsbegriff);
            writer.writeEndElement();
        }
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return output;
}

std::string writeValidationResult(iface::TransferState& state, const ValidationResult& result) {
    return renderValidationResult(result, decideValidationResult(state, result));
}

}  // namespace pelu2
