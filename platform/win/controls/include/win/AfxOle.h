// The framework's OLE drag-and-drop and clipboard objects over the window system's drag and
// drop (win/DragDrop.h) and clipboard (winfw/Clipboard.h):
// - COleDataSource offers data by format, cached in global memory or rendered on request
//   (OnRenderGlobalData, OnRenderFileData), to a drag (DoDragDrop) or to the clipboard;
// - COleDataObject reads the data of a drop or of the clipboard;
// - COleDropSource decides when a drag begins, goes on and ends, and shows the cursor;
// - COleDropTarget, registered on a window, turns a drag over it into OnDragEnter/Over/Leave
//   and OnDrop calls with points in the window's client coordinates.
// Data sources and drop sources are the caller's objects (a data source put on the clipboard
// belongs to the clipboard until another one replaces it).
#pragma once

#include "framework/CFile.h"
#include "framework/Geometry.h"
#include "win/DragDrop.h"
#include "winfw/Clipboard.h"
#include "winfw/CmdTarget.h"
#include "winfw/DocView.h"
#include "winfw/Wnd.h"

#include <map>
#include <memory>
#include <vector>

using SCODE = HRESULT;
constexpr HRESULT CLIPBRD_E_CANT_OPEN = static_cast<HRESULT>(0x800401D0u);

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    void* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;
// Frees the medium's global memory (when it owns it) and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

// The framework's OLE start for the application's thread; TRUE when OLE is ready.
BOOL AfxOleInit();

class COleDropSource;

class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The source owns 'data' from here on.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC etc = nullptr);
    void CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc = nullptr);
    // The data is made when asked for, by OnRenderData.
    void DelayRenderData(CLIPFORMAT format, LPFORMATETC etc = nullptr);
    void Empty();

    // Runs the drag; DROPEFFECT_NONE when it never began (OnBeginDrag said no) or was cancelled.
    // 'startRect' (screen coordinates): the drag begins once the pointer leaves it; by default
    // the drag threshold around the pointer.
    DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, LPCRECT startRect = nullptr,
                          COleDropSource* dropSource = nullptr);
    // Puts every format on the clipboard; the clipboard owns the source afterwards. Throws
    // COleException when the clipboard cannot be opened.
    void SetClipboard();
    // The source last put on the clipboard (until replaced or flushed).
    static COleDataSource* GetClipboardOwner();
    static void FlushClipboard();

    // Rendering of delayed formats: OnRenderData tries global memory, then a file.
    virtual BOOL OnRenderData(LPFORMATETC etc, LPSTGMEDIUM medium);
    // *global is null (make a new block) or a block to fill.
    virtual BOOL OnRenderGlobalData(LPFORMATETC etc, HGLOBAL* global);
    virtual BOOL OnRenderFileData(LPFORMATETC etc, CFile* file);

    // The data as the drag loop takes it.
    IDataObject* GetDataObject() { return &m_adapter; }
    std::vector<CLIPFORMAT> Formats() const;

private:
    struct Entry {
        HGLOBAL cached = nullptr; // null for delayed rendering
        FORMATETC etc{};
    };
    class Adapter : public IDataObject {
    public:
        explicit Adapter(COleDataSource* owner) : m_owner(owner) {}
        HRESULT GetData(CLIPFORMAT format, std::vector<uint8_t>& data) override;
        HRESULT QueryGetData(CLIPFORMAT format) override;
        std::vector<CLIPFORMAT> Formats() override { return m_owner->Formats(); }

    private:
        COleDataSource* m_owner;
    };
    bool Render(CLIPFORMAT format, std::vector<uint8_t>& data);

    std::vector<std::pair<CLIPFORMAT, Entry>> m_entries; // in the order offered
    Adapter m_adapter{this};
};

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // The object stays its owner's: 'autoRelease' is kept for callers written that way.
    void Attach(IDataObject* data, BOOL autoRelease = TRUE);
    IDataObject* Detach();
    void Release();
    // A copy of what the clipboard holds now; FALSE when it cannot be opened.
    BOOL AttachClipboard();
    IDataObject* GetIDataObject() const { return m_data; }

    BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC etc = nullptr);
    // A new global memory block with the data (the caller frees it); null when not offered.
    HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC etc = nullptr);
    BOOL GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC etc = nullptr);
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC etc);

private:
    IDataObject* m_data = nullptr;
    std::unique_ptr<win::MemoryDataObject> m_clipboard;
    std::vector<CLIPFORMAT> m_enum;
    size_t m_next = 0;
};

class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource() = default;
    // DRAGDROP_S_CANCEL on Esc or the other button, DRAGDROP_S_DROP when the button that
    // started the drag is up, S_OK to go on.
    virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    // DRAGDROP_S_USEDEFAULTCURSORS: the loop's cursors.
    virtual SCODE GiveFeedback(DROPEFFECT effect);
    // Waits, with the mouse captured for 'wnd', until the pointer leaves the start rectangle or
    // the drag delay passes with the button held (TRUE), or the button comes up or Esc is
    // pressed first (FALSE). On a virtual clock the delay never passes by itself: tests queue a
    // move out of the rectangle (or the release) before the drag.
    virtual BOOL OnBeginDrag(CWnd* wnd);

    CRect m_rectStartDrag;
    BOOL m_bDragStarted = FALSE;
    DWORD m_dwButtonCancel = 0;
    DWORD m_dwButtonDrop = 0;
    static constexpr UINT kDragDelay = 200; // ms
};

class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    ~COleDropTarget() override; // revokes
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* wnd);
    virtual void Revoke();

    // Points are client coordinates of the window; the data object lives for the drag. On a
    // view the defaults hand each call to the view's own handler of the same name; on any
    // other window they refuse the drag.
    // OnDragScroll comes before OnDragEnter and OnDragOver: an answer with DROPEFFECT_SCROLL
    // means the window is scrolling and stands for theirs. Its default scrolls a view line by
    // line while the pointer rests in a band inside the edges the view can scroll, first after
    // kScrollDelay, then every kScrollInterval.
    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    // OnDropEx first; its answer (DWORD)-1 means "not handled": OnDrop then decides whether
    // 'dropDefault' was taken.
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT dropEffect, CPoint point);
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point);
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    HWND m_hWnd = nullptr;

    static constexpr int kScrollInset = 11;       // px
    static constexpr DWORD kScrollDelay = 50;     // ms
    static constexpr DWORD kScrollInterval = 50;  // ms

private:
    DROPEFFECT ScrollNearEdges(CWnd* wnd, DWORD keyState, CPoint point);
    bool m_scrolling = false;
    DWORD m_scrollTick = 0;
    DWORD m_scrollWait = 0;

    class Adapter : public IDropTarget {
    public:
        explicit Adapter(COleDropTarget* owner) : m_owner(owner) {}
        HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
        HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
        HRESULT DragLeave() override;
        HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

    private:
        CPoint Client(POINTL pt) const;
        COleDropTarget* m_owner;
    };
    Adapter m_adapter{this};
    COleDataObject m_data;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};
