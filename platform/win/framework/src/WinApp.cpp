#include "winfw/WinApp.h"

#include "base/Profile.h"
#include "resources/ResourceLoader.h"
#include "winfw/DocView.h"
#include "winfw/Frame.h"
#include "winfw/RecentFiles.h"

#include <algorithm>
#include <mutex>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_app = nullptr;
thread_local CWinThread* t_thread = nullptr;

std::mutex& BoxMutex()
{
    static std::mutex m;
    return m;
}
MessageBoxHandler& BoxHandler()
{
    static MessageBoxHandler h;
    return h;
}

// Messages that only keep the loop busy: they do not restart idle processing.
constexpr UINT WM_SYSTIMER = 0x0118;
} // namespace

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return t_thread ? t_thread : g_app; }
CWnd* AfxGetMainWnd()
{
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

void AfxSetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(BoxMutex());
    BoxHandler() = std::move(handler);
}

int AfxRunMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    MessageBoxHandler h;
    {
        std::lock_guard lock(BoxMutex());
        h = BoxHandler();
    }
    if (h) return h(owner, text, caption, type);
    switch (type & 0x0F) {
    case MB_YESNO: return IDNO;
    case MB_OK: return IDOK;
    default: return IDCANCEL;
    }
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type, helpId);
    return AfxRunMessageBox(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(stringId);
    return AfxMessageBox(text.GetString(), type, helpId);
}

// ---------------------------------------------------------------------------------------------

CWinThread::CWinThread() { t_thread = this; }

CWinThread::~CWinThread()
{
    if (t_thread == this) t_thread = nullptr;
}

int CWinThread::Run()
{
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = FALSE;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    DispatchCurrent();
    return TRUE;
}

void CWinThread::DispatchCurrent()
{
    if (m_msgCur.message == WM_KICKIDLE) return;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    if (!msg->hwnd) return FALSE; // thread messages: nothing of ours to translate
    CWnd* main = AfxGetMainWnd();
    // The window, its parents up to the main window...
    if (CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg)) return TRUE;
    // ...then the main window for messages of windows outside it (popups, tool windows).
    if (main && main->m_hWnd && msg->hwnd != main->m_hWnd && !::IsChild(main->m_hWnd, msg->hwnd))
        return main->PreTranslateMessage(msg);
    return FALSE;
}

BOOL CWinThread::ProcessMessageFilter(int, MSG* msg) { return PreTranslateMessage(msg); }

BOOL CWinThread::OnIdle(LONG count)
{
    if (count <= 0) {
        // Bring menus, bars and titles up to date with the state the last message left.
        if (CWnd* main = GetMainWnd(); main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) {
            ::SendMessage(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            CWnd::SendMessageToDescendants(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else if (count == 1) {
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
        CDC::DeleteTempMap();
    }
    return count < 2;
}

BOOL CWinThread::IsIdleMessage(MSG* msg)
{
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        // The same position again (a timer-driven move, a repeated event) is not user action.
        bool same = m_msgCur.pt.x == m_ptCursorLast.x && m_msgCur.pt.y == m_ptCursorLast.y &&
                    msg->message == m_nMsgLast;
        m_ptCursorLast = msg->pt;
        m_nMsgLast = msg->message;
        return same ? FALSE : TRUE;
    }
    return msg->message != WM_PAINT && msg->message != WM_SYSTIMER && msg->message != WM_KICKIDLE;
}

int CWinThread::ExitInstance()
{
    return static_cast<int>(m_msgCur.message == WM_QUIT ? m_msgCur.wParam : 0);
}

// ---------------------------------------------------------------------------------------------

CWinApp::CWinApp(LPCWSTR appName)
{
    g_app = this;
    // Framework strings (titles, prompts, document strings) come from the resource bundle.
    if (!GetStringResourceLoader()) SetStringResourceLoader(&res::LoadStringForModule);
    if (appName) m_strAppName = appName;
    m_pszAppName = m_strAppName.GetString();
}

CWinApp::~CWinApp()
{
    delete m_pDocManager;
    m_pDocManager = nullptr;
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (g_app == this) g_app = nullptr;
}

int CWinApp::RunApplication(LPCWSTR cmdLine, int cmdShow)
{
    m_strCmdLine = cmdLine ? cmdLine : u"";
    m_lpCmdLine = m_strCmdLine.GetString();
    m_nCmdShow = cmdShow;
    if (!InitInstance()) {
        if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->DestroyWindow();
        return ExitInstance();
    }
    return Run();
}

BOOL CWinApp::OnIdle(LONG count)
{
    BOOL more = CWinThread::OnIdle(count);
    if (count <= 0 && m_pDocManager) {
        for (POSITION pos = m_pDocManager->GetFirstDocTemplatePosition(); pos;)
            m_pDocManager->GetNextDocTemplate(pos)->OnIdle();
    }
    return more;
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
    return CWinThread::ExitInstance();
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles)
{
    if (maxRecentFiles == 0) return;
    delete m_pRecentFileList;
    m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d",
                                            static_cast<int>(std::min(maxRecentFiles, 16u)));
    m_pRecentFileList->ReadList();
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    if (!m_pRecentFileList) {
        ui->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(ui);
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList) return FALSE;
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetCount()) return FALSE;
    CString path = (*m_pRecentFileList)[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path.GetString())) m_pRecentFileList->Remove(index);
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    AppProfile& p = AppProfile::Instance();
    p.SetRegistryKey(key ? key : u"");
    if (!m_strAppName.IsEmpty()) p.SetApplicationName(m_strAppName.GetString());
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue)
{
    return AppProfile::Instance().GetProfileIntW(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value)
{
    return AppProfile::Instance().WriteProfileIntW(section, entry, value);
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue)
{
    return CString(AppProfile::Instance().GetProfileStringW(section, entry, defaultValue).c_str());
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    return AppProfile::Instance().WriteProfileStringW(section, entry, value);
}

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    int r = AfxRunMessageBox(main ? main->m_hWnd : nullptr, prompt, m_pszAppName, type);
    DoWaitCursor(0);
    return r;
}

void CWinApp::DoWaitCursor(int code)
{
    m_nWaitCursorCount += code;
    if (m_nWaitCursorCount < 0) m_nWaitCursorCount = 0;
    if (m_nWaitCursorCount > 0) ::SetCursor(::LoadCursor(nullptr, MAKEINTRESOURCE(32514)));
    else if (code != 0) ::SetCursor(::LoadCursor(nullptr, MAKEINTRESOURCE(32512)));
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl)
{
    if (!m_pDocManager) m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(tmpl);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return m_pDocManager->GetNextDocTemplate(pos); }

CDocument* CWinApp::OpenDocumentFile(LPCWSTR path)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(path) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCWSTR path)
{
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    if (m_pDocManager) m_pDocManager->CloseAllDocuments(endSession);
}

int CWinApp::GetOpenDocumentCount() const { return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0; }

void CWinApp::OnFileNew()
{
    if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager) m_pDocManager->OnFileOpen();
}

void CWinApp::OnAppExit()
{
    // Same as closing the main window: documents are asked to save first.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

WZ_DEFINE_MESSAGE_MAP(CWinApp, CWinThread,
    wz::command(ID_FILE_NEW, &CWinApp::OnFileNew),
    wz::command(ID_FILE_OPEN, &CWinApp::OnFileOpen),
    wz::command(ID_APP_EXIT, &CWinApp::OnAppExit),
    wz::update(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu),
    wz::commandRangeEx(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CWinApp::OnOpenRecentFile))
