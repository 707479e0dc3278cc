#pragma once
// Data that other parts of the program hang on a run: computed style, view and
// selection state, script objects, the live view's synchronisation record and
// toggle-visibility groups. The run owns what it is given and deletes it with
// itself; the classes here are the bases their owners derive from.

class Run;
class SelectionState;  // the design view's state of a selected object
class StyleOwner;   // the document-level style object
class ToggleGroup;  // toggle-visibility group of the design view

class StyleRunData {
public:
    virtual ~StyleRunData() = default;
    StyleOwner* owner = nullptr;
    bool changed = false;
};

class InlineStyleRunData : public StyleRunData {};

class RunViewData {
public:
    virtual ~RunViewData() = default;
};

class JSRunData {
public:
    virtual ~JSRunData() = default;
};

class RunSelectionData {
public:
    virtual ~RunSelectionData() = default;
    // The design view's selection state of the run: the one it holds already,
    // or one computed now. Null when the run has none.
    virtual SelectionState* GetCachedState() { return nullptr; }
    virtual SelectionState* ComputeState() { return GetCachedState(); }
};

class RunEventTarget {
public:
    virtual ~RunEventTarget() = default;
    virtual bool HasListeners() const = 0;
};

// The live view's record for a run; shared by a run and its copies.
class RunLiveLink {
public:
    virtual ~RunLiveLink() = default;
    virtual Run* GuardedRun() const = 0;
    // Re-points the record's guard unless it already guards that run.
    virtual void SetRun(Run* run) = 0;
};
