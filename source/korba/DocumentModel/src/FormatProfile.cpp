#include "DocumentModel/FormatProfile.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/RunScanner.h"
#include "TextUtil.h"

namespace {

TagLibraryManager* registry = nullptr;

constexpr AttrId kCodeOutsideHTMLIsLocked = 53;

void ApplyCase(std::u16string& s, bool upper) {
    for (auto& c : s) c = upper ? dmtext::Upper(c) : dmtext::Lower(c);
}

// Walks back from an end-lock marker to the begin-lock marker of its own pair.
struct FindBeginLockScanner : SmallTOCRunScanner {
    int depth = 1;
    Run* found = nullptr;
    int ScanEmptyTag(Run* run, int, int, void*) override {
        if (run->tagId == TagIds::VX_ENDLOCK) ++depth;
        if (run->tagId == TagIds::VX_BEGINLOCK && --depth == 0) {
            found = run;
            return 0;
        }
        return 1;
    }
};

} // namespace

TagLibraryManager* GetTagLibraryRegistry() { return registry; }
void SetTagLibraryRegistry(TagLibraryManager* manager) { registry = manager; }

KorbaSourceFormat::KorbaSourceFormat(const KPESourceFormat* preferences) : preferences_(preferences) {
    tagNames_.reserve(119);
    attrNames_.reserve(119);
    libraryTagNames_.reserve(35);
    lowerAttrNames_.reserve(35);
    spelledAttrNames_.reserve(59);
}

std::unique_ptr<KorbaSourceFormat> CreateKorbaSourceFormat(const KPESourceFormat* preferences) {
    return std::make_unique<KorbaSourceFormat>(preferences);
}

int32_t KorbaSourceFormat::GetIndentOptions(uint32_t* flags) {
    *flags = (preferences_->indentEnabled ? 1u : 0u) | (preferences_->useTabs ? 2u : 0u) |
             (preferences_->insertTabsAsSpaces ? 4u : 0u);
    return 0;
}

int32_t KorbaSourceFormat::GetIndentSize(int32_t* size) {
    *size = preferences_->indentSize;
    return 0;
}

int32_t KorbaSourceFormat::GetTabSize(int32_t* size) {
    *size = preferences_->tabSize;
    return 0;
}

int32_t KorbaSourceFormat::GetLineBreakType(int32_t* type) {
    *type = lineBreakOverride_ != -1 ? lineBreakOverride_ : preferences_->lineBreakType;
    return 0;
}

int32_t KorbaSourceFormat::SetLineBreakOverride(int32_t type) {
    lineBreakOverride_ = type;
    return 0;
}

int32_t KorbaSourceFormat::ClearLineBreakOverride() {
    lineBreakOverride_ = -1;
    return 0;
}

int32_t KorbaSourceFormat::GetTagCaseOptions(uint32_t* flags) {
    *flags = (preferences_->tagsUpperCase ? 1u : 0u) | (preferences_->forceTagCase ? 2u : 0u);
    return 0;
}

int32_t KorbaSourceFormat::GetAttrCaseOptions(uint32_t* flags) {
    *flags = (preferences_->attrsUpperCase ? 1u : 0u) | (preferences_->forceAttrCase ? 2u : 0u);
    return 0;
}

// ---------------------------------------------------------------- name caches

const char16_t* KorbaSourceFormat::Cased(std::unordered_map<uint64_t, std::unique_ptr<CasedName>>& cache,
                                         uint64_t id, const char16_t* builtin, bool keepSpelling) {
    if (!builtin) return nullptr;
    bool upper = preferences_->tagsUpperCase;
    auto it = cache.find(id);
    if (it == cache.end()) {
        auto entry = std::make_unique<CasedName>(CasedName{builtin, upper});
        if (!keepSpelling) ApplyCase(entry->text, upper);
        it = cache.emplace(id, std::move(entry)).first;
    } else if (!keepSpelling && it->second->upper != upper) {
        // Re-cased in place: pointers handed out earlier show the new case.
        ApplyCase(it->second->text, upper);
        it->second->upper = upper;
    }
    return it->second->text.c_str();
}

const char16_t* KorbaSourceFormat::TagNameInTagCase(TagId id) {
    if (id >= FirstCustomTagId) return Cased(tagNames_, id, TagNameFromId(id), false);
    if (builtinTagNames_.empty()) builtinTagNames_.resize(FirstCustomTagId, nullptr);
    if (CasedName* known = builtinTagNames_[id]; known && known->upper == preferences_->tagsUpperCase)
        return known->text.c_str();
    const char16_t* name = Cased(tagNames_, id, TagNameFromId(id), false);
    if (name) builtinTagNames_[id] = tagNames_.find(id)->second.get();
    return name;
}

const char16_t* KorbaSourceFormat::AttrNameInTagCase(AttrId id) {
    return Cased(attrNames_, id, AttrNameFromId(id), id == kCodeOutsideHTMLIsLocked);
}

const char16_t* KorbaSourceFormat::LowerLibraryTagName(TagId id, const std::u16string& spelling) {
    auto it = libraryTagNames_.find(id);
    if (it == libraryTagNames_.end())
        it = libraryTagNames_.emplace(id, std::make_unique<std::u16string>(dmtext::LowerCopy(spelling))).first;
    return it->second->c_str();
}

const char16_t* KorbaSourceFormat::LowerAttrName(AttrId id) {
    const char16_t* name = AttrNameFromId(id);
    if (!name) return nullptr;
    auto it = lowerAttrNames_.find(id);
    if (it == lowerAttrNames_.end()) {
        std::u16string s = id == kCodeOutsideHTMLIsLocked ? std::u16string(name) : dmtext::LowerCopy(name);
        it = lowerAttrNames_.emplace(id, std::make_unique<std::u16string>(std::move(s))).first;
    }
    return it->second->c_str();
}

const char16_t* KorbaSourceFormat::AttrNameAsSpelled(AttrId id) {
    const char16_t* name = AttrNameFromId(id);
    if (!name) return nullptr;
    auto it = spelledAttrNames_.find(id);
    if (it == spelledAttrNames_.end()) it = spelledAttrNames_.emplace(id, std::make_unique<std::u16string>(name)).first;
    return it->second->c_str();
}

// ---------------------------------------------------------------- tag formats

int32_t KorbaSourceFormat::GetTagFormat(const DocTypeSpec* docType, TagId tagId, const char16_t** name,
                                        uint32_t* tagFlags, TagLineBreaks* breaks, int32_t* indentContents) {
    TagLibraryManager* manager = GetTagLibraryRegistry();
    if (const TagLibraryTag* t = manager ? manager->GetTagLibraryForTag(docType, tagId) : nullptr) {
        bool lower = docType && docType->IsXhtmlDocument() && t->builtinHtmlLibrary;
        if (name) *name = lower ? LowerLibraryTagName(tagId, t->name) : t->name.c_str();
        if (tagFlags) *tagFlags = (t->formatContents ? 0u : TagContentsNotFormatted) | (t->preserveAttrCase ? TagPreservesAttrCase : 0u);
        if (breaks) *breaks = t->breaks;
        if (indentContents) *indentContents = t->indentContents ? 1 : 0;
        return 0;
    }
    if (name) *name = TagNameInTagCase(tagId);
    if (tagFlags) *tagFlags = TagPreservesAttrCase;
    // Every custom tag, the first one registered included, gets the default rule.
    bool custom = tagId >= FirstCustomTagId;
    if (breaks) *breaks = custom ? TagLineBreaks::DefaultRule() : TagLineBreaks{};
    if (indentContents) *indentContents = custom ? 1 : 0;
    return 1;
}

int32_t KorbaSourceFormat::GetTagNameAndFlags(const DocTypeSpec* docType, TagId tagId, const char16_t** name,
                                              uint32_t* tagFlags) {
    return GetTagFormat(docType, tagId, name, tagFlags, nullptr, nullptr);
}

int32_t KorbaSourceFormat::GetRunTagFormat(const DocTypeSpec* docType, Run* run, const char16_t** name,
                                           uint32_t* tagFlags, TagLineBreaks* breaks, int32_t* indentContents) {
    if (!run) return 1;
    int32_t result = GetTagFormat(docType, run->tagId, name, tagFlags, breaks, indentContents);
    if (run->tagId >= TagIds::VXTemplate_Editable && run->tagId <= TagIds::VXTInstance_RepeatEntry &&
        !run->FindAncestorTag(TagIds::BODY)) {
        if (breaks) breaks->SetAll(1);
        return result;
    }
    if (run->kind != RunKindEmptyTag) return result;
    const char16_t* scratchName = nullptr;
    uint32_t scratchFlags = 0;
    if (run->tagId == TagIds::VX_BEGINLOCK) {
        std::u16string orig = dmtext::DecodeLockOrig(run->GetAttr(AttrIds::ORIG, nullptr, false));
        if (orig.size() > 1 && orig[0] == u'<') {
            const char16_t* p = orig.c_str() + 1;
            if (*p == u'/') ++p;
            HTMLParser::StringCharGetter getter(p);
            std::u16string tag;
            HTMLParser::ReadName(getter.GetChar(), tag, getter, false);
            if (!tag.empty())
                GetTagFormat(docType, TagIdFromName(tag, 0), &scratchName, &scratchFlags, breaks, indentContents);
            else if (breaks)
                GetDirectiveFormat(docType, orig, breaks);
        }
    } else if (run->tagId == TagIds::VX_ENDLOCK) {
        Run* root = run->GetRoot();
        if (root) {
            RunRange before;
            before.Init(root, 1, run, 0, 2);
            FindBeginLockScanner scanner;
            scanner.ScanReverse(before);
            if (scanner.found) {
                GetRunTagFormat(docType, scanner.found, &scratchName, &scratchFlags, breaks, indentContents);
                if (breaks) breaks->SetGroup(TagLineBreaks::BeforeTag, 1);
            }
        }
    }
    return result;
}

bool KorbaSourceFormat::GetAttrName(const DocTypeSpec* docType, TagId tagId, AttrId attrId, const char16_t** name,
                                    int32_t* entityEncode) {
    int32_t flags = 0;
    bool defaulted = true;
    const char16_t* result = nullptr;
    bool declared = docType && docType->DeclarationKind() == 1;
    if (declared) {
        result = AttrNameAsSpelled(attrId);
        defaulted = false;
    }
    bool lower = false;
    TagLibraryManager* manager = GetTagLibraryRegistry();
    if (const TagLibraryTag* t = manager ? manager->GetTagLibraryForTag(docType, tagId) : nullptr) {
        lower = !declared && docType && docType->IsXhtmlDocument() && t->builtinHtmlLibrary;
        const char16_t* builtin = AttrNameFromId(attrId);
        for (const TagLibraryAttribute& a : t->attributes) {
            if (builtin && dmtext::EqualNoCase(a.name, builtin)) {
                flags = a.entityEncode;
                if (defaulted) {
                    result = a.name.c_str();
                    defaulted = false;
                }
                break;
            }
        }
    }
    if (defaulted) result = AttrNameInTagCase(attrId);
    if (lower) result = LowerAttrName(attrId);
    if (name) *name = result;
    if (entityEncode) *entityEncode = flags;
    return defaulted;
}

int32_t KorbaSourceFormat::GetDirectiveFormat(const DocTypeSpec* docType, const std::u16string& text,
                                              TagLineBreaks* breaks) {
    TagLibraryManager* manager = GetTagLibraryRegistry();
    const TagLibraryDirective* d = manager ? manager->FindDirective(docType, text) : nullptr;
    if (breaks) *breaks = d ? d->breaks : TagLineBreaks::DefaultRule();
    return 0;
}
