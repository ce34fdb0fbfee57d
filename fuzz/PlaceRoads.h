#pragma once

#include "FuzzSupport.h"

#include "tests/support/ReadPlaces.h"
#include "util/xml/XmlTransformations.h"
#include "util/xml/detail/XmlDocumentEncoding.h"

#include <exception>

#include <string>
#include <string_view>

namespace qern::fuzz {

/// Every place of `text` and every error must come out the same whether the reader follows
/// the markup in the bytes or takes the parser's offsets.
inline void checkPlaceRoads(std::string_view text, const std::string& expected) {
    const std::string followed = testing::describeEveryPlace(text, expected);
    util::xml::alwaysCountParserOffsets(true);
    const std::string counted = testing::describeEveryPlace(text, expected);
    util::xml::alwaysCountParserOffsets(false);
    QERN_FUZZ_CHECK(followed == counted);
}

/// As `checkPlaceRoads`, for what the transformation of `path` writes.
inline void checkTransformationRoads(const std::string& text, const std::string& path,
                                     const std::string& value) {
    const auto transform = [&] {
        try {
            return util::xml::transformXml(text, path, value);
        } catch (const std::exception& e) {
            return std::string("threw: ") + e.what();
        }
    };
    const std::string followed = transform();
    util::xml::alwaysCountParserOffsets(true);
    const std::string counted = transform();
    util::xml::alwaysCountParserOffsets(false);
    QERN_FUZZ_CHECK(followed == counted);
}

}  // namespace qern::fuzz
