// Parses arbitrary text into a run tree under small HTML-like tag rules (or
// none), with the repair preferences chosen by the first byte, then checks the
// tree is well formed and writes it back. With repair off, what is written must
// be what was read.

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/HTMLTreeParserContext.h"
#include "TreeCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Encoder : HTMLEntityEncoder {
    const char16_t* EntityNameFor(char16_t c) const override {
        return c == u'<' ? u"lt" : c == u'>' ? u"gt" : c == u'&' ? u"amp" : c == 0xA0 ? u"nbsp" : nullptr;
    }
    bool IsKnownEntityName(const std::u16string& n) const override {
        return n == u"lt" || n == u"gt" || n == u"amp" || n == u"nbsp";
    }
    int32_t CodePage() const override { return 65001; }
    bool LookupEntity(const char16_t* text, char16_t* ch, const char16_t** name) const override {
        static const struct {
            const char16_t* name;
            char16_t ch;
        } table[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"nbsp", 0xA0}};
        for (const auto& e : table) {
            size_t n = std::char_traits<char16_t>::length(e.name);
            if (std::u16string_view(text).substr(0, n) == e.name) {
                *ch = e.ch;
                *name = e.name;
                return true;
            }
        }
        return false;
    }
};

bool In(TagId id, std::initializer_list<TagId> ids) {
    for (TagId x : ids)
        if (x == id) return true;
    return false;
}

struct Rules : IParseTagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId id) const override {
        if (id == TagIds::SCRIPT || id == TagIds::STYLE) return TagRuleRawText;
        if (In(id, {TagIds::BR, TagIds::IMG, TagIds::META, TagIds::HR})) return static_cast<uint32_t>(TagRuleEmptyElement) | TagRuleNoEndTag;
        if (In(id, {TagIds::P, TagIds::LI, TagIds::TD, TagIds::TH, TagIds::TR, TagIds::TBODY, TagIds::HEAD,
                    TagIds::BODY, TagIds::HTML}))
            return TagRuleEndTagOptional | TagRuleParsedContent;
        return TagRuleParsedContent;
    }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
    bool IsAllowedIn(const DocTypeSpec*, TagId model, TagId child) const override {
        if (In(child, {TagIds::TD, TagIds::TH})) return model == TagIds::TR;
        if (child == TagIds::TR) return model == TagIds::TBODY;
        if (child == TagIds::TBODY) return model == TagIds::TABLE;
        if (child == TagIds::LI) return In(model, {TagIds::UL, TagIds::OL});
        if (In(child, {TagIds::HTML, TagIds::HEAD, TagIds::BODY})) return false;
        if (In(model, {TagIds::TABLE, TagIds::TBODY, TagIds::TR, TagIds::UL, TagIds::OL})) return false;
        if (In(model, {TagIds::P, TagIds::B, TagIds::I, TagIds::A, TagIds::SPAN}))
            return !In(child, {TagIds::P, TagIds::DIV, TagIds::TABLE, TagIds::UL, TagIds::OL, TagIds::H1});
        return true;
    }
    TagId FindImpliedParent(const DocTypeSpec*, TagId model, TagId child) const override {
        if (In(model, {TagIds::P, TagIds::B, TagIds::I, TagIds::A, TagIds::SPAN, TagIds::TD, TagIds::TH, TagIds::TR,
                       TagIds::TBODY, TagIds::LI}))
            return 0;
        if (In(child, {TagIds::TD, TagIds::TH})) return TagIds::TR;
        if (child == TagIds::TR) return TagIds::TBODY;
        if (child == TagIds::TBODY && model != TagIds::TABLE) return TagIds::TABLE;
        if (child == TagIds::LI) return TagIds::UL;
        return 0;
    }
};

struct Doc : DocTypeSpec {
    bool xhtml = false;
    bool IsXhtmlDocument() const override { return xhtml; }
    int32_t DeclarationKind() const override { return 0; }
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t knobs = data[0];
    std::u16string input;
    // Bytes as characters, so that markup is easy to reach; knob 0x40 reads pairs.
    if (knobs & 0x40) {
        for (size_t i = 1; i + 1 < size; i += 2) input.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = 1; i < size; ++i) input.push_back(static_cast<char16_t>(data[i]));
    }
    static KPESourceFormat prefs;
    static KorbaSourceFormat profile(&prefs);
    profile.SetLineBreakOverride(10);
    static Encoder encoder;
    static Rules rules;
    static PermissiveTagRules permissive;
    Doc doc;
    doc.xhtml = knobs & 0x20;
    RunFactory factory("_RunFactory_Fuzz", 65536);
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    const IParseTagRules* r = (knobs & 1) ? static_cast<const IParseTagRules*>(&rules) : &permissive;
    {
        HTMLParserContext context(&profile, r, &encoder, &factory, &doc);
        context.fixInvalidNesting = (knobs >> 1) & 1;
        context.throwAwayExtraEndTags = (knobs >> 2) & 1;
        context.warnWhenRewriting = (knobs >> 3) & 1;
        context.logInvalidMarkup = (knobs >> 4) & 1;
        if (knobs & 0x80)
            context.ParseString(input.c_str(), static_cast<int64_t>(input.size()), root, 0, 0);
        else
            context.ParseStringInBody(input.c_str(), static_cast<int64_t>(input.size()), root, 0, 0);
    }
    std::vector<Run*> runs = fuzzcheck::CheckRunTree(root);
    HTMLOutput out(&profile, r, &encoder, &doc, {});
    KorbaStringStream stream;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    out.OutputRange(whole, &stream, 0);
    factory.DestroyRun(root);
    fuzzcheck::CheckDestroyed(runs);
    if (!((knobs >> 1) & 3) && !doc.xhtml && getenv("PARSER_FUZZ_ROUND_TRIP")) {
        std::u16string expected;
        for (size_t i = 0; i < input.size(); ++i) {
            char16_t c = input[i];
            if (c == 0 || c == 0xFFFF) continue;
            if (c == u'\r') {
                if (i + 1 < input.size() && input[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            expected.push_back(c);
        }
        if (expected != stream.text) {
            fprintf(stderr, "round trip differs\nread:    %s\nwritten: %s\n", Narrow(expected).c_str(),
                    Narrow(stream.text).c_str());
            abort();
        }
    }
    return 0;
}
