#pragma once
// The page encoder, rule set and document type of the tests that parse real
// pages and write them back, and of the parse benchmark: an entity encoder
// answering from a table as the document's does, a small HTML rule set
// (tables, lists, paragraphs that hold inline content only, the document
// structure) and a plain HTML document type. Nothing here needs the test
// framework.

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/HTMLTreeParserContext.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace htmlpage {

struct Encoder : HTMLEntityEncoder {
    // Characters below 256 are answered from a table.
    Encoder() {
        for (char16_t c = 0; c < 256; ++c) names_[c] = NameOf(c);
    }
    const char16_t* EntityNameFor(char16_t c) const override { return c < 256 ? names_[c] : NameOf(c); }
    static const char16_t* NameOf(char16_t c) {
        switch (c) {
        case u'<': return u"lt";
        case u'>': return u"gt";
        case u'&': return u"amp";
        case 0xA0: return u"nbsp";
        default: return nullptr;
        }
    }
    const char16_t* names_[256];
    bool IsKnownEntityName(const std::u16string& n) const override {
        for (const auto& e : kEntities)
            if (n == e.name) return true;
        return false;
    }
    int32_t CodePage() const override { return 65001; }
    bool LookupEntity(const char16_t* text, char16_t* ch, const char16_t** name) const override {
        std::u16string_view t(text);
        for (const auto& e : kEntities) {
            std::u16string_view n(e.name);
            if (t.substr(0, n.size()) == n) {
                *ch = e.ch;
                *name = e.name;
                return true;
            }
        }
        return false;
    }
    struct Entity {
        const char16_t* name;
        char16_t ch;
    };
    static constexpr Entity kEntities[] = {{u"amp", u'&'}, {u"lt", u'<'},  {u"gt", u'>'},
                                           {u"nbsp", 0xA0}, {u"copy", 0xA9}, {u"quot", u'"'}};
};

// Tables, lists and paragraphs that hold inline content only: enough of
// HTML's content rules to make the parser repair nesting and imply elements
// the way it does for real pages. Tag flags are answered from a table; the
// tags given to the constructor may also leave out their end tags.
struct ContentRules : IParseTagRules {
    explicit ContentRules(std::initializer_list<TagId> endTagOptional = {})
        : optional_(endTagOptional), flags_(FirstCustomTagId) {
        for (TagId t = 0; t < FirstCustomTagId; ++t) flags_[t] = FlagsOf(t);
    }
    static bool In(TagId id, std::initializer_list<TagId> ids) {
        for (TagId x : ids)
            if (x == id) return true;
        return false;
    }
    static TagId Cdata() {
        static const TagId id = TagIdFromName(u"{CDATA}", 0);
        return id;
    }
    static bool InlineModel(TagId id) {
        return In(id, {TagIds::P, TagIds::B, TagIds::I, TagIds::A, TagIds::SPAN, TagIds::EM, TagIds::STRONG});
    }
    static bool InlineChild(TagId id) {
        return id == Cdata() || In(id, {TagIds::B, TagIds::I, TagIds::A, TagIds::SPAN, TagIds::EM, TagIds::STRONG,
                                        TagIds::BR, TagIds::IMG});
    }
    uint32_t TagFlags(const DocTypeSpec*, TagId id) const override {
        return id < flags_.size() ? flags_[id] : FlagsOf(id);
    }
    uint32_t FlagsOf(TagId id) const {
        if (id == TagIds::SCRIPT || id == TagIds::STYLE) return TagRuleRawText;
        if (In(id, {TagIds::BR, TagIds::IMG, TagIds::META, TagIds::HR, TagIds::INPUT, TagIds::LINK}))
            return static_cast<uint32_t>(TagRuleEmptyElement) | TagRuleNoEndTag;
        if (In(id, {TagIds::P, TagIds::LI, TagIds::TD, TagIds::TH, TagIds::TR, TagIds::TBODY, TagIds::HEAD,
                    TagIds::BODY, TagIds::HTML, TagIds::DT, TagIds::DD}) ||
            std::find(optional_.begin(), optional_.end(), id) != optional_.end())
            return TagRuleEndTagOptional | TagRuleParsedContent;
        return TagRuleParsedContent;
    }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
    bool IsAllowedIn(const DocTypeSpec*, TagId model, TagId child) const override {
        if (child == TagIds::Any) return true;
        if (In(child, {TagIds::TD, TagIds::TH})) return model == TagIds::TR;
        if (child == TagIds::TR) return model == TagIds::TBODY;
        if (child == TagIds::TBODY) return model == TagIds::TABLE;
        if (child == TagIds::LI) return In(model, {TagIds::UL, TagIds::OL});
        if (In(model, {TagIds::TABLE, TagIds::TBODY, TagIds::TR, TagIds::UL, TagIds::OL})) return false;
        if (InlineModel(model)) return InlineChild(child);
        return true;
    }
    TagId FindImpliedParent(const DocTypeSpec*, TagId model, TagId child) const override {
        if (InlineModel(model)) return 0;
        // Table parts and list items close their open siblings rather than nest.
        bool inTable = In(model, {TagIds::TD, TagIds::TH, TagIds::TR, TagIds::TBODY, TagIds::TABLE});
        if (In(child, {TagIds::TD, TagIds::TH})) return In(model, {TagIds::TD, TagIds::TH}) ? TagId{0} : TagIds::TR;
        if (child == TagIds::TR) return In(model, {TagIds::TD, TagIds::TH, TagIds::TR}) ? TagId{0} : TagIds::TBODY;
        if (child == TagIds::TBODY) return inTable ? TagId{0} : TagIds::TABLE;
        if (child == TagIds::LI) return model == TagIds::LI ? TagId{0} : TagIds::UL;
        return 0;
    }

private:
    std::vector<TagId> optional_;
    std::vector<uint32_t> flags_;
};

// The same with the document structure: HTML holds HEAD and BODY, the head
// holds its own few tags, and content outside them implies them.
struct HtmlRules : ContentRules {
    static TagId Title() { return TagIdFromName(u"TITLE", 0); }
    static TagId Document() { return TagIdFromName(u"{SGML-HTML}", 0); }
    bool IsAllowedIn(const DocTypeSpec* d, TagId model, TagId child) const override {
        if (child == TagIds::Any) return true;
        if (child == TagIds::HTML) return model == Document();
        if (In(child, {TagIds::HEAD, TagIds::BODY})) return model == TagIds::HTML;
        if (model == Document() || model == TagIds::HTML) return false;
        if (model == TagIds::HEAD) return In(child, {Title(), TagIds::META, TagIds::LINK, TagIds::SCRIPT, TagIds::STYLE});
        if (model == Title()) return InlineChild(child);
        return ContentRules::IsAllowedIn(d, model, child);
    }
    TagId FindImpliedParent(const DocTypeSpec* d, TagId model, TagId child) const override {
        if (InlineModel(model)) return 0;
        if (In(child, {TagIds::HEAD, TagIds::BODY})) return model == Document() ? TagId{TagIds::HTML} : TagId{0};
        if (model == TagIds::HTML || model == Document())
            return In(child, {Title(), TagIds::META, TagIds::LINK}) ? TagIds::HEAD : TagIds::BODY;
        return ContentRules::FindImpliedParent(d, model, child);
    }
};

struct Doc : DocTypeSpec {
    bool xhtml = false;
    bool IsXhtmlDocument() const override { return xhtml; }
    int32_t DeclarationKind() const override { return 0; }
};

} // namespace htmlpage
