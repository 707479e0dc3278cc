#pragma once
// A parser for tests that parse real pages and write them back, under the
// shared page encoder, rules and document type; it keeps the trees it makes
// until the end of the test.

#include "HtmlPageRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace htmlpage {

struct Parser {
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Encoder encoder;
    HtmlRules rules;
    Doc doc;
    RunFactory factory{"_RunFactory_HtmlPage", 65536};
    std::vector<Run*> trees;

    Parser() { profile.SetLineBreakOverride(10); }
    ~Parser() {
        for (Run* t : trees)
            if (t->kind != RunKindDead) factory.DestroyRun(t);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // A whole page into a new root list, with or without nesting repair.
    RunList* Parse(const std::u16string& text, bool repair = true) {
        RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
        trees.push_back(root);
        HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc);
        context.fixInvalidNesting = repair ? 1 : 0;
        context.throwAwayExtraEndTags = repair ? 1 : 0;
        int32_t result = context.ParseString(text.c_str(), -1, root, 0, 0);
        EXPECT_TRUE(result == 0 || result == -1) << result;
        return root;
    }
    std::u16string Generate(Run* root) {
        HTMLOutput out(&profile, &rules, &encoder, &doc, {});
        KorbaStringStream stream;
        RunRange whole;
        whole.Init(root, 1, root, kInnerEnd, 2);
        EXPECT_TRUE(out.OutputRange(whole, &stream, 0));
        return stream.text;
    }
};

} // namespace htmlpage
