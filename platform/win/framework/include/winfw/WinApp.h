// The thread and application objects: the message loop with idle processing and
// PreTranslateMessage, the profile, the document manager and the application commands.
#pragma once

#include "framework/CollectionBase.h"
#include "winfw/Wnd.h"

#include <functional>
#include <memory>

class CDocManager;
class CDocTemplate;
class CDocument;
class CRecentFileList;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    MSG m_msgCur{};

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    virtual BOOL InitInstance() { return FALSE; }
    // The loop: idle processing while nothing is pending (OnIdle with a rising count until it
    // answers FALSE), then messages until the queue is empty; a message that IsIdleMessage
    // accepts restarts the idle sequence at 0. Returns ExitInstance's code at WM_QUIT.
    virtual int Run();
    virtual BOOL PumpMessage();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);
    virtual BOOL IsIdleMessage(MSG* msg);
    virtual int ExitInstance();
    virtual BOOL ProcessMessageFilter(int code, MSG* msg);
    // Runs one message (GetMessage already done): PreTranslateMessage, then translate/dispatch.
    void DispatchCurrent();

private:
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
    WZ_MESSAGE_MAP()
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    CString m_strAppName;
    LPCWSTR m_pszAppName = nullptr;
    CString m_strCmdLine;
    LPCWSTR m_lpCmdLine = u"";
    int m_nCmdShow = SW_SHOWNORMAL;
    HINSTANCE m_hInstance = nullptr;

    // Runs the application: InitInstance; when it fails, ExitInstance without a loop.
    int RunApplication(LPCWSTR cmdLine = u"", int cmdShow = SW_SHOWNORMAL);

    BOOL OnIdle(LONG count) override;
    int ExitInstance() override;

    // Profile in the registry stand-in under HKCU\Software\<key>\<application>.
    void SetRegistryKey(LPCWSTR key);
    virtual UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
    virtual BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
    virtual CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
    virtual BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);

    // Message boxes go through DoMessageBox so that an application (and a test) can answer.
    virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId);
    virtual void DoWaitCursor(int code);
    int WaitCursorCount() const { return m_nWaitCursorCount; }

    // Documents.
    CDocManager* m_pDocManager = nullptr;
    void AddDocTemplate(CDocTemplate* tmpl);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCWSTR path);
    virtual void AddToRecentFileList(LPCWSTR path);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount() const;

    // The recent-file list (ID_FILE_MRU_FILE1 onwards), read from the profile.
    CRecentFileList* m_pRecentFileList = nullptr;
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    void OnUpdateRecentFileMenu(CCmdUI* ui);
    BOOL OnOpenRecentFile(UINT id);

    virtual void OnFileNew();
    virtual void OnFileOpen();
    virtual void OnAppExit();

private:
    int m_nWaitCursorCount = 0;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
int AfxMessageBox(LPCWSTR text, UINT type = 0, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = 0, UINT helpId = 0);

// The answer of message boxes when no dialog can be shown: installed by the program's dialog
// layer, and by tests to script answers. Without one, a box answers its safest button
// (Cancel, else No, else OK), so that no question is ever answered "yes" unasked.
using MessageBoxHandler = std::function<int(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)>;
void AfxSetMessageBoxHandler(MessageBoxHandler handler);
int AfxRunMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Message-box types and answers come with win/WinUser.h.

// Standard command ids.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_FILE_MRU_FILE16 = 57631;
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;
constexpr UINT ID_WINDOW_NEW = 57648;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_WINDOW_SPLIT = 57653;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP = 57670;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT AFX_IDW_STATUS_BAR = 59393;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 59423;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
constexpr UINT AFX_IDW_HSCROLL_FIRST = 0xEA00;
constexpr UINT AFX_IDW_VSCROLL_FIRST = 0xEA10;
constexpr UINT AFX_IDW_SIZE_BOX = 0xEA20;
constexpr UINT AFX_IDS_OPENFILE = 61440;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 61700;

