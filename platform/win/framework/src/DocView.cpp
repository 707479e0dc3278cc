#include "winfw/DocView.h"

#include "winfw/WinApp.h"

#include <algorithm>
#include <mutex>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

// ---------------------------------------------------------------------------------------------
// CDocument

CDocument::~CDocument()
{
    // Views outlive nothing: they are windows and go with their frames. Unhook any left.
    while (!m_viewList.IsEmpty()) {
        auto* v = static_cast<CView*>(m_viewList.RemoveHead());
        v->m_pDocument = nullptr;
    }
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR title)
{
    m_strTitle = title ? title : u"";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCWSTR path, BOOL addToMru)
{
    m_strPathName = path ? path : u"";
    // The title is the file name part of the path.
    CString name = m_strPathName;
    int slash = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
    SetTitle(name.Mid(slash + 1).GetString());
    if (addToMru && AfxGetApp()) AfxGetApp()->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view)
{
    m_viewList.AddTail(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    POSITION pos = m_viewList.Find(view);
    if (!pos) return;
    m_viewList.RemoveAt(pos);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // The last view gone takes an auto-delete document with it.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* v = GetNextView(pos);
        if (!v->m_hWnd || !::IsWindowVisible(v->m_hWnd)) continue;
        CFrameWnd* f = v->GetParentFrame();
        if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
    }
    // Several frames on one document are numbered "Title:1", "Title:2" in creation order.
    int n = 1;
    for (CFrameWnd* f : frames) {
        f->m_nWindow = frames.size() > 1 ? n++ : -1;
        f->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* v = GetNextView(pos);
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCWSTR)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Frames first (they hold the views), then the document itself.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE; // the views going away must not delete it twice
    while (!m_viewList.IsEmpty()) {
        auto* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            RemoveView(view);
        }
        // A frame that somehow kept the view: unhook it so the loop ends.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame on the document keeps it open: no question needed.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* v = GetNextView(pos);
        CFrameWnd* f = v->GetParentFrame();
        if (f && f != frame) return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified()) return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString prompt;
    prompt.Format(u"Save changes to %s?", name.GetString());
    switch (AfxMessageBox(prompt.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE; // No: changes are discarded
    }
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

BOOL CDocument::DoSave(LPCWSTR path, BOOL replace)
{
    CString name = path ? CString(path) : CString();
    if (name.IsEmpty()) {
        name = m_strTitle;
        if (!AfxGetApp() || !AfxGetApp()->m_pDocManager ||
            !AfxGetApp()->m_pDocManager->DoPromptFileName(name, 0, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(name.GetString())) return FALSE;
    if (replace) SetPathName(name.GetString());
    return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra, query)) return TRUE;
    // Then the template, which often holds the "new window" kind of commands.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, query);
}

// ---------------------------------------------------------------------------------------------
// CView

CView::~CView()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::PostNcDestroy()
{
    CDocument* doc = m_pDocument;
    if (doc) doc->RemoveView(this);
    delete this;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message)
{
    int r = CWnd::OnMouseActivate(topParent, hitTest, message);
    // A parent (an MDI child, a panel) that keeps the click from activating keeps the view
    // where it is too.
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    if (CFrameWnd* frame = GetParentFrame()) {
        HWND focus = ::GetFocus();
        if (frame->GetActiveView() != this)
            frame->SetActiveView(this);
        else if (focus != m_hWnd && !::IsChild(m_hWnd, focus))
            OnActivateView(TRUE, this, this); // already active, but the focus went elsewhere: back to the view
    }
    return r;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

DROPEFFECT CView::OnDragEnter(COleDataObject*, DWORD, CPoint) { return 0; }
DROPEFFECT CView::OnDragOver(COleDataObject*, DWORD, CPoint) { return 0; }
void CView::OnDragLeave() {}
BOOL CView::OnDrop(COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT CView::OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return static_cast<DROPEFFECT>(-1); }
DROPEFFECT CView::OnDragScroll(DWORD, CPoint) { return 0x80000000u; } // the drop target's own scrolling

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    if (activate && activateView == this && m_hWnd) {
        CFrameWnd* frame = GetParentFrame();
        if (frame && ::GetFocus() != m_hWnd && ::IsWindowVisible(frame->m_hWnd)) ::SetFocus(m_hWnd);
    }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query)
{
    if (CWnd::OnCmdMsg(id, code, extra, query)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, query);
}

WZ_DEFINE_MESSAGE_MAP(CView, CWnd,
    wz::message(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage))

// ---------------------------------------------------------------------------------------------
// CScrollView

void CScrollView::SetScrollSizes(int, SIZE total, SIZE page, SIZE line)
{
    m_totalLog = total;
    m_pageDev = page;
    m_lineDev = line;
    if (m_pageDev.cx == 0) m_pageDev.cx = total.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = total.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = std::max(1, m_pageDev.cx / 10);
    if (m_lineDev.cy == 0) m_lineDev.cy = std::max(1, m_pageDev.cy / 10);
    if (m_hWnd) UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const
{
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

void CScrollView::UpdateBars()
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    si.nMax = m_totalLog.cx - 1;
    si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(rc.right)));
    ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    si.nMax = m_totalLog.cy - 1;
    si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(rc.bottom)));
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint old = GetScrollPosition();
    ::SetScrollPos(m_hWnd, SB_HORZ, pt.x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, pt.y, TRUE);
    CPoint now = GetScrollPosition();
    if (now.x != old.x || now.y != old.y) ::ScrollWindow(m_hWnd, old.x - now.x, old.y - now.y, nullptr, nullptr);
}

void CScrollView::OnPrepareDC(CDC* dc, void* printInfo)
{
    CPoint pos = GetScrollPosition();
    dc->SetViewportOrg(-pos.x, -pos.y);
    CView::OnPrepareDC(dc, printInfo);
}

void CScrollView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollView::ScrollBy(int bar, UINT code, UINT thumb)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, bar, &si);
    int pos = si.nPos;
    int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    int page = static_cast<int>(si.nPage);
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = static_cast<int>(thumb); break;
    default: return;
    }
    CPoint p = GetScrollPosition();
    if (bar == SB_HORZ) p.x = pos;
    else p.y = pos;
    ScrollToPosition(p);
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd*) { ScrollBy(SB_HORZ, code, pos); }
void CScrollView::OnVScroll(UINT code, UINT pos, CWnd*) { ScrollBy(SB_VERT, code, pos); }

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint)
{
    int lines = -delta / WHEEL_DELTA * 3;
    for (int i = 0; i < std::abs(lines); ++i) ScrollBy(SB_VERT, lines > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return TRUE;
}

WZ_DEFINE_MESSAGE_MAP(CScrollView, CView)

// ---------------------------------------------------------------------------------------------
// Templates

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const
{
    out.Empty();
    int field = 0;
    int start = 0;
    const CString& s = m_strDocStrings;
    for (int i = 0; i <= s.GetLength(); ++i) {
        if (i == s.GetLength() || s[i] == u'\n') {
            if (field == static_cast<int>(index)) {
                out = s.Mid(start, i - start);
                return !out.IsEmpty();
            }
            ++field;
            start = i + 1;
        }
    }
    return FALSE;
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass) return nullptr;
    CObject* obj = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc) {
        delete obj;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass) return nullptr;
    CObject* obj = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (!frame) {
        delete obj;
        return nullptr;
    }
    CWnd* main = AfxGetMainWnd();
    DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    if (frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) style |= WS_CHILD;
    if (!frame->LoadFrame(m_nIDResource, style, main, &context)) return nullptr; // the frame deleted itself
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    frame->InitialUpdateFrame(doc, makeVisible);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCWSTR path, CDocument*& match)
{
    match = nullptr;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* doc = GetNextDoc(pos);
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(path) == 0) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        CString p(path);
        // Several extensions may be listed, separated by ';'.
        int start = 0;
        while (start <= ext.GetLength()) {
            int end = ext.Find(u';', start);
            if (end < 0) end = ext.GetLength();
            CString one = ext.Mid(start, end - start);
            if (one.Left(1) == u"*") one = one.Mid(1);
            if (!one.IsEmpty() && p.GetLength() >= one.GetLength() &&
                p.Right(one.GetLength()).CompareNoCase(one.GetString()) == 0)
                return yesAttemptNative;
            start = end + 1;
        }
    }
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        if (!GetNextDoc(pos)->SaveModified()) return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    while (POSITION pos = GetFirstDocPosition()) {
        CDocument* doc = GetNextDoc(pos);
        doc->OnCloseDocument();
    }
}

// ---------------------------------------------------------------------------------------------

CMultiDocTemplate::~CMultiDocTemplate()
{
    while (!m_docList.IsEmpty()) {
        auto* doc = static_cast<CDocument*>(m_docList.RemoveHead());
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    if (!m_hMenuShared) m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(m_nIDResource));
}

void CMultiDocTemplate::AddDocument(CDocument* doc)
{
    CDocTemplate::AddDocument(doc);
    m_docList.AddTail(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc)
{
    CDocTemplate::RemoveDocument(doc);
    if (POSITION pos = m_docList.Find(doc)) m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) name = u"Untitled";
    CString title;
    title.Format(u"%s%u", name.GetString(), ++m_nUntitledCount);
    doc->SetTitle(title.GetString());
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE; // a failing frame must not take the document with it yet
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    if (!path) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
    } else {
        BeginWaitCursor();
        BOOL ok = doc->OnOpenDocument(path);
        EndWaitCursor();
        if (!ok) {
            frame->DestroyWindow(); // closes the document with its last view
            return nullptr;
        }
        doc->SetPathName(path);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// ---------------------------------------------------------------------------------------------

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        m_pOnlyDoc->m_pDocTemplate = nullptr;
        delete m_pOnlyDoc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* doc)
{
    CDocTemplate::AddDocument(doc);
    m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc)
{
    CDocTemplate::RemoveDocument(doc);
    if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const
{
    CDocument* doc = pos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
    pos = nullptr;
    return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) name = u"Untitled";
    doc->SetTitle(name.GetString());
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc) {
        // The one document is reused: its changes are settled first.
        if (!doc->SaveModified()) return nullptr;
        POSITION vp = doc->GetFirstViewPosition();
        if (CView* v = vp ? doc->GetNextView(vp) : nullptr) frame = v->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        created = true;
    }
    if (!doc) return nullptr;
    if (created) {
        BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            delete doc;
            return nullptr;
        }
    }
    if (!path) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created) frame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(path)) {
            if (created) frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(path);
    }
    if (CWinApp* app = AfxGetApp(); created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    if (frame) InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// ---------------------------------------------------------------------------------------------
// CDocManager

namespace {
std::mutex g_hooksMutex;
CDocManager::PromptFileName& PromptHook()
{
    static CDocManager::PromptFileName hook;
    return hook;
}
CDocManager::ChooseTemplate& ChooseHook()
{
    static CDocManager::ChooseTemplate hook;
    return hook;
}
} // namespace

void CDocManager::SetPromptFileName(PromptFileName prompt)
{
    std::lock_guard lock(g_hooksMutex);
    PromptHook() = std::move(prompt);
}

void CDocManager::SetChooseTemplate(ChooseTemplate choose)
{
    std::lock_guard lock(g_hooksMutex);
    ChooseHook() = std::move(choose);
}

CDocManager::~CDocManager()
{
    while (!m_templateList.IsEmpty()) delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

void CDocManager::AddDocTemplate(CDocTemplate* tmpl)
{
    if (!tmpl || m_templateList.Find(tmpl)) return;
    tmpl->LoadTemplate();
    m_templateList.AddTail(tmpl);
}

CDocument* CDocManager::OpenDocumentFile(LPCWSTR path)
{
    if (!path || !*path) return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CDocument* match = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(path, match);
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
        // Already open: bring its first frame forward instead of opening it twice.
        POSITION vp = open->GetFirstViewPosition();
        if (vp) {
            CView* v = open->GetNextView(vp);
            if (CFrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
        }
        return open;
    }
    return best ? best->OpenDocumentFile(path) : nullptr;
}

BOOL CDocManager::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL endSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) GetNextDocTemplate(pos)->CloseAllDocuments(endSession);
}

int CDocManager::GetOpenDocumentCount()
{
    int n = 0;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        for (POSITION d = t->GetFirstDocPosition(); d;) {
            t->GetNextDoc(d);
            ++n;
        }
    }
    return n;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL openFileDialog, CDocTemplate* tmpl)
{
    PromptFileName hook;
    {
        std::lock_guard lock(g_hooksMutex);
        hook = PromptHook();
    }
    // No file dialog to ask: nothing is chosen, as if the user cancelled.
    return hook ? hook(fileName, openFileDialog, tmpl) : FALSE;
}

void CDocManager::OnFileNew()
{
    std::vector<CDocTemplate*> templates;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) templates.push_back(GetNextDocTemplate(pos));
    if (templates.empty()) return;
    CDocTemplate* chosen = templates.front();
    if (templates.size() > 1) {
        ChooseTemplate choose;
        {
            std::lock_guard lock(g_hooksMutex);
            choose = ChooseHook();
        }
        if (choose) chosen = choose(templates);
    }
    if (chosen) chosen->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen()
{
    CString name;
    if (!DoPromptFileName(name, AFX_IDS_OPENFILE, 0, TRUE, nullptr)) return;
    if (AfxGetApp()) AfxGetApp()->OpenDocumentFile(name.GetString());
    else OpenDocumentFile(name.GetString());
}
