#include "DocumentModel/RenderDOMBuilder.h"

#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"

#include <algorithm>

namespace {

// Edit types that must not re-render while they run.
enum : int {
    EtBackspace = 7,
    EtDeleteKey = 24,
    EtTableChangeCellType = 117,
    EtTableInsertRow = 123,
    EtTyping = 126,
    EtUpdateCaret = 129,
};

constexpr TagId kAspDataGrid = 14;
constexpr TagId kAspDataList = 15;
constexpr char16_t kShowEditButton[] = u"showEditButton";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::u16string Trim(const std::u16string& s) {
    size_t a = s.find_first_not_of(u" \t\r\n");
    if (a == std::u16string::npos) return {};
    size_t b = s.find_last_not_of(u" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::u16string LowerCopy(std::u16string s) {
    std::transform(s.begin(), s.end(), s.begin(), Lower);
    return s;
}

bool IsTagRun(const Run* run) { return run && (run->kind == RunKindTag || run->kind == RunKindEmptyTag); }

bool UnderBody(const RunPosition& p) {
    for (const Run* r = p.run; r; r = r->GetParent())
        if (r->IsTag(TagIds::BODY)) return true;
    return false;
}

const char16_t* AuxValue(const Run* run, const char16_t* name) {
    return RunAuxAttrs::GetString(run->auxAttrs, AttrIdFromName(name, 0, 1), nullptr);
}

} // namespace

RendererServices& RendererHooks() {
    static RendererServices hooks;
    return hooks;
}

std::u16string RendererConfigNode::Attribute(const std::u16string& attributeName) const {
    for (const auto& [n, v] : attributes)
        if (EqualNoCase(n, attributeName)) return v;
    return {};
}

const RendererConfigNode* RendererConfigNode::Child(const std::u16string& childName) const {
    for (const RendererConfigNode& c : children)
        if (EqualNoCase(c.name, childName)) return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Search patterns

RendererSearchPattern RendererSearchPattern::FromConfig(const RendererConfigNode& node) {
    RendererSearchPattern p;
    std::u16string where = node.Attribute(u"requiredLocation");
    static const std::pair<const char16_t*, int32_t> kLocations[] = {
        {u"openTag", OpenTag}, {u"closeTag", CloseTag}, {u"tagName", TagName},
        {u"innerHTML", InnerHTML}, {u"outerHTML", OuterHTML}};
    for (const auto& [name, location] : kLocations)
        if (EqualNoCase(where, name)) p.location = location;
    for (const char16_t* prefix : {u"attribute+", u"attr+"}) {
        if (StartsWithNoCase(where, prefix)) {
            p.location = Attribute;
            p.attributeName = where.substr(std::char_traits<char16_t>::length(prefix));
            break;
        }
    }
    std::u16string names = node.Attribute(u"paramNames");
    for (size_t start = 0; !names.empty() && start <= names.size();) {
        size_t comma = names.find(u',', start);
        if (comma == std::u16string::npos) comma = names.size();
        std::u16string name = Trim(names.substr(start, comma - start));
        p.paramNames.push_back(name);
        p.params[name];
        start = comma + 1;
    }
    p.optional = EqualNoCase(node.Attribute(u"isOptional"), u"true");
    p.useTranslatedSource = EqualNoCase(node.Attribute(u"useTranslatedSource"), u"true");
    p.pattern = node.text;
    return p;
}

bool RendererSearchPattern::Matches(Run* run, IRenderDocument* document) {
    // Values from an earlier tag must not fill this tag's template when an
    // optional pattern finds nothing here.
    for (auto& [name, value] : params) value.clear();
    std::u16string text;
    bool found = true;
    if (location == TagName) {
        const char16_t* name = TagNameFromId(run->tagId);
        text = name ? name : u"";
    } else if (location == Attribute) {
        const char16_t* value = run->GetAttr(AttrIdFromName(attributeName, 0, 0), nullptr, false);
        if (value)
            text = value;
        else
            found = false;
    } else if (document) {
        RunRange range;
        switch (location) {
        case OpenTag: range.Init(run, 0, run, 1, 2); break;
        case CloseTag: range.Init(run, kInnerEnd, run, -1, 2); break;
        case InnerHTML: range.Init(run, 1, run, kInnerEnd, 2); break;
        default: range.Init(run, 0, run, -1, 2); break;
        }
        TranslatedTreeModeScope mode(useTranslatedSource ? 1 : 0);
        text = document->GenerateSource(range, useTranslatedSource);
    }
    bool result = found && Apply(text);
    return result || optional;
}

bool RendererSearchPattern::Apply(const std::u16string& text) {
    if (pattern.empty()) {
        if (!paramNames.empty()) params[paramNames[0]] = text;
        return true;
    }
    if (pattern[0] != u'/') {
        // Plain text: found anywhere, without case.
        return LowerCopy(text).find(LowerCopy(pattern)) != std::u16string::npos;
    }
    if (!regExp) {
        uint32_t flags = 0;
        size_t end = pattern.size();
        while (end > 0 && pattern[end - 1] != u'/') {
            char16_t c = pattern[end - 1];
            if (c == u'g') flags |= 2;
            if (c == u'i') flags |= 1;
            --end;
        }
        std::u16string body = pattern.substr(0, end);
        auto compile = RendererHooks().compileRegExp;
        if (body.size() >= 3 && body.front() == u'/' && body.back() == u'/' && compile)
            regExp = compile(body.substr(1, body.size() - 2), flags);
        if (!regExp) {
            if (auto log = RendererHooks().writeExtensionLog)
                log(u"External Translator Regular Expression Failed to Compile\n\tpattern: " + pattern);
            return false;
        }
    }
    bool matched = false;
    size_t index = 0;
    std::vector<std::u16string> groups;
    while (index <= text.size()) {
        size_t before = index;
        groups.clear();
        if (!regExp->Exec(text, &index, &groups)) break;
        if (groups.empty() || groups[0].empty() || index <= before) break;  // an empty match ends the walk
        matched = true;
        size_t count = std::min(paramNames.size(), groups.size() - 1);
        for (size_t i = 0; i < count; ++i) {
            const std::u16string& name = paramNames[i];
            if (!name.empty() && params.count(name)) params[name] = groups[i + 1];
        }
    }
    return matched;
}

// ---------------------------------------------------------------------------
// Translations and matches

RendererTranslation RendererTranslation::FromConfig(const RendererConfigNode& node) {
    RendererTranslation t;
    std::u16string type = node.Attribute(u"translationType");
    if (EqualNoCase(type, u"as is")) t.kind = 1;
    std::u16string where = node.Attribute(u"whereToSearch");
    if (StartsWithNoCase(where, u"tag+")) t.tagName = where.substr(4);
    bool hasAttribute = false;
    for (const auto& [n, v] : node.attributes)
        if (EqualNoCase(n, u"display")) t.display = v, hasAttribute = true;
    if (!hasAttribute)
        if (const RendererConfigNode* d = node.Child(u"display")) t.display = d->text;
    return t;
}

bool RendererTranslation::AppliesTo(const Run* run) const {
    if (!IsTagRun(run)) return false;
    if (tagName == u"*") return true;
    return !tagName.empty() && TagIdFromName(tagName, 0) == run->tagId;
}

std::u16string RendererMatch::Render(Run* run) {
    if (!translation) return {};
    if (translation->kind == 1) {
        std::u16string html = translation->display;
        for (const auto& [name, value] : params) {
            std::u16string token = u"@@" + name + u"@@";
            for (size_t at = html.find(token); at != std::u16string::npos; at = html.find(token, at + value.size()))
                html.replace(at, token.size(), value);
        }
        return html;
    }
    ExternalRendererRegistry& registry = ExternalRendererRegistry::Instance();
    const RendererServices& hooks = RendererHooks();
    if (!hooks.documentDefinesFunction || !hooks.callFunction) return {};
    const std::u16string& function = translation->display;
    void* doc = registry.RendererDocument(registry.ServerModelFolder());
    if (!doc || !hooks.documentDefinesFunction(doc, function)) {
        doc = registry.RendererDocument(u"XSLT");
        if (!doc || !hooks.documentDefinesFunction(doc, function)) return {};
    }
    std::u16string result;
    if (hooks.callFunction(doc, function, run, registry.CurrentDocument(), &result) != 0) {
        if (hooks.showErrorMessage && hooks.formatExtensionError)
            hooks.showErrorMessage(hooks.formatExtensionError(doc, function));
        return {};
    }
    return result;
}

// ---------------------------------------------------------------------------
// The registry

ExternalRendererRegistry& ExternalRendererRegistry::Instance() {
    static ExternalRendererRegistry registry;
    return registry;
}

void ExternalRendererRegistry::SetServerModel(const std::u16string& folderName) {
    if (EqualNoCase(folderName, folder_)) return;
    folder_ = folderName;
    Clear();
    Load();
}

void ExternalRendererRegistry::Clear() {
    matches_.clear();
    translators_.clear();
}

void ExternalRendererRegistry::Load() {
    const RendererServices& hooks = RendererHooks();
    if (!hooks.translatorEntries || !hooks.translatorValue) return;
    for (const std::u16string& entry : hooks.translatorEntries()) {
        if (!EqualNoCase(hooks.translatorValue(entry, u"type"), u"renderer")) continue;
        auto translator = std::make_unique<RendererTranslator>();
        translator->name = entry;
        std::u16string priority = Trim(hooks.translatorValue(entry, u"priority"));
        if (!priority.empty()) {
            std::string digits(priority.begin(), priority.end());
            translator->priority = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
        }
        RendererConfigNode root;
        const RendererConfigNode* element = nullptr;
        if (hooks.entryTree && hooks.entryTree(entry, &root))
            element = EqualNoCase(root.name, u"translator") ? &root : root.Child(u"translator");
        if (element) {
            if (const RendererConfigNode* patterns = element->Child(u"searchPatterns"))
                for (const RendererConfigNode& c : patterns->children)
                    if (EqualNoCase(c.name, u"searchPattern"))
                        translator->patterns.push_back(RendererSearchPattern::FromConfig(c));
            if (const RendererConfigNode* translations = element->Child(u"translations"))
                for (const RendererConfigNode& c : translations->children)
                    if (EqualNoCase(c.name, u"translation"))
                        translator->translations.push_back(RendererTranslation::FromConfig(c));
        }
        translators_.push_back(std::move(translator));
    }
}

void* ExternalRendererRegistry::RendererDocument(const std::u16string& folder) {
    auto found = rendererDocuments_.find(folder);
    if (found != rendererDocuments_.end()) return found->second;
    const RendererServices& hooks = RendererHooks();
    if (!hooks.openExtensionDocument || !hooks.sharedConfigurationFolder || folder.empty()) return nullptr;
    std::u16string base = hooks.sharedConfigurationFolder();
    if (!base.empty() && base.back() != u'\\') base += u'\\';
    void* doc = hooks.openExtensionDocument(base + u"Translators\\" + folder + u"\\ExternalRenderers.htm");
    if (doc) rendererDocuments_[folder] = doc;
    return doc;
}

void ExternalRendererRegistry::TryTranslator(const RendererTranslator& translator, Run* run) {
    for (const RendererTranslation& translation : translator.translations) {
        if (!translation.AppliesTo(run)) continue;
        // Patterns keep their values between calls; the translator is ours to use.
        auto& patterns = const_cast<std::vector<RendererSearchPattern>&>(translator.patterns);
        bool all = true;
        for (RendererSearchPattern& p : patterns)
            if (!p.Matches(run, current_)) {
                all = false;
                break;
            }
        if (!all) continue;
        RendererMatch match;
        match.translator = &translator;
        match.translation = &translation;
        for (const RendererSearchPattern& p : patterns)
            for (const std::u16string& name : p.paramNames) {
                auto v = p.params.find(name);
                match.params.emplace(name, v != p.params.end() ? v->second : std::u16string());
            }
        matches_.emplace(translator.priority, std::move(match));
    }
}

bool ExternalRendererRegistry::Render(Run* run, IRenderDocument* document, std::u16string* html) {
    TranslatedTreeModeScope mode(0);
    current_ = document;
    matches_.clear();
    for (const auto& translator : translators_) TryTranslator(*translator, run);
    html->clear();
    if (!matches_.empty()) *html = matches_.begin()->second.Render(run);
    matches_.clear();
    return !html->empty();
}

// ---------------------------------------------------------------------------
// The builder

RenderDOMBuilder::RenderDOMBuilder(IRenderDocument* document) : document_(document) {
    if (document_) document_->AddEditListener(this, 0, &cookie_);
}

RenderDOMBuilder::~RenderDOMBuilder() {
    if (document_) document_->RemoveEditListener(cookie_);
}

void RenderDOMBuilder::OnEditStart(int editType) {
    if (editType == EtTyping || editType == EtDeleteKey || editType == EtBackspace || editType == EtUpdateCaret) {
        ++suppressCount_;
        suppressing_ = true;
    } else if (suppressing_) {
        suppressing_ = false;
        --suppressCount_;
    }
}

void RenderDOMBuilder::OnRangeChange(const RunRange& range, int editType) {
    recordedRange_ = std::make_unique<RunRange>(range);
    recordedRange_->start.LeanBackward();
    recordedRange_->end.LeanForward();
    if (suppressCount_ <= 0 && (editType == EtTableInsertRow || editType == EtTableChangeCellType)) {
        suppressing_ = true;
        ++suppressCount_;
    }
}

void RenderDOMBuilder::OnChangesComplete() {
    if (!recordedRange_) return;
    std::unique_ptr<RunRange> range = std::move(recordedRange_);
    ConvertChangedRange(*range);
}

void RenderDOMBuilder::OnEditEnd() {
    if (suppressing_) {
        suppressing_ = false;
        --suppressCount_;
    }
}

bool RenderDOMBuilder::IsRenderCandidate(const Run* run) {
    if (!run || run->kind < 1 || run->kind > 7) return false;
    if (auto defines = RendererHooks().tagLibraryDefines; defines && defines(run->tagId)) return true;
    if (run->tagId < 4096) return false;
    const char16_t* name = TagNameFromId(run->tagId);
    return name && name[0] && std::u16string(name + 1).find(u':') != std::u16string::npos;
}

void RenderDOMBuilder::RemoveTranslation(Run* run) {
    if (!run || !run->translation) return;
    RunList* translation = run->translation;
    run->translation = nullptr;
    translation->translationOwner = nullptr;
    if (IKorbaRunFactory* factory = document_ ? document_->RunFactory() : nullptr) factory->DestroyRun(translation);
}

bool RenderDOMBuilder::ConvertServerTag(Run* run) {
    RemoveTranslation(run);
    bool dataGrid = false;
    if (IsTagRun(run) && (run->tagId == kAspDataGrid || run->tagId == kAspDataList)) {
        const char16_t* show = AuxValue(run, kShowEditButton);
        if (show && std::u16string(show) == u"true") return false;
        if (!show || !*show) RunAuxAttrs::SetStringByName(run->auxAttrs, kShowEditButton, u"false");
        dataGrid = true;
    }
    std::u16string html;
    if (!ExternalRendererRegistry::Instance().Render(run, document_, &html)) return false;
    IKorbaRunFactory* factory = document_->RunFactory();
    RunList* list = factory ? factory->CreateList(RunKindList, 0, nullptr, nullptr) : nullptr;
    if (!list) return false;
    if (!document_->ParseFragment(list, html)) {
        factory->DestroyRun(list);
        return false;
    }
    run->translation = list;
    list->translationOwner = run;
    if (dataGrid) {
        Run* first = list->RawFirstChild();
        if (first && first->IsTag(TagIds::TABLE))
            RunAuxAttrs::SetStringByName(first->auxAttrs, kShowEditButton, u"false");
    }
    return true;
}

int RenderDOMBuilder::ServerTagConverter::ScanTag(Run* run, int, int leaving, void* data) {
    auto* builder = static_cast<RenderDOMBuilder*>(data);
    if (leaving) {
        if (run == skipping) skipping = nullptr;
        return 1;
    }
    if (skipping) {
        builder->RemoveTranslation(run);
    } else if (IsRenderCandidate(run)) {
        if (builder->ConvertServerTag(run)) {
            converted = true;
            skipping = run;
        }
    } else {
        builder->RemoveTranslation(run);
    }
    return 1;
}

int RenderDOMBuilder::ServerTagConverter::ScanEmptyTag(Run* run, int, int leaving, void* data) {
    auto* builder = static_cast<RenderDOMBuilder*>(data);
    if (leaving) return 1;
    if (!skipping && IsRenderCandidate(run)) {
        if (builder->ConvertServerTag(run)) converted = true;
    } else {
        builder->RemoveTranslation(run);
    }
    return 1;
}

bool RenderDOMBuilder::ConvertServerTagsInRange(const RunRange& range) {
    if (suppressCount_ > 0 || !ExternalRendererRegistry::Instance().HasTranslators()) return false;
    ServerTagConverter converter;
    converter.userData = this;
    converter.Scan(range);
    if (converter.converted) document_->UpdateStyles(range);
    return converter.converted;
}

bool RenderDOMBuilder::ConvertServerTagsInDocument() {
    if (suppressCount_ >= 1 || !ExternalRendererRegistry::Instance().HasTranslators()) return false;
    RunList* root = document_->RootList();
    if (!root) return false;
    RunRange range;
    range.Init(root, 1, root, kInnerEnd, 2);
    BeginViewUpdate(range, false);
    bool converted = ConvertServerTagsInRange(range);
    EndViewUpdate(false);
    return converted;
}

bool RenderDOMBuilder::ConvertChangedRange(RunRange range) {
    if (!range.start.run || !range.end.run) return false;
    RunList* root = document_->RootList();
    if (!UnderBody(range.start)) range.start.Set(root, 0, -1);
    if (!UnderBody(range.end)) range.end.Set(root, -1, -1);
    if (suppressCount_ >= 1 || !ExternalRendererRegistry::Instance().HasTranslators()) return false;
    bool converted = ConvertServerTagsInRange(range);
    for (Run* r = range.start.GetContainer(); r && !r->IsTag(TagIds::BODY); r = r->GetParent()) {
        if (IsRenderCandidate(r)) {
            RunRange own;
            own.Init(r, 0, r, -1, 2);
            BeginViewUpdate(own, true);
            bool done = ConvertServerTag(r);
            EndViewUpdate(true);
            if (done) {
                converted = true;
                break;
            }
        } else {
            RemoveTranslation(r);
        }
    }
    if (converted) document_->UpdateStyles(range);
    return converted;
}

void RenderDOMBuilder::BeginViewUpdate(const RunRange& range, bool partial) {
    view_ = document_->ActiveDesignView();
    if (!view_) return;
    TranslatedTreeModeScope mode(0);
    if (!partial) view_->OnEditStart();
    savedViewRange_ = RunRange();
    view_->OnRangeChange(range, &savedViewRange_);
}

void RenderDOMBuilder::EndViewUpdate(bool partial) {
    if (view_ && savedViewRange_.start.run && savedViewRange_.end.run) {
        TranslatedTreeModeScope mode(0);
        view_->OnChangesComplete(savedViewRange_);
        if (!partial) view_->OnEditEnd();
    }
    view_ = nullptr;
    savedViewRange_ = RunRange();
}
