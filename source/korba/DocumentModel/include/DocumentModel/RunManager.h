#pragma once
// Per-document registry of run handlers: small reference-counted objects that
// know the special rules of runs of one tag (unique names for form fields,
// the behaviour of library-item objects under the tag rules).

#include "DocumentModel/Run.h"

#include <base/WinTypes.h>

#include <list>
#include <map>
#include <string>
#include <vector>

class IKorbaDoc;
class IKorbaRunManager;

// Strings in ascending ordinal order; duplicates stay.
class NameList {
public:
    void Add(const std::u16string& s);
    bool Contains(const std::u16string& s) const;
    void Clear() { items_.clear(); }
    bool Empty() const { return items_.empty(); }

private:
    std::list<std::u16string> items_;
};

class IKorbaRunHandler {
public:
    virtual ~IKorbaRunHandler() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual HRESULT Attach(IKorbaRunManager* manager) = 0;
    virtual HRESULT Detach(IKorbaRunManager* manager) = 0;
    virtual HRESULT ResetNames() = 0;
    virtual HRESULT MakeUniqueName(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                   std::u16string& out) = 0;
    virtual HRESULT MakeUniqueId(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                 std::u16string& out) = 0;
    virtual HRESULT MakeUniqueLabelFor(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                       std::u16string& out) = 0;
    virtual HRESULT ClassifyObjectRun(Run* run) = 0;
};

class IKorbaRunManager {
public:
    virtual ~IKorbaRunManager() = default;
    virtual HRESULT RegisterHandler(const char16_t* tagName, IKorbaRunHandler* handler, int32_t* cookie,
                                    TagId* tagId) = 0;
    virtual HRESULT UnregisterHandler(IKorbaRunHandler* handler, int32_t cookie) = 0;
    virtual HRESULT RegisterBuiltInHandlers() = 0;
    virtual HRESULT DetachAllHandlers() = 0;
    virtual HRESULT ResetNames(TagId tagId) = 0;
    virtual HRESULT MakeUniqueName(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                   std::u16string& out) = 0;
    virtual HRESULT MakeUniqueId(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                 std::u16string& out) = 0;
    virtual HRESULT MakeUniqueLabelFor(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                                       std::u16string& out) = 0;
    virtual HRESULT ClassifyObjectRun(Run* run) = 0;
};

class KorbaRunManager : public IKorbaRunManager {
public:
    explicit KorbaRunManager(IKorbaDoc* document) : document_(document) {}
    ~KorbaRunManager() override;

    HRESULT RegisterHandler(const char16_t* tagName, IKorbaRunHandler* handler, int32_t* cookie,
                            TagId* tagId) override;
    HRESULT UnregisterHandler(IKorbaRunHandler* handler, int32_t cookie) override;
    HRESULT RegisterBuiltInHandlers() override;
    HRESULT DetachAllHandlers() override;
    HRESULT ResetNames(TagId tagId) override;
    HRESULT MakeUniqueName(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                           std::u16string& out) override;
    HRESULT MakeUniqueId(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                         std::u16string& out) override;
    HRESULT MakeUniqueLabelFor(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                               std::u16string& out) override;
    HRESULT ClassifyObjectRun(Run* run) override;

    IKorbaDoc* Document() const { return document_; }

private:
    IKorbaRunHandler* HandlerFor(TagId tagId) const;

    struct TagEntry {
        TagId tagId;  // removed entries keep their place with tag id 0
        IKorbaRunHandler* handler;
    };
    IKorbaDoc* document_;
    std::map<IKorbaRunHandler*, int32_t> handlers_;
    std::vector<TagEntry> tags_;  // the index is the registration cookie
};

// Common part of the two built-in handlers.
class KorbaRunHandlerBase : public IKorbaRunHandler {
public:
    explicit KorbaRunHandlerBase(IKorbaDoc* document, const char16_t* tagName)
        : document_(document), tagName_(tagName) {}
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override;
    HRESULT Attach(IKorbaRunManager* manager) override;
    HRESULT Detach(IKorbaRunManager* manager) override;

protected:
    IKorbaDoc* document_;
    const char16_t* tagName_;
    int32_t refs_ = 0;
    IKorbaRunManager* manager_ = nullptr;
    int32_t cookie_ = 0;
    TagId tagId_ = 0;
};

class KorbaInputTagHandler : public KorbaRunHandlerBase {
public:
    explicit KorbaInputTagHandler(IKorbaDoc* document) : KorbaRunHandlerBase(document, u"INPUT") {}
    HRESULT ResetNames() override;
    HRESULT MakeUniqueName(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                           std::u16string& out) override;
    HRESULT MakeUniqueId(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                         std::u16string& out) override;
    HRESULT MakeUniqueLabelFor(TagId tagId, const std::u16string& proposed, const std::u16string& base,
                               std::u16string& out) override;
    HRESULT ClassifyObjectRun(Run*) override { return E_NOTIMPL; }

private:
    void FillNamesAndIds();
    void FillLabels();
    HRESULT Unique(NameList& list, const std::u16string& proposed, const std::u16string& base, std::u16string& out,
                   bool record);

    NameList names_, labels_, ids_;
};

class KorbaRepeatingElementHandler : public KorbaRunHandlerBase {
public:
    explicit KorbaRepeatingElementHandler(IKorbaDoc* document) : KorbaRunHandlerBase(document, u"{#LIBITEM}") {}
    HRESULT ResetNames() override { return E_UNEXPECTED; }
    HRESULT MakeUniqueName(TagId, const std::u16string&, const std::u16string&, std::u16string& out) override;
    HRESULT MakeUniqueId(TagId, const std::u16string&, const std::u16string&, std::u16string& out) override;
    HRESULT MakeUniqueLabelFor(TagId, const std::u16string&, const std::u16string&, std::u16string& out) override;
    HRESULT ClassifyObjectRun(Run* run) override;
};
