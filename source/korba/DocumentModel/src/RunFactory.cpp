#include "DocumentModel/RunFactory.h"

#include "DocumentModel/NeighbourServices.h"
#include "SmallBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

// ---------------------------------------------------------------- memory

RunBlockPool::SizeClass& RunBlockPool::ClassOf(size_t size) {
    for (SizeClass& c : classes_)
        if (c.size == size) return c;
    classes_.push_back(SizeClass{size, nullptr, nullptr});
    return classes_.back();
}

namespace {
// Chunks that fit take the shared chunks of the small-block heap (see there).
void* ChunkMemory(size_t bytes) {
    return bytes <= dmheap::kChunkBytes ? dmheap::AllocChunk() : std::aligned_alloc(16, bytes);
}
void FreeChunkMemory(void* memory, size_t bytes) {
    if (bytes <= dmheap::kChunkBytes)
        dmheap::FreeChunk(memory);
    else
        std::free(memory);
}
} // namespace

void* RunBlockPool::Allocate(size_t size) {
    size = (size + 15) & ~size_t(15);
    if (size == 0) size = 16;
    SizeClass& c = ClassOf(size);
    if (void* block = c.freeList) {
        c.freeList = *static_cast<void**>(block);
        RunMemoryChunk* chunk = const_cast<RunMemoryChunk*>(FindRunMemory(block));
        chunk->inUse[static_cast<size_t>(static_cast<char*>(block) - chunk->begin) / size] = 1;
        ++blockCount_;
        return block;
    }
    RunMemoryChunk* chunk = c.current;
    if (!chunk || chunk->carved == chunk->slots) {
        auto fresh = std::make_unique<RunMemoryChunk>();
        fresh->slotSize = size;
        fresh->slots = std::max<size_t>(1, chunkBytes_ / size);
        fresh->begin = static_cast<char*>(ChunkMemory(fresh->slots * size));
        if (!fresh->begin) return nullptr;
        fresh->inUse.reserve(fresh->slots);
        chunk = fresh.get();
        chunks_.push_back(std::move(fresh));
        AddRunMemory(chunk);
        c.current = chunk;
    }
    void* block = chunk->begin + chunk->carved * size;
    ++chunk->carved;
    chunk->inUse.push_back(1);
    ++blockCount_;
    return block;
}

void RunBlockPool::Free(void* block) {
    // Only a block handed out by this pool and not freed since goes back.
    const RunMemoryChunk* found = block ? FindRunMemory(block) : nullptr;
    if (!found) return;
    RunMemoryChunk* chunk = nullptr;
    for (auto& owned : chunks_)
        if (owned.get() == found) chunk = owned.get();
    if (!chunk) return;
    size_t offset = static_cast<size_t>(static_cast<char*>(block) - chunk->begin);
    size_t slot = offset / chunk->slotSize;
    if (offset % chunk->slotSize != 0 || slot >= chunk->carved || !chunk->inUse[slot]) return;
    chunk->inUse[slot] = 0;
    SizeClass& c = ClassOf(chunk->slotSize);
    *static_cast<void**>(block) = c.freeList;
    c.freeList = block;
    --blockCount_;
}

void RunBlockPool::Release() {
    for (auto& chunk : chunks_) {
        RemoveRunMemory(chunk.get());
        FreeChunkMemory(chunk->begin, chunk->slots * chunk->slotSize);
    }
    chunks_.clear();
    classes_.clear();
    blockCount_ = 0;
}

// ---------------------------------------------------------------- pools

RunFactory::RunFactory(const char* name, size_t blockSize)
    : blocks_(name ? name : "<<unnamed>>", blockSize ? blockSize : 65536) {}

RunFactory::~RunFactory() {
    // Dead runs need no destruction beyond their memory, which goes at once.
    for (int k = RunKindText; k <= RunKindObject; ++k) PoolOfKind(k)->Reset();
    blocks_.Release();
}

NodeList* RunFactory::PoolOfKind(int kind) {
    switch (kind) {
    case RunKindText: return &textPool_;
    case RunKindDirective: return &directivePool_;
    case RunKindEmptyTag: return &emptyTagPool_;
    case RunKindInvalidMarkup: return &invalidPool_;
    case RunKindList: return &listPool_;
    case RunKindTag: return &tagPool_;
    case RunKindObject: return &objectPool_;
    default: return nullptr;
    }
}

size_t RunFactory::PooledCount(int kind) const {
    NodeList* pool = const_cast<RunFactory*>(this)->PoolOfKind(kind);
    size_t n = 0;
    for (Node* p = pool ? pool->First() : nullptr; p; p = p->next->next ? p->next : nullptr) ++n;
    return n;
}

namespace {
// A tree holds far more runs than the cache does, and building or destroying
// one visits them in an order the processor cannot guess: these start fetching
// the memory of a run, or of the run owning a sibling link, a step before it is
// needed. A link that turns out to be a list's end marker costs a useless fetch.
constexpr size_t kLine = 64;
// A fetch the compiler keeps: g++ 12 at -O3 left out every __builtin_prefetch
// of the destruction walk but one, so the walk waited on each run's lists.
inline void Fetch(const void* address) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}
// Addresses are reckoned as plain numbers: the one fetched may be no run at all
// (a list's end marker lies inside its container), and a fetch of memory that
// is not there does nothing.
void PrefetchAt(uintptr_t address) {
    for (size_t at = 0; at < sizeof(RunTag); at += kLine) Fetch(reinterpret_cast<const void*>(address + at));
}
void PrefetchRun(const Run* run) { PrefetchAt(reinterpret_cast<uintptr_t>(run)); }
// The run owning a link, placed as `known` is placed around its own link.
void PrefetchLinkOwner(const Node* link, const Run* known) {
    if (!link) return;
    uintptr_t offset = reinterpret_cast<uintptr_t>(static_cast<const Node*>(known)) - reinterpret_cast<uintptr_t>(known);
    PrefetchAt(reinterpret_cast<uintptr_t>(link) - offset);
}

// The lists a run's destruction reads, and the text buffer it gives back. A
// list block starts with its size word, which its release reads, and a tag's
// list usually fills most of a second line.
void PrefetchBlock(const uint64_t* block) {
    Fetch(block - 1);
    Fetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(block) + 7 * sizeof(uint64_t)));
}
void PrefetchLists(const Run* run) {
    if (run->attrs.entries) PrefetchBlock(reinterpret_cast<const uint64_t*>(run->attrs.entries));
    if (run->auxAttrs.pairs) PrefetchBlock(run->auxAttrs.pairs);
    if (run->kind == RunKindText)
        if (const char16_t* text = static_cast<const RunText*>(run)->text)
            Fetch(reinterpret_cast<const uint64_t*>(text) - 1);  // its size word
}

// Destruction goes from a run to its next sibling (or into the sibling's
// first child), or from a last child to its container. A run's lists can only
// be asked for once the run itself has arrived, so the walk fetches two steps
// ahead: while a run goes, the lists of the run that goes next (fetched one
// step earlier), the run after that, and the first child of a sibling the
// walk is about to enter.
void PrefetchAhead(const Run* run) {
    PrefetchLists(run);  // in flight already, unless the run is the first of its container
    const Node* link = run->next;
    if (!link->next) {
        // The end marker: the container goes next.
        if (const Run* container = run->parent) {
            PrefetchLists(container);
            PrefetchLinkOwner(container->next, container);
        }
        return;
    }
    const Run* following = static_cast<const Run*>(link);  // a run's own link: it has a next
    PrefetchLists(following);
    PrefetchLinkOwner(following->next, following);
    if (following->IsContainer()) {
        const NodeList& children = static_cast<const RunList*>(following)->children;
        if (!children.Empty()) PrefetchLinkOwner(children.head, following);
    }
}

// Takes the front dead run of a pool, handing back its memory, generation and pins.
void* TakeDead(NodeList& pool, uint32_t& generation, uint8_t& pinCount) {
    Node* n = pool.First();
    if (!n) return nullptr;
    NodeList::Unlink(n);
    Run* dead = static_cast<Run*>(n);
    // The next run of this class comes from the new front, and taking it
    // writes the link of the one after it.
    Node* front = pool.head;
    PrefetchLinkOwner(front, dead);
    if (Node* after = front->next) __builtin_prefetch(after, 1);
    generation = dead->serial.generation;
    pinCount = dead->pinCount;
    // A dead run holds nothing (no attributes, side data or links beyond the
    // pool's, which are gone now): its memory is reused without a destructor call.
    return dead;
}
} // namespace

template <typename T, typename... Args>
T* RunFactory::Take(RunWarehouse<T>& pool, Args&&... args) {
    uint32_t generation = 0;
    uint8_t pinCount = 0;
    void* memory = TakeDead(pool, generation, pinCount);
    if (!memory) memory = blocks_.Allocate(RunWarehouse<T>::objectSize);
    if (!memory) return nullptr;
    ExpectPooledRun(memory);
    T* run = new (memory) T(std::forward<Args>(args)...);
    run->serial.generation = generation;
    run->pinCount = pinCount;
    return run;
}

template <typename T>
T* RunFactory::TakeCopy(RunWarehouse<T>& pool, const T& source, int deep) {
    uint32_t generation = 0;
    uint8_t pinCount = 0;
    void* memory = TakeDead(pool, generation, pinCount);
    if (!memory) memory = blocks_.Allocate(RunWarehouse<T>::objectSize);
    if (!memory) return nullptr;
    ExpectPooledRun(memory);
    return new (memory) T(source, deep, generation, pinCount);
}

Run* RunFactory::Kill(Run* run) {
    uint32_t generation = run->serial.generation + 1;
    uint8_t pinCount = run->pinCount;
    run->~Run();
    return new (static_cast<void*>(run)) Run(Run::DeadTag{}, generation, pinCount);
}

void RunFactory::ReturnToPool(Run* run) {
    NodeList* pool = PoolOfKind(run->kind);
    pool->PushFront(Kill(run));
}

// ---------------------------------------------------------------- creation

RunText* RunFactory::CreateText(const char16_t* text) {
    RunText* run = Take(textPool_);
    if (run && text) run->InsertText(0, text, -1);
    return run;
}

RunDirective* RunFactory::CreateDirective() { return Take(directivePool_); }

RunEmptyTag* RunFactory::CreateEmptyTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs,
                                        int withTrailer) {
    RunEmptyTag* run = Take(emptyTagPool_, tagId, attrs, auxAttrs);
    if (run && withTrailer) RunAuxAttrs::SetString(run->auxAttrs, AttrIds::START_TAG_TRAILER, u" /");
    return run;
}

RunInvalidMarkup* RunFactory::CreateInvalidMarkup() { return Take(invalidPool_); }

RunList* RunFactory::CreateList(int kind, TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) {
    return Take(listPool_, kind, tagId, attrs, auxAttrs);
}

RunTag* RunFactory::CreateTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) {
    return Take(tagPool_, tagId, attrs, auxAttrs);
}

RunObject* RunFactory::CreateObject(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs) {
    return Take(objectPool_, tagId, attrs, auxAttrs);
}

// ---------------------------------------------------------------- copies

std::u16string LiveEditTagId(const Run* run) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(run)));
    return std::u16string(buffer, buffer + 16);
}

HRESULT RunFactory::CloneRun(Run* source, Run** outRun, int deep, int stampLiveId) {
    if (!source || !outRun || source->kind < 1 || source->kind > 8) return E_INVALIDARG;
    *outRun = nullptr;
    Run* copy = nullptr;
    switch (source->kind) {
    case RunKindText: copy = TakeCopy(textPool_, *static_cast<RunText*>(source), deep); break;
    case RunKindDirective: copy = TakeCopy(directivePool_, *static_cast<RunDirective*>(source), deep); break;
    case RunKindEmptyTag: copy = TakeCopy(emptyTagPool_, *static_cast<RunEmptyTag*>(source), deep); break;
    case RunKindInvalidMarkup: copy = TakeCopy(invalidPool_, *static_cast<RunInvalidMarkup*>(source), deep); break;
    case RunKindList: copy = TakeCopy(listPool_, *static_cast<RunList*>(source), deep); break;
    case RunKindTag: copy = TakeCopy(tagPool_, *static_cast<RunTag*>(source), deep); break;
    case RunKindObject: copy = TakeCopy(objectPool_, *static_cast<RunObject*>(source), deep); break;
    default: return E_FAIL;  // kind 8 has no class
    }
    if (!copy) return E_FAIL;
    if (source->kind == RunKindText || source->kind == RunKindDirective) {
        *outRun = copy;
        return S_OK;
    }
    if (copy->IsContainer() && deep) {
        if (CloneChildren(source, static_cast<RunList*>(copy), stampLiveId) != S_OK) {
            // Children already copied are left unlinked and given back too.
            while (Run* child = Run::RemoveFirstChild(static_cast<RunList*>(copy))) {
                child->parent = nullptr;
                DestroyRun(child);
            }
            ReturnToPool(copy);
            return E_FAIL;
        }
    }
    if (stampLiveId && !(copy->kind == RunKindObject && copy->tagId == TagIds::LibItem))
        SetRunAttributeString(copy->attrs, AttrIds::data_liveedit_tagid, LiveEditTagId(source).c_str());
    *outRun = copy;
    return S_OK;
}

HRESULT RunFactory::CloneChildren(Run* source, RunList* destination, int stampLiveId) {
    if (!source || !destination) return E_INVALIDARG;
    for (Run* child = source->GetFirstChild(); child; child = child->GetNextSibling()) {
        Run* copy = nullptr;
        if (CloneRun(child, &copy, 1, stampLiveId) != S_OK || !copy) return E_FAIL;
        Run::AppendChild(destination, copy);
    }
    return S_OK;
}

// ---------------------------------------------------------------- destruction

HRESULT RunFactory::DestroyRun(Run* run) { return Destroy(run, true); }

HRESULT RunFactory::Destroy(Run* run, bool markAround) {
    if (run && PrepareDestroy(run, markAround)) ReturnToPool(run);
    return S_OK;
}

bool RunFactory::PrepareDestroy(Run* run, bool markAround) {
    if (run->translation) {
        DestroyRun(run->translation);
        run->translation = nullptr;
    }
    if (run->parent && markAround) run->MarkWhitespaceAround();
    if (run->toggleGroup)
        if (auto clear = DocumentModelHooks().clearToggleGroupTarget) clear(run->toggleGroup);
    switch (run->kind) {
    case RunKindDirective: {
        auto* d = static_cast<RunDirective*>(run);
        if (d->subRun) {
            DestroyRun(d->subRun);
            d->subRun = nullptr;
        }
        break;
    }
    case RunKindEmptyTag:
        ReleaseToggleGroup(run);
        break;
    case RunKindList:
    case RunKindTag:
    case RunKindObject:
        DestroyDescendants(run);
        break;
    case RunKindText:
    case RunKindInvalidMarkup:
        break;
    default:
        return false;
    }
    return true;
}

HRESULT RunFactory::DestroyDescendants(Run* container) {
    if (!container || !container->IsContainer()) return S_FALSE;
    if (!container->RawFirstChild()) return S_OK;  // as the walk below would find
    // Deepest first without recursion. The walk follows the source tree: in the
    // translated view a run whose translation is empty hides, and would be left
    // behind in a container about to be reused.
    // The white space around a child needs no marks when every sibling it
    // could mark goes too; only the translated view reaches beyond them.
    bool markAround = TranslatedTreeMode == 1;
    // The runs go into their pools in the order the next parse of a like
    // tree takes them: the order of the tree, each container before what it
    // held. A parse takes runs from the front of a pool and builds in tree
    // order, so the runs of a re-parsed page keep lying in memory in the order
    // every walk visits them. Given back one by one, front first, they would
    // come back in another order at every parse, and walks would jump.
    // The walk collects the dead runs of each class in tree order, then puts
    // each collection in front of its pool. A container that is entered
    // remembers which run of its class came last before it, and goes right
    // after that one when it dies.
    NodeList collected[RunKindObject + 1];
    dmheap::FreeBatch lists;  // the runs' lists and texts, likewise
    struct Entered {
        const Run* container;
        Node* after;  // null: the front of the collection
    };
    std::vector<Entered> entered;
    Run* p = container;
    while (p) {
        Run* q = p->RawFirstChild();
        if (!q) {
            if (p == container) break;
            q = p;
            p = p->parent;
        }
        if (q->kind == RunKindDead) {
            Run::RemoveFirstChild(static_cast<RunList*>(p));
            continue;
        }
        if (Run* first = q->IsContainer() ? q->RawFirstChild() : nullptr) {
            entered.push_back({q, collected[q->kind].Last()});
            // The container goes when its last child has gone, which for
            // most containers is soon: one step ahead would be too late.
            PrefetchRun(first);
            PrefetchLists(q);
            p = q;
        } else {
            PrefetchAhead(q);
            int kind = q->kind;
            if (!PrepareDestroy(q, markAround)) continue;
            NodeList& list = collected[kind];
            bool wasEntered = !entered.empty() && entered.back().container == q;
            Node* after = wasEntered ? entered.back().after : nullptr;
            if (wasEntered) entered.pop_back();
            Run* dead = Kill(q);
            if (after)
                NodeList::LinkBefore(dead, after->next);
            else if (wasEntered)
                list.PushFront(dead);
            else
                list.PushBack(dead);
        }
    }
    for (int kind = RunKindText; kind <= RunKindObject; ++kind) {
        NodeList& list = collected[kind];
        if (list.Empty()) continue;
        NodeList* pool = PoolOfKind(kind);
        Node* first = list.head;
        Node* last = list.Last();
        last->next = pool->head;
        pool->head->prevNext = &last->next;
        first->prevNext = &pool->head;
        pool->head = first;
        list.Reset();
    }
    return S_OK;
}

HRESULT RunFactory::TrimPools() {
    for (int k = RunKindText; k <= RunKindObject; ++k) {
        NodeList* pool = PoolOfKind(k);
        Node* n = pool->First();
        while (n) {
            Node* following = n->next->next ? n->next : nullptr;
            Run* dead = static_cast<Run*>(n);
            if (dead->pinCount == 0) {
                NodeList::Unlink(n);
                dead->~Run();
                blocks_.Free(dead);
            }
            n = following;
        }
    }
    return S_OK;
}

HRESULT RunFactory::ReleaseToggleGroup(Run* run) {
    if (run && run->tagId == TagIds::VX_TOGGLEVISIBILITY && run->toggleGroup) {
        if (auto release = DocumentModelHooks().releaseToggleGroupMember) release(run->toggleGroup, run);
        run->toggleGroup = nullptr;
    }
    return S_OK;
}

// ---------------------------------------------------------------- splitting

RunText* RunFactory::SplitTextRun(RunText* t, int64_t offset) {
    if (!t) return nullptr;
    int64_t c0 = t->nonSpaceCount;
    int64_t c1 = t->CountNonSpace();
    RunText* n = CreateText(nullptr);
    if (!n) return nullptr;
    const char16_t* chars = nullptr;
    int64_t count = t->GetTextSpan(offset, &chars, -1);
    if (count <= 0) {
        DestroyRun(n);
        return nullptr;
    }
    int64_t start = chars - t->text;
    if (n->InsertText(0, chars, count) != count || t->DeleteText(start, count) != count) {
        DestroyRun(n);
        return nullptr;
    }
    if (c0 == c1) t->RecountFormatNonSpace();
    if (!t->parent) return n;
    if (c0 == c1) n->RecountFormatNonSpace();
    Run::InsertAfterInContainer(t->parent, n, t);
    n->formatState |= t->formatState & (ExistedAtFormat | FormatTolerant | WhitespaceChanged);
    return n;
}

Run* RunFactory::SplitElement(Run* element, Run* afterChild, Run* firstToMove, int force) {
    if (!element) return nullptr;
    if ((!afterChild || !firstToMove) && !force) return nullptr;
    Run* copy = nullptr;
    if (CloneRun(element, &copy, 0, 0) != S_OK || !copy) return nullptr;
    if (FindAttrHandle(AttrIds::id, kNoAttrValue, copy->attrs.entries) != kNoAttrValue)
        RunAttrs::Remove(copy->attrs, AttrIds::id);
    copy->formatState &= static_cast<uint8_t>(~(ExistedAtFormat | FormatTolerant));
    copy->InsertAfter(element);

    static const TagId vertical[] = {TagIds::MENU, TagIds::OL, TagIds::P, TagIds::DIR, TagIds::DL, TagIds::FORM,
                                     TagIds::H1, TagIds::H2, TagIds::H3, TagIds::H4, TagIds::H5, TagIds::H6,
                                     TagIds::BLOCKQUOTE, TagIds::PRE, TagIds::UL};
    bool isVertical = false;
    for (TagId id : vertical) isVertical |= copy->kind == RunKindTag && copy->tagId == id;
    const auto& hooks = DocumentModelHooks();
    if (isVertical && hooks.setInlineStyleProperty) {
        bool noSpace = hooks.allowBlocksWithNoVerticalSpace && hooks.allowBlocksWithNoVerticalSpace();
        for (const char16_t* property : {u"margin-top", u"margin-bottom"}) {
            if (noSpace)
                hooks.setInlineStyleProperty(copy, property, u"0");
            else if (hooks.inlineStylePropertyEquals && hooks.inlineStylePropertyEquals(copy, property, u"0"))
                hooks.setInlineStyleProperty(copy, property, u"");
        }
    }

    for (Run* r = firstToMove; r;) {
        r->Unlink();
        Run::AppendChild(static_cast<RunList*>(copy), r);
        r = afterChild ? afterChild->GetNextSibling() : element->GetFirstChild();
    }
    return copy;
}

Run* RunFactory::SplitAtPosition(RunPosition& position, int force, RunRange* outRange) {
    Run* r = position.run;
    if (!r || r->kind < 1 || r->kind > 8) return nullptr;
    RunList* p = position.GetContainer();
    if (outRange) outRange->kind = 0;
    int64_t offset = position.offset;
    Run* last = nullptr;
    Run* move = nullptr;
    if (offset == -1) {
        last = r;
        move = r->GetNextSibling();
    } else if (offset == 0) {
        last = r->GetPreviousSibling();
        move = r;
    } else if (!r->IsContainer()) {
        RunText* t = AsText(r);
        if (t && t->CountCharsAfter(offset) > 0) {
            move = SplitTextRun(t, offset);
            if (!move) return nullptr;
            last = r;
            if (outRange) outRange->Init(r, offset, move, 0, 2);
        } else {
            last = r;
            move = r->GetNextSibling();
        }
    } else if (offset == 1) {
        move = r->GetFirstChild();
    } else if (offset == kInnerEnd) {
        last = r->GetLastChild();
    } else {
        return nullptr;
    }
    if (!p) return nullptr;
    Run* result;
    bool after;
    if ((last && move) || force) {
        result = SplitElement(p, last, move, force);
        if (!result) return nullptr;
        after = true;
    } else {
        result = p;
        if (last)
            after = true;
        else if (move)
            after = false;
        else
            after = offset == kInnerEnd;
    }
    position.Init(p, after ? -1 : 0);
    return result;
}

HRESULT RunFactory::InsertRunAtPosition(RunPosition& position, Run* x) {
    Run* r = position.run;
    RunList* container = position.GetContainer();
    if (!r || !container || !x) return S_FALSE;
    int64_t offset = position.offset;
    RunText* rt = AsText(r);
    RunText* xt = AsText(x);
    if (rt && xt && rt->tagId != TextClassEntity && xt->tagId != TextClassEntity && rt->length < 2048 &&
        !RunAuxAttrs::Has(rt->auxAttrs, AttrIds::LIST_DUMMY_MARKER)) {
        int64_t inserted = xt->length > 0 ? rt->InsertText(offset, xt->text, xt->length) : 0;
        if (inserted != xt->length) return E_FAIL;
        if (offset != -1) position.Set(r, offset + inserted, -1);
        RunAuxAttrs::AddAll(rt->auxAttrs, xt->auxAttrs);
        DestroyRun(x);
        return S_FALSE;
    }
    Run* after = nullptr;
    bool link = true;
    if (rt) {
        if (offset == 0) {
            after = r->GetPreviousSibling();
        } else if (offset == -1 || offset == rt->length) {
            after = r;
        } else {
            if (!SplitTextRun(rt, offset)) return E_FAIL;
            after = r;
        }
    } else if (r->kind == RunKindDirective || r->kind == RunKindEmptyTag || r->kind == RunKindInvalidMarkup) {
        after = offset == 0 ? r->GetPreviousSibling() : r;
    } else if (r->IsContainer()) {
        if (offset == 0) {
            after = r->GetPreviousSibling();
        } else if (offset == 1) {
            after = nullptr;
        } else if (offset == kInnerEnd) {
            after = r->GetLastChild();
        } else {
            after = r;
        }
    } else {
        link = false;
    }
    if (link) Run::InsertAfterInContainer(container, x, after);
    position.Init(x, !x->IsContainer() || x->kind == RunKindObject ? -1 : 1);
    return S_OK;
}

RunFactory& UserRunFactory() {
    static RunFactory* factory = new RunFactory("_RunFactory_User", 65536);
    return *factory;
}

RunFactory& InternalRunFactory() {
    static RunFactory* factory = new RunFactory("_RunFactory_Internal", 65536);
    return *factory;
}
