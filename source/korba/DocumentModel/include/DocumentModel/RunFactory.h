#pragma once
// Makes, copies and recycles runs. Each factory keeps one pool of dead runs per
// class and reuses their memory, so a destroyed run's memory stays readable:
// run guards compare its serial, whose generation changes with every reuse.
// The factory also holds the tree operations that create runs (copying,
// splitting, inserting at a position with merging of neighbouring text).

#include "DocumentModel/Run.h"
#include "DocumentModel/RunPosition.h"
#include "DocumentModel/RunRegistry.h"

#include <base/WinTypes.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class IKorbaRunFactory {
public:
    virtual ~IKorbaRunFactory() = default;
    virtual RunText* CreateText(const char16_t* text) = 0;
    virtual RunDirective* CreateDirective() = 0;
    virtual RunEmptyTag* CreateEmptyTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs,
                                        int withTrailer) = 0;
    virtual RunInvalidMarkup* CreateInvalidMarkup() = 0;
    virtual RunList* CreateList(int kind, TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) = 0;
    virtual RunTag* CreateTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) = 0;
    virtual RunObject* CreateObject(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) = 0;
    virtual HRESULT CloneRun(Run* source, Run** outRun, int deep, int stampLiveId) = 0;
    virtual HRESULT CloneChildren(Run* source, RunList* destination, int stampLiveId) = 0;
    virtual HRESULT DestroyRun(Run* run) = 0;
    virtual HRESULT DestroyDescendants(Run* container) = 0;
    virtual HRESULT TrimPools() = 0;
    virtual RunText* SplitTextRun(RunText* run, int64_t offset) = 0;
    virtual Run* SplitElement(Run* element, Run* afterChild, Run* firstToMove, int force) = 0;
    virtual Run* SplitAtPosition(RunPosition& position, int force, RunRange* outRange) = 0;
    virtual HRESULT InsertRunAtPosition(RunPosition& position, Run* run) = 0;
};

// Memory of one factory's runs, carved from chunks in slots of one size per
// chunk. Blocks stay valid until they are freed one by one (trimming: the slot
// goes back to the pool) or all at once (the factory's end: the chunks go).
class RunBlockPool {
public:
    explicit RunBlockPool(std::string name, size_t chunkBytes = 65536)
        : name_(std::move(name)), chunkBytes_(chunkBytes) {}
    ~RunBlockPool() { Release(); }
    RunBlockPool(const RunBlockPool&) = delete;
    RunBlockPool& operator=(const RunBlockPool&) = delete;

    void* Allocate(size_t size);
    void Free(void* block);
    void Release();
    size_t BlockCount() const { return blockCount_; }
    const std::string& Name() const { return name_; }

private:
    struct SizeClass {
        size_t size = 0;
        void* freeList = nullptr;               // freed slots, chained through their first bytes
        RunMemoryChunk* current = nullptr;      // the chunk new slots are carved from
    };
    SizeClass& ClassOf(size_t size);

    std::string name_;
    size_t chunkBytes_;
    size_t blockCount_ = 0;
    std::vector<SizeClass> classes_;
    std::vector<std::unique_ptr<RunMemoryChunk>> chunks_;
};

// Dead runs of one class, chained through their sibling links; newly dead runs
// go to the front and reuse takes the front.
template <typename T>
struct RunWarehouse : NodeList {
    static constexpr size_t objectSize = sizeof(T);
};

class RunFactory : public IKorbaRunFactory {
public:
    RunFactory(const char* name, size_t blockSize);
    ~RunFactory() override;
    RunFactory(const RunFactory&) = delete;
    RunFactory& operator=(const RunFactory&) = delete;

    RunText* CreateText(const char16_t* text) override;
    RunDirective* CreateDirective() override;
    RunEmptyTag* CreateEmptyTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs,
                                int withTrailer) override;
    RunInvalidMarkup* CreateInvalidMarkup() override;
    RunList* CreateList(int kind, TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) override;
    RunTag* CreateTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) override;
    RunObject* CreateObject(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) override;
    HRESULT CloneRun(Run* source, Run** outRun, int deep, int stampLiveId) override;
    HRESULT CloneChildren(Run* source, RunList* destination, int stampLiveId) override;
    HRESULT DestroyRun(Run* run) override;
    HRESULT DestroyDescendants(Run* container) override;
    HRESULT TrimPools() override;
    RunText* SplitTextRun(RunText* run, int64_t offset) override;
    Run* SplitElement(Run* element, Run* afterChild, Run* firstToMove, int force) override;
    Run* SplitAtPosition(RunPosition& position, int force, RunRange* outRange) override;
    HRESULT InsertRunAtPosition(RunPosition& position, Run* run) override;
    virtual HRESULT ReleaseToggleGroup(Run* run);

    size_t PooledCount(int kind) const;
    RunBlockPool& Blocks() { return blocks_; }

private:
    template <typename T, typename... Args>
    T* Take(RunWarehouse<T>& pool, Args&&... args);
    template <typename T>
    T* TakeCopy(RunWarehouse<T>& pool, const T& source, int deep);
    void ReturnToPool(Run* run);
    // Ends a run's life in place, leaving a dead run that is in no pool yet.
    Run* Kill(Run* run);
    NodeList* PoolOfKind(int kind);
    // DestroyRun; markAround false leaves the white space around the run unmarked.
    HRESULT Destroy(Run* run, bool markAround);
    // All of Destroy but the run's way into its pool; false when nothing more
    // is to happen to the run (no class of run has its kind).
    bool PrepareDestroy(Run* run, bool markAround);

    RunBlockPool blocks_;
    RunWarehouse<RunText> textPool_;
    RunWarehouse<RunDirective> directivePool_;
    RunWarehouse<RunEmptyTag> emptyTagPool_;
    RunWarehouse<RunInvalidMarkup> invalidPool_;
    RunWarehouse<RunList> listPool_;
    RunWarehouse<RunTag> tagPool_;
    RunWarehouse<RunObject> objectPool_;
};

// The two process-wide factories: documents use the user factory, the
// application's internal documents the internal one.
RunFactory& UserRunFactory();
RunFactory& InternalRunFactory();

// A run's live-edit tag id: its address as 16 upper-case hexadecimal digits.
std::u16string LiveEditTagId(const Run* run);
