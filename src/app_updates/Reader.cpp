/*
 * Runs expat over a whole feed and collects its releases. `read` keeps a Reader and a ReaderParse
 * on its stack and gives expat the latter's address, through which the callbacks pass starts, text
 * and ends on to the Reader. A start clears the collected text, character data adds to it, and an
 * end either stores it as a field or closes the item. The result is handed out only if the whole
 * parse succeeds.
 */
#include "app_updates/Reader.h"

#include <expat.h>

#include <climits>
#include <cstdint>
#include <memory>

namespace cobaltine::appcast {

namespace {

constexpr std::string_view sparklePrefix = "sparkle:";

// The parse's state seen from expat's callbacks.
struct ReaderParse {
    Reader& reader;
    bool isInCdata = false;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& parse = *static_cast<ReaderParse*>(data);
    AppUpdate::Fields fields;
    // expat gives names and values in turn, ended by a null pointer, hence steps of two.
    for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        fields[attributes[i]] = attributes[i + 1];
    parse.reader.start(name, fields);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    static_cast<ReaderParse*>(data)->reader.end(name);
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& parse = *static_cast<ReaderParse*>(data);
    if (parse.isInCdata || length <= 0) return;
    parse.reader.characters(std::string_view(text, static_cast<std::size_t>(length)));
}

// expat reports the content of a CDATA section through the ordinary character handler, so this
// flag is what lets onCharacters tell it apart.
void XMLCALL onCdataStart(void* data) {
    static_cast<ReaderParse*>(data)->isInCdata = true;
}

void XMLCALL onCdataEnd(void* data) {
    static_cast<ReaderParse*>(data)->isInCdata = false;
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Whitespace and line ends: Unicode's space separators, tab and the line and paragraph ends.
bool isTrimmed(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point a UTF-8 sequence of `size` bytes at `at` encodes; expat gives valid UTF-8.
char32_t codePoint(std::string_view text, std::size_t at, std::size_t size) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (size == 1) return byte(0);
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 80 83 gives 2, then 0x80, then 0x2003, a space that isTrimmed accepts.
    char32_t c = byte(0) & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i)
        c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

std::size_t sequenceSize(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

}  // namespace

std::optional<std::vector<AppUpdate>> Reader::read(std::string_view xml) {
    // XML_Parse takes its length as an int, so a longer text must not reach the cast below.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    // Created without namespace processing, so names arrive with their prefix. Without an
    // external entity handler expat loads no external entity, and parameter entities are never
    // parsed.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    Reader reader;
    ReaderParse parse{reader};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetCdataSectionHandler(parser.get(), onCdataStart, onCdataEnd);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks this as the final piece, so a document cut short is an error. Items read
    // before an error are dropped with the reader.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) !=
        XML_STATUS_OK)
        return std::nullopt;
    return std::move(reader.items_);
}

void Reader::start(std::string_view name, const AppUpdate::Fields& attributes) {
    if (name == "item") {
        fields_.emplace();
    } else if (name == "enclosure" && fields_) {
        for (const auto& [key, value] : attributes)
            (*fields_)[key] = value;
    }
    text_.clear();
}

void Reader::characters(std::string_view data) {
    // expat may split one run of text over several calls, so the pieces are joined.
    text_.append(data);
}

void Reader::end(std::string_view name) {
    // An inner item's end resets the fields, so the end of an item around it finds none and adds
    // nothing.
    if (name == "item" && fields_) {
        if (auto release = AppUpdate::make(*fields_)) items_.push_back(std::move(*release));
        fields_.reset();
    } else if (name.starts_with(sparklePrefix) && fields_) {
        (*fields_)[std::string(name)] = std::string(trimmed(text_));
    }
}

// Works on whole sequences, because a single byte can mislead: "à" is C3 A0, and its last byte
// alone would look like the no-break space 0xA0.
std::string_view Reader::trimmed(std::string_view text) {
    // From the front: whole sequences while they are whitespace.
    while (!text.empty()) {
        const std::size_t size = sequenceSize(static_cast<unsigned char>(text.front()));
        if (size > text.size() || !isTrimmed(codePoint(text, 0, size))) break;
        text.remove_prefix(size);
    }
    // From the back: find the lead byte of the last sequence.
    while (!text.empty()) {
        std::size_t lead = text.size() - 1;
        // Continuation bytes have the form 10xxxxxx; stepping back over them finds the lead. For
        // C2 A0 that is C2, giving size 2 and the code point 0xA0, which is trimmed.
        while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
            --lead;
        const std::size_t size = text.size() - lead;
        if (sequenceSize(static_cast<unsigned char>(text[lead])) != size ||
            !isTrimmed(codePoint(text, lead, size)))
            break;
        text.remove_suffix(size);
    }
    return text;
}

}  // namespace cobaltine::appcast
