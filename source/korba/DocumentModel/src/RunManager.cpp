#include "DocumentModel/RunManager.h"

#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunScanner.h"

#include <new>

namespace {
constexpr TagId kBodyGroup = 291, kTextGroup = 297;

std::u16string Numbered(const std::u16string& base, long n) {
    std::string digits = std::to_string(n);
    return base + std::u16string(digits.begin(), digits.end());
}
} // namespace

// ---------------------------------------------------------------- name lists

void NameList::Add(const std::u16string& s) {
    auto it = items_.begin();
    while (it != items_.end() && *it < s) ++it;
    items_.insert(it, s);
}

bool NameList::Contains(const std::u16string& s) const {
    for (const auto& item : items_) {
        if (item == s) return true;
        if (s < item) return false;
    }
    return false;
}

// ---------------------------------------------------------------- manager

KorbaRunManager::~KorbaRunManager() = default;

HRESULT KorbaRunManager::RegisterHandler(const char16_t* tagName, IKorbaRunHandler* handler, int32_t* cookie,
                                         TagId* tagId) {
    if (!cookie || !tagId) return S_FALSE;
    *cookie = 0;
    *tagId = TagIdFromName(tagName, 0);
    if (*tagId == 0 || !handler || HandlerFor(*tagId)) return E_FAIL;
    handler->AddRef();
    ++handlers_[handler];
    tags_.push_back({*tagId, handler});
    *cookie = static_cast<int32_t>(tags_.size() - 1);
    return S_OK;
}

HRESULT KorbaRunManager::UnregisterHandler(IKorbaRunHandler* handler, int32_t cookie) {
    auto it = handlers_.find(handler);
    if (it == handlers_.end()) return E_FAIL;
    if (--it->second == 0) handlers_.erase(it);
    if (cookie >= 0 && static_cast<size_t>(cookie) < tags_.size() && tags_[cookie].handler == handler)
        tags_[cookie] = {0, nullptr};
    handler->Release();
    return S_OK;
}

HRESULT KorbaRunManager::RegisterBuiltInHandlers() {
    for (IKorbaRunHandler* h : {static_cast<IKorbaRunHandler*>(new (std::nothrow) KorbaInputTagHandler(document_)),
                                static_cast<IKorbaRunHandler*>(new (std::nothrow) KorbaRepeatingElementHandler(document_))}) {
        if (!h) continue;
        if (h->Attach(this) != S_OK) delete h;
    }
    return S_OK;
}

HRESULT KorbaRunManager::DetachAllHandlers() {
    HRESULT result = S_OK;
    std::vector<IKorbaRunHandler*> all;
    for (auto& [h, n] : handlers_) all.push_back(h);
    for (IKorbaRunHandler* h : all)
        if (h->Detach(this) != S_OK) result = E_FAIL;
    return result;
}

IKorbaRunHandler* KorbaRunManager::HandlerFor(TagId tagId) const {
    for (const TagEntry& e : tags_)
        if (e.handler && e.tagId == tagId) return e.handler;
    return nullptr;
}

HRESULT KorbaRunManager::ResetNames(TagId tagId) {
    IKorbaRunHandler* h = HandlerFor(tagId);
    return h ? h->ResetNames() : E_NOTIMPL;
}

HRESULT KorbaRunManager::MakeUniqueName(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                        std::u16string& out) {
    IKorbaRunHandler* h = HandlerFor(tagId);
    if (!h) {
        out = proposed;
        return E_NOTIMPL;
    }
    return h->MakeUniqueName(tagId, proposed, base, out);
}

HRESULT KorbaRunManager::MakeUniqueId(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                      std::u16string& out) {
    IKorbaRunHandler* h = HandlerFor(tagId);
    if (!h) {
        out = proposed;
        return E_NOTIMPL;
    }
    return h->MakeUniqueId(tagId, proposed, base, out);
}

HRESULT KorbaRunManager::MakeUniqueLabelFor(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                            std::u16string& out) {
    IKorbaRunHandler* h = HandlerFor(tagId);
    if (!h) {
        out = proposed;
        return E_NOTIMPL;
    }
    return h->MakeUniqueLabelFor(tagId, proposed, base, out);
}

HRESULT KorbaRunManager::ClassifyObjectRun(Run* run) {
    IKorbaRunHandler* h = run ? HandlerFor(run->tagId) : nullptr;
    return h ? h->ClassifyObjectRun(run) : E_NOTIMPL;
}

// ---------------------------------------------------------------- handlers

int32_t KorbaRunHandlerBase::Release() {
    int32_t n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT KorbaRunHandlerBase::Attach(IKorbaRunManager* manager) {
    if (!manager) return S_FALSE;
    HRESULT r = manager->RegisterHandler(tagName_, this, &cookie_, &tagId_);
    if (r == S_OK) manager_ = manager;
    return r;
}

HRESULT KorbaRunHandlerBase::Detach(IKorbaRunManager* manager) {
    if (!manager || manager != manager_) return S_FALSE;
    AddRef();  // stays alive until the end of this call
    HRESULT r = manager->UnregisterHandler(this, cookie_);
    manager_ = nullptr;
    Release();
    return r;
}

namespace {
// Walks a whole document's elements and empty tags.
template <typename F>
void WalkDocument(IKorbaDoc* document, F visit) {
    auto rootOf = DocumentModelHooks().documentRootRun;
    Run* root = document && rootOf ? rootOf(document) : nullptr;
    if (!root) return;
    struct Walker : SmallTOCRunScanner {
        F* f;
        int ScanTag(Run* r, int, int leaving, void*) override { return leaving ? 1 : (*f)(r); }
        int ScanEmptyTag(Run* r, int, int leaving, void*) override { return leaving ? 1 : (*f)(r); }
    } walker;
    walker.f = &visit;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    walker.Scan(whole);
}

const char16_t* AttrValue(Run* r, AttrId id) {
    return GetPooledString(FindAttrHandle(id, kNoAttrValue, r->attrs.entries), nullptr);
}
} // namespace

void KorbaInputTagHandler::FillNamesAndIds() {
    WalkDocument(document_, [this](Run* r) {
        if (const char16_t* n = AttrValue(r, AttrIds::NAME)) names_.Add(n);
        if (const char16_t* i = AttrValue(r, AttrIds::id)) ids_.Add(i);
        return 1;
    });
}

void KorbaInputTagHandler::FillLabels() {
    WalkDocument(document_, [this](Run* r) {
        if (r->IsTag(TagIds::LABEL))
            if (const char16_t* f = AttrValue(r, AttrIds::FOR)) labels_.Add(f);
        return 1;
    });
}

HRESULT KorbaInputTagHandler::ResetNames() {
    names_.Clear();
    ids_.Clear();
    return S_OK;
}

HRESULT KorbaInputTagHandler::Unique(NameList& list, const std::u16string& proposed, const std::u16string& baseIn,
                                     std::u16string& out, bool record) {
    std::u16string base = baseIn.empty() ? u"Input" : baseIn;
    out = proposed.empty() ? base : proposed;
    if (!list.Contains(out)) return S_FALSE;
    out = Numbered(base, 1);
    if (!list.Contains(out)) out = base;
    for (long n = 2; list.Contains(out); ++n) out = Numbered(base, n);
    if (record) list.Add(out);
    return S_OK;
}

HRESULT KorbaInputTagHandler::MakeUniqueName(TagId, const std::u16string& proposed, const std::u16string& base,
                                             std::u16string& out) {
    if (names_.Empty()) FillNamesAndIds();
    return Unique(names_, proposed, base, out, false);
}

HRESULT KorbaInputTagHandler::MakeUniqueId(TagId, const std::u16string& proposed, const std::u16string& base,
                                           std::u16string& out) {
    if (names_.Empty()) FillNamesAndIds();
    return Unique(ids_, proposed, base, out, true);
}

HRESULT KorbaInputTagHandler::MakeUniqueLabelFor(TagId, const std::u16string& proposed, const std::u16string& baseIn,
                                                 std::u16string& out) {
    if (labels_.Empty()) FillLabels();
    std::u16string base = baseIn.empty() ? u"label" : baseIn;
    out = proposed.empty() ? base : proposed;
    if (!labels_.Contains(out)) return S_FALSE;
    for (long n = 2; labels_.Contains(out); ++n) out = Numbered(base, n);
    labels_.Add(out);
    return S_OK;
}

HRESULT KorbaRepeatingElementHandler::MakeUniqueName(TagId, const std::u16string&, const std::u16string&,
                                                     std::u16string& out) {
    out.clear();
    return E_NOTIMPL;
}

HRESULT KorbaRepeatingElementHandler::MakeUniqueId(TagId, const std::u16string&, const std::u16string&,
                                                   std::u16string& out) {
    out.clear();
    return E_NOTIMPL;
}

HRESULT KorbaRepeatingElementHandler::MakeUniqueLabelFor(TagId, const std::u16string&, const std::u16string&,
                                                         std::u16string& out) {
    out.clear();
    return E_NOTIMPL;
}

HRESULT KorbaRepeatingElementHandler::ClassifyObjectRun(Run* run) {
    if (!run || run->kind != RunKindObject) return S_OK;
    bool form = false, block = false;
    auto isBlock = DocumentModelHooks().isBlockOrBlockContainerTag;
    struct Walker : SmallTOCRunScanner {
        bool* form;
        bool* block;
        bool (*isBlock)(uint64_t);
        int Visit(Run* r) {
            if (r->IsTag(TagIds::FORM)) {
                *form = true;
                return 0;
            }
            if (isBlock && isBlock(r->tagId)) *block = true;
            return 1;
        }
        int ScanTag(Run* r, int, int leaving, void*) override { return leaving ? 1 : Visit(r); }
        int ScanEmptyTag(Run* r, int, int leaving, void*) override { return leaving ? 1 : Visit(r); }
    } walker;
    walker.form = &form;
    walker.block = &block;
    walker.isBlock = isBlock;
    RunRange inside;
    inside.Init(run, 1, run, kInnerEnd, 2);
    walker.Scan(inside);
    static_cast<RunObject*>(run)->modelTagId = form ? TagIds::FORM : block ? kBodyGroup : kTextGroup;
    return S_OK;
}
