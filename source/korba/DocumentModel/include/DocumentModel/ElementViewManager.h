#pragma once
// Lets the user (or a script) show an element that the page's styles hide or
// clip: a "full" view adds rules that make the element visible and unclipped
// in the design view only. The rules are the text of a generated style sheet
// that the document's style set loads under the manager's URL, so they never
// reach the saved file. One manager per document.

#include "DocumentModel/RunPosition.h"

#include <cstdint>
#include <string>

class IKorbaDoc;

// Element-view states.
enum : int { ElementViewNormal = 0, ElementViewHidden = 1, ElementViewFull = 2 };

// The design view's computed style of a run, as far as element views read it:
// display and overflow codes (3 bits each) and the clipped mark.
struct ElementStyleCodes {
    int displayCode = 0;
    int overflowCode = 0;
    bool clipped = false;
};

// The document, its style set and its active design view, as the manager
// sees them; the document implements it.
class IElementViewHost {
public:
    virtual ~IElementViewHost() = default;
    // Style set: whether the sheet loaded under url has a rule whose selector
    // text equals selector (ignoring case); flagging that sheet as changed.
    virtual bool StyleSheetHasRule(const std::u16string& url, const std::u16string& selector) = 0;
    virtual void MarkStyleSheetChanged(const std::u16string& url) = 0;
    // Active design view: whether there is one, the run of its selection (null
    // without a selection), bringing a run's style up to date, the computed
    // style of a run (false without a style record) and redrawing the
    // selection.
    virtual bool HasActiveDesignView() = 0;
    virtual Run* DesignViewSelectionRun() = 0;
    virtual void UpdateRunStyle(Run* run) = 0;
    virtual bool GetStyleCodes(Run* run, ElementStyleCodes& out) = 0;
    virtual void RefreshSelectionDisplay() = 0;
    // Document editing.
    virtual Run* GetRootRun() = 0;
    virtual void BeginUndoNeutral() = 0;
    virtual void EndUndoNeutral() = 0;
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
    virtual void GetSelectionRange(RunRange& out) = 0;
    virtual void SetSelectionRange(const RunRange& range) = 0;
    // Re-applies styles over a range as an edit of the given type.
    virtual void ReapplyStyles(const RunRange& range, int editType) = 0;
};

class ElementViewManager {
public:
    ElementViewManager(IKorbaDoc* document, IElementViewHost* host) : document_(document), host_(host) {}
    ElementViewManager(const ElementViewManager&) = delete;
    ElementViewManager& operator=(const ElementViewManager&) = delete;

    const std::u16string& GetStyleSheetURL();
    const std::u16string& GetCSSText() const { return cssText_; }
    bool HasRuleFor(const std::u16string& selector);
    int GetElementState(Run* element);
    // The element the active design view's selection is in (or below) whose
    // state is not normal; false when there is none.
    bool FindTarget(Run*& outElement, int& outState);
    int GetElementView();
    void SetElementView(int wanted);
    void ResetAll(bool force);

    static std::u16string GetSelectorForRun(const Run* run);
    void AddFullViewRules(const std::u16string& selector);
    bool RemoveRulesFor(const std::u16string& selector);
    void Refresh();

    IKorbaDoc* Document() const { return document_; }

private:
    IKorbaDoc* document_;
    IElementViewHost* host_;
    std::u16string cssText_;
    std::u16string url_;
};
