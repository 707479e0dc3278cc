#pragma once
// Builds small run trees for tests through a factory, and prints them back.

#include "DocumentModel/RunFactory.h"
#include "DocumentModel/RunPosition.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace testtree {

struct Spec {
    enum Kind { Text, Tag, Empty } kind;
    std::u16string text;
    TagId tag = 0;
    std::initializer_list<Spec> children;
};

inline Spec T(const char16_t* s) { return {Spec::Text, s, 0, {}}; }
inline Spec E(TagId id, std::initializer_list<Spec> children = {}) { return {Spec::Tag, u"", id, children}; }
inline Spec X(TagId id) { return {Spec::Empty, u"", id, {}}; }

inline Run* Make(RunFactory& f, const Spec& s) {
    switch (s.kind) {
    case Spec::Text:
        return f.CreateText(s.text.c_str());
    case Spec::Empty:
        return f.CreateEmptyTag(s.tag, nullptr, nullptr, 0);
    case Spec::Tag:
    default: {
        RunTag* t = f.CreateTag(s.tag, nullptr, nullptr);
        for (const Spec& c : s.children) Run::AppendChild(t, Make(f, c));
        return t;
    }
    }
}

inline RunList* Root(RunFactory& f, std::initializer_list<Spec> children) {
    RunList* root = f.CreateList(RunKindList, 0, nullptr, nullptr);
    for (const Spec& c : children) Run::AppendChild(root, Make(f, c));
    return root;
}

// Trees built during one test through its own factory, destroyed with it.
struct Forest {
    RunFactory factory{"_RunFactory_Test", 65536};
    std::vector<Run*> trees;
    Forest() = default;
    Forest(const Forest&) = delete;
    Forest& operator=(const Forest&) = delete;
    ~Forest() {
        for (Run* t : trees) factory.DestroyRun(t);
    }
    RunList* Tree(std::initializer_list<Spec> children) {
        RunList* r = Root(factory, children);
        trees.push_back(r);
        return r;
    }
    // Everything inside container 'r'.
    static RunRange Inside(Run* r) {
        RunRange range;
        range.Init(r, 1, r, kInnerEnd, 2);
        return range;
    }
};

// "text" for text runs, <NAME>...</NAME> for tags, <NAME/> for empty tags.
inline std::u16string Dump(const Run* r) {
    if (!r) return u"";
    std::u16string out;
    if (const RunText* t = AsText(r)) return t->Text();
    const char16_t* name = TagNameFromId(r->tagId);
    std::u16string n = name ? name : u"?";
    if (r->kind == RunKindEmptyTag) return u"<" + n + u"/>";
    bool list = r->kind == RunKindList;
    if (!list) out += u"<" + n + u">";
    for (Run* c = r->GetFirstChild(); c; c = c->GetNextSibling()) out += Dump(c);
    if (!list) out += u"</" + n + u">";
    return out;
}

// Child i of a run (0-based), raw order.
inline Run* Child(Run* r, int i) {
    Run* c = r->GetFirstChild();
    while (c && i-- > 0) c = c->GetNextSibling();
    return c;
}

// For failure messages: ASCII as it is, anything else as '?'.
inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace testtree
