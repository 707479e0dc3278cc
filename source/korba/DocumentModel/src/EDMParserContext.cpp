#include "DocumentModel/EDMParserContext.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/TagNames.h"

#include <cstring>

ExtDataServices& ExtDataHooks() {
    static ExtDataServices services;
    return services;
}

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

std::u16string Trimmed(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

} // namespace

EDMParserContext::EDMParserContext(ExtData* root) : IHTMLParserContext(nullptr), root_(root), current_(root) {
    SetCharSource(&EDMParserContext::ReadChar, this);
}

EDMParserContext::~EDMParserContext() = default;

char16_t EDMParserContext::ReadChar(void* object) {
    auto* self = static_cast<EDMParserContext*>(object);
    if (!self || !self->input_) return kEndOfInput;
    if (self->readIndex_ >= self->inputLength_) return kEndOfInput;
    const char16_t c = self->input_[static_cast<size_t>(self->readIndex_)];
    if (c == 0) return kEndOfInput;
    if (c == u'\r' || (c == u'\n' && (self->readIndex_ == 0 || self->input_[self->readIndex_ - 1] != u'\r')))
        ++self->lineCount_;
    ++self->readIndex_;
    ++self->unitsRead_;
    return c;
}

int32_t EDMParserContext::ParseString(const std::u16string& text) {
    if (!root_) return -2;
    const size_t length = text.size() > static_cast<size_t>(INT32_MAX - 1) ? 0 : text.size();
    std::unique_ptr<char16_t[]> buffer(new char16_t[length + 1]);
    if (length) std::memcpy(buffer.get(), text.data(), length * sizeof(char16_t));
    buffer[length] = 0;
    return Parse(std::move(buffer), static_cast<int32_t>(length));
}

int32_t EDMParserContext::Parse(std::unique_ptr<char16_t[]> buffer, int32_t length) {
    input_ = std::move(buffer);
    inputLength_ = length;
    readIndex_ = 0;
    current_ = root_;
    text_.clear();
    inCDATA_ = 0;
    // Configuration files may hold localised strings; the wrapper reads them
    // and passes everything else on to this context.
    std::unique_ptr<IHTMLParserContext> wrapper;
    if (auto wrap = ExtDataHooks().wrapLocalizedStrings) wrapper.reset(wrap(this));
    int32_t result = 0;
    {
        HTMLParser::Lexer lexer(wrapper ? wrapper.get() : this, 0x2);
        result = lexer.Run();
    }
    wrapper.reset();
    input_.reset();
    readIndex_ = 0;
    return result;
}

void EDMParserContext::MakeParentCurrent() {
    auto parentOf = ExtDataHooks().getParent;
    if (!current_ || !parentOf) return;
    if (ExtData* parent = parentOf(current_)) current_ = parent;
}

bool EDMParserContext::BeginStartTag(const char16_t* name) {
    const ExtDataServices& hooks = ExtDataHooks();
    if (!hooks.createRecord || !hooks.addChild || !current_) return false;
    ExtData* record = hooks.createRecord(TagIdFromName(name ? name : u"", 0), u"", current_, false);
    if (!record) return false;
    hooks.addChild(current_, record, 0);
    current_ = record;
    return true;
}

bool EDMParserContext::EndStartTag(const char16_t* trailer) {
    if (trailer && Trimmed(trailer) == u"/") {
        if (auto addFlags = ExtDataHooks().addFlags; addFlags && current_) addFlags(current_, ExtDataEmptyElement);
        MakeParentCurrent();
    }
    return true;
}

bool EDMParserContext::BeginEndTag(const char16_t*) {
    MakeParentCurrent();
    return true;
}

bool EDMParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t*,
                                    const char16_t*) {
    const ExtDataServices& hooks = ExtDataHooks();
    if (!hooks.createRecord || !hooks.addChild || !current_) return false;
    const AttrId id = AttrIdFromName(name ? name : u"", 0, 1);
    ExtData* record = hooks.createRecord(id, value ? value : u"", current_, true);
    if (!record) return false;
    if (hooks.addFlags) hooks.addFlags(record, ExtDataAttribute);
    hooks.addChild(current_, record, 0);
    return true;
}

bool EDMParserContext::BeginText() {
    text_.clear();
    return true;
}

bool EDMParserContext::FlushText() {
    if (!inCDATA_) text_ = Trimmed(text_);
    if (!text_.empty() && current_)
        if (auto append = ExtDataHooks().appendText) append(current_, text_.c_str());
    text_.clear();
    return true;
}

char16_t EDMParserContext::AddCharacter(char16_t character) {
    text_ += character;
    return character;
}

bool EDMParserContext::AddDirective(int32_t kind, const char16_t* text, int64_t length, bool) {
    const ExtDataServices& hooks = ExtDataHooks();
    if (kind != DirectiveKindDeclaration || !current_) return false;
    if (!hooks.createComment || !hooks.addChild) return false;
    std::u16string comment;
    if (text) comment = length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length));
    ExtData* record = hooks.createComment(comment.c_str(), current_);
    if (!record) return false;
    if (hooks.addFlags) hooks.addFlags(record, ExtDataComment);
    hooks.addChild(current_, record, 0);
    return true;
}

bool EDMParserContext::EndParse() {
    input_.reset();
    readIndex_ = 0;
    return true;
}

bool EDMParserContext::BeginCDATA() {
    inCDATA_ = 1;
    if (auto addFlags = ExtDataHooks().addFlags; addFlags && current_) addFlags(current_, ExtDataCDATA);
    return true;
}

bool EDMParserContext::EndCDATA() {
    inCDATA_ = 0;
    return true;
}
