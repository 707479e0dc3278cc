#include "DocumentModel/HTMLParserContext.h"

IHTMLParserContext::~IHTMLParserContext() {
    finished = 1;
    if (listener) listener(this, listenerData);
}

void IHTMLParserContext::SetCharSource(ParserCharSource function, void* object, ParserSourceSpan span) {
    if (function == charSource && object == charSourceObject && span.cursor == charSpan.cursor &&
        span.end == charSpan.end)
        return;
    charSource = function;
    charSourceObject = object;
    charSpan = span.cursor && span.end ? span : ParserSourceSpan{};
    if (listener) listener(this, listenerData);
}

void IHTMLParserContext::SetListener(ParserContextListener function, void* data) {
    listener = function;
    listenerData = data;
}

bool IHTMLParserContext::LookupNamedEntity(const char16_t*, char16_t* outCharacter, const char16_t** outName) {
    if (outCharacter) *outCharacter = 0;
    if (outName) *outName = nullptr;
    return false;
}

bool IHTMLParserContext::LookupNumericEntity(uint32_t, char16_t* outCharacter) {
    if (outCharacter) *outCharacter = 0;
    return false;
}
