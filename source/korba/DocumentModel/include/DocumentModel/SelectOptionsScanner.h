#pragma once
// Reads the OPTION elements of a SELECT element into the lists that the
// list/menu inspector and the bindings panel show: per option its display
// text as written in the source, its value, whether the value is present but
// empty, and whether it is selected. Markup inside an option counts as its
// source text; a locked region (server-generated content) counts as the text
// it stands for. User-interface thread only.

#include "DocumentModel/RunScanner.h"

#include <cstdint>
#include <string>
#include <vector>

class IKorbaDoc;

struct ListItemSelectionState {
    int32_t selected = 0;
    std::u16string text;
};

// What the scanner needs of the document and the text helpers.
struct SelectOptionsServices {
    // Generated source (CR LF line ends) of a run: part 0 the whole run, 1 its
    // start tag, 2 its end tag.
    std::u16string (*runSourceText)(IKorbaDoc* document, Run* run, int part) = nullptr;
    // Code page of the document's encoding.
    int (*documentCodePage)(IKorbaDoc* document) = nullptr;
    // Every stretch of white space (as the code page classifies it) becomes
    // one space; leading white space is dropped.
    std::u16string (*collapseWhiteSpace)(const std::u16string& text, int codePage) = nullptr;
    // A run's ORIG attribute with %XX escapes and character references
    // decoded; false when the run has none.
    bool (*unescapedURLAttribute)(Run* run, std::u16string& out, int codePage) = nullptr;
};

SelectOptionsServices& SelectOptionsHooks();

class SelectOptionsScanner : public RunScanner {
public:
    explicit SelectOptionsScanner(IKorbaDoc* document);

    // Walks the inside of a SELECT run. The OPTION runs are appended to
    // optionRuns (when given) as each is finished.
    void Scan(Run* selectRun, RunPtrVector* optionRuns);

    // Three strings per option in document order: display text, value and
    // "1" or "0" for a value present but empty.
    std::vector<std::u16string> strings;
    std::vector<ListItemSelectionState> options;

private:
    static int Visit(RunScanner* scanner, Run* run, int kind, int leaving, void* context);
    int Visit(Run* run, int kind, int leaving);
    void FinishOption(Run* option);

    int32_t collecting_ = 0;
    std::u16string text_;
    std::u16string value_;
    std::u16string emptyValue_;
    IKorbaDoc* document_;
    int32_t lockDepth_ = 0;
    RunPtrVector* optionRuns_ = nullptr;
};
