#pragma once

#include "FuzzSupport.h"

#include "util/xml/XmlMatch.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/detail/DirectValue.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qern::fuzz {

/// Where the direct road decodes the span, the parse of it must give the same bytes and no
/// error; where it declines, the parse alone decides.
inline void checkDirectRoad(const char* start, std::uint32_t length,
                            const util::xml::XmlValueTranscoder& transcoder,
                            const util::xml::XmlDeclaredEntities* entities = nullptr) {
    std::string direct;
    if (!util::xml::detail::resolveDirectly(start, length, transcoder, entities, direct)) return;
    std::string parsed;
    try {
        parsed = util::xml::parseXmlFragment("/f", start, length, transcoder, entities);
    } catch (const std::runtime_error&) {
        fail("decoded directly, but the parse refuses the span");
    }
    QERN_FUZZ_CHECK(parsed == direct);
}

/// The pairs of source and output encoding that the direct road decodes, and that reads
/// hand to it: every read of the services' (ISO-8859-15 to itself), the documents read
/// without an expected encoding (to ISO-8859-15), and the declared encodings of the rest.
inline const std::vector<std::shared_ptr<const util::xml::XmlValueTranscoder>>& directPairs() {
    static const auto made = [] {
        static const char* const pairs[][2] = {
            {"ISO-8859-15", "ISO-8859-15"},
            {"UTF-8", "ISO-8859-15"},
            {"ISO-8859-1", "ISO-8859-15"},
            {"US-ASCII", "ISO-8859-15"},
            {"ISO-8859-15", "ISO-8859-1"},
            {"ISO-8859-1", "ISO-8859-1"},
            {"UTF-8", "UTF-8"},
            {"ISO-8859-15", "UTF-8"},
            {"UTF-8", "US-ASCII"},
        };
        std::vector<std::shared_ptr<const util::xml::XmlValueTranscoder>> transcoders;
        for (const auto& pair : pairs) {
            std::string failed;
            auto transcoder = util::xml::XmlValueTranscoder::make(pair[0], pair[1], failed);
            if (!transcoder) fail("no value transcoder for a supported encoding");
            transcoders.push_back(std::move(transcoder));
        }
        return transcoders;
    }();
    return made;
}

/// `checkDirectRoad` in every pair of `directPairs`.
inline void checkDirectRoadInEveryPair(const char* start, std::uint32_t length) {
    for (const auto& transcoder : directPairs())
        checkDirectRoad(start, length, *transcoder);
}

}  // namespace qern::fuzz
