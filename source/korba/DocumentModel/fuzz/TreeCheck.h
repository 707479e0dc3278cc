#pragma once
// The checks every fuzz target makes of a run tree after a parse or a merge:
// the links agree in both directions, every run has a valid kind, no run is
// reached twice, and the run registry knows every run of the tree as live.
// A failure names what is wrong and aborts, so that the fuzzer keeps the input.

#include "DocumentModel/Run.h"
#include "DocumentModel/RunRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fuzzcheck {

[[noreturn]] inline void Fail(const char* what, const Run* run) {
    std::fprintf(stderr, "run tree check: %s (run %p kind %d tag %d)\n", what, static_cast<const void*>(run),
                 run ? run->kind : -1, run ? run->tagId : -1);
    std::abort();
}

// Walks the tree under root without recursion (a hostile page nests deeply)
// and returns its runs in document order, root first.
inline std::vector<Run*> CheckRunTree(Run* root) {
    std::vector<Run*> runs;
    std::unordered_set<const Run*> seen;
    if (!root || !root->IsContainer() || !root->IsValidKind()) Fail("root is not a container", root);
    if (!IsLiveRun(root)) Fail("root unknown to the registry", root);
    std::vector<Run*> stack{root};
    while (!stack.empty()) {
        Run* run = stack.back();
        stack.pop_back();
        runs.push_back(run);
        if (!seen.insert(run).second) Fail("run reached twice", run);
        if (!run->IsContainer()) continue;
        auto* list = static_cast<RunList*>(run);
        NodeList& children = list->children;
        if (children.end.next) Fail("end marker has a successor", run);
        std::vector<Run*> kids;
        Node** expectPrev = &children.head;
        for (Node* n = children.head; n != &children.end; n = n->next) {
            if (!n) Fail("child chain ends without the end marker", run);
            auto* child = static_cast<Run*>(n);
            if (child->prevNext != expectPrev) Fail("child's back link is wrong", child);
            if (child->parent != list) Fail("child's parent link is wrong", child);
            if (!child->IsValidKind()) Fail("child has an invalid kind", child);
            if (!IsLiveRun(child)) Fail("child unknown to the registry", child);
            if (kids.size() > 10000000) Fail("child chain does not end", run);
            kids.push_back(child);
            expectPrev = &child->next;
        }
        if (children.end.prevNext != expectPrev) Fail("end marker's back link is wrong", run);
        if (run->RawFirstChild() != (kids.empty() ? nullptr : kids.front())) Fail("first child disagrees", run);
        if (run->RawLastChild() != (kids.empty() ? nullptr : kids.back())) Fail("last child disagrees", run);
        for (size_t i = 0; i < kids.size(); ++i) {
            if (kids[i]->RawNextSibling() != (i + 1 < kids.size() ? kids[i + 1] : nullptr))
                Fail("next sibling disagrees", kids[i]);
            if (kids[i]->RawPreviousSibling() != (i ? kids[i - 1] : nullptr)) Fail("previous sibling disagrees", kids[i]);
        }
        for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
    }
    return runs;
}

// After a tree is destroyed none of its runs may still count as live.
inline void CheckDestroyed(const std::vector<Run*>& runs) {
    for (const Run* r : runs)
        if (IsLiveRun(r)) Fail("destroyed run still registered", r);
}

} // namespace fuzzcheck
