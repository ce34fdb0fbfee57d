/*
 * Turns the entity declarations that the guard recorded back into source bytes, so that a value
 * can be parsed apart from its document. Each one is composed as parser characters, encoded by the
 * transcoder and stored under its encoded name. The opening and closing of the DOCTYPE around them
 * are encoded once, on their own.
 */
#include "util/xml/detail/XmlDeclaredEntities.h"

#include "util/Lexical.h"
#include "util/xml/detail/Transcoding.h"

#include <string>
#include <utility>
#include <vector>

namespace qern::util::xml {

namespace {

void appendAscii(const char* ascii, EntityDeclarationGuard::Text& out) {
    for (const char* c = ascii; *c != 0; ++c)
        out.push_back(static_cast<XMLCh>(*c));
}

}  // namespace

// A value that refers to an entity the document declared is parsed with that declaration:
// written again here, in the document's encoding, with every character of its value as a
// reference but plain ASCII, so that it means the same in any encoding.
std::shared_ptr<const XmlDeclaredEntities> declaredEntities(const XmlReaderState& state,
                                                            const XmlValueTranscoder* transcoder) {
    using Text = EntityDeclarationGuard::Text;
    const std::vector<EntityDeclarationGuard::Declaration>& declarations =
        state.entityGuard.declarations();
    if (declarations.empty() || transcoder == nullptr) return nullptr;
    auto entities = std::make_shared<XmlDeclaredEntities>();
    entities->unitWidth = state.spans.layout().width;
    entities->bigEndian = state.spans.layout().bigEndian;
    Text text;
    appendAscii("<!DOCTYPE r [", text);
    // A failure here or at the closing gives up the whole set; one in the loop below leaves out a
    // single entity.
    if (!transcoder->encodeInSource(text.data(), text.size(), entities->open)) return nullptr;
    text.clear();
    appendAscii("]>", text);
    if (!transcoder->encodeInSource(text.data(), text.size(), entities->close)) return nullptr;
    for (const EntityDeclarationGuard::Declaration& declaration : declarations) {
        std::string name;
        // The first declaration of a name counts, as XML has it, so a later one is skipped.
        if (!transcoder->encodeInSource(declaration.name.data(), declaration.name.size(), name) ||
            entities->declarations.count(name) != 0) {
            continue;
        }
        text.clear();
        appendAscii("<!ENTITY ", text);
        text.append(declaration.name);
        appendAscii(" \"", text);
        for (const XMLCh* unit = declaration.value.c_str(); *unit != 0;) {
            std::size_t units = 1;
            const std::uint32_t c = characterAt(unit, units);
            // A bare quote would end the literal, "%" and "&" would start a reference. The value
            // a"é becomes a&#34;&#233;.
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '%' && c != '&') {
                text.push_back(*unit);
            } else {
                // A surrogate pair gives one reference: D83D DE00 is written as &#128512; and
                // skips two units.
                appendAscii(("&#" + toString(c) + ";").c_str(), text);
            }
            unit += units;
        }
        appendAscii("\">", text);
        std::string bytes;
        if (!transcoder->encodeInSource(text.data(), text.size(), bytes)) continue;
        entities->declarations.emplace(std::move(name), std::move(bytes));
    }
    return entities;
}

}  // namespace qern::util::xml
