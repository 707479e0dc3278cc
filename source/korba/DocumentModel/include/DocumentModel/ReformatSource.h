#pragma once
// White-space measures of the source reformatter and its preparation pass:
// before an edit changes a range, every run records how the white space
// around it compared with what the format profile requires, so that the
// passes after the edit repair only what the edit made worse.

#include "DocumentModel/FormatProfile.h"
#include "DocumentModel/OutputServices.h"
#include "DocumentModel/RunScanner.h"

#include <string>
#include <utility>

struct WhiteSpaceBefore {
    RunRange scanRange;
    uint8_t onlyBlank = 1;
    std::u16string blankText;
    int count = 0;
    std::u16string lineText;
    std::u16string indentText;
    int indentWidth = 0;
};

class ReformatSource {
public:
    ReformatSource(IHTMLFormatProfile* profile, const ITagRules* tagRules, const DocTypeSpec* docType);

    // Settings (read from the profile and the preferences by ReadPreferences).
    bool ignoreInCell = true;
    bool indentDisabled = false;
    uint32_t indentOptions = 1;
    int32_t indentSize = 2;
    int32_t tabSize = 4;
    int32_t heuristicVersion = 3;
    bool markExisting = true;
    bool keepOriginalBreaks = false;
    WhiteSpaceBefore whiteSpaceBefore;

    void ReadPreferences(bool ignoreInCellPreference);

    using Breaks = std::pair<int, int>;
    int IndentWidth(const std::u16string& text) const;
    bool AnalyseWhiteSpaceBefore(Run* run, WhiteSpaceBefore& out);
    void GetRunBreaks(Run* run, TagLineBreaks& breaks, int32_t& indentContents);
    Breaks ExpectedBreaksBefore(Run* run);
    Breaks ExpectedBreaksAfter(Run* run);
    Breaks ExpectedBreaksBeforeEndTag(Run* element);
    std::pair<int, int> ExpectedIndent(Run* run);
    bool IsFormattable(Run* element);
    bool InsideNoFormat(const RunPosition& position);
    int BreakDeficitBefore(Run* run);
    int BreakDeficitBeforeEndTag(Run* element);
    int EndTagIndentDelta(Run* element);
    int CountBreaksInFollowingBlanks(Run* run, Run* parent);
    std::u16string FinalInnerWhiteSpace(Run* element);
    void ResetNoFormatCache(const RunRange& range);
    // The preparation pass over a range (part of setting the reformat range).
    void PrepareRange(const RunRange& range);
    // ExistedAtFormat := value on every run of the range (and FormatTolerant too).
    static void ResetRunsExisted(const RunRange& range, bool value, bool alsoTolerant);

    static Run* PreviousNonBlankSibling(Run* run);
    static Run* NextNonBlankSibling(Run* run);
    static Run* PreviousNonEmptySibling(Run* run);
    static Run* NextNonEmptySibling(Run* run);

private:
    Breaks Group(Run* run, int group);
    Breaks Max(Breaks a, Breaks b) { return {std::max(a.first, b.first), std::max(a.second, b.second)}; }
    void PrepareRun(Run* run, int leaving);
    friend struct PrepareReformatScanner;

    IHTMLFormatProfile* profile_;
    const ITagRules* tagRules_;
    const DocTypeSpec* docType_;
};
