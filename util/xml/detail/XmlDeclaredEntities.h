#pragma once

#include "util/xml/XmlMatch.h"
#include "util/xml/detail/XmlReaderState.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <memory>

namespace qern::util::xml {

/// The general entities that the document declared, written again for the parse of a value
/// that refers to one; null when it declared none or without a transcoder.
std::shared_ptr<const XmlDeclaredEntities> declaredEntities(const XmlReaderState& state,
                                                            const XmlValueTranscoder* transcoder);

}  // namespace qern::util::xml
