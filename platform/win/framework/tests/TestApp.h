// A small MDI application for tests: two document kinds (text and picture), each with its
// own template, child frame and view; a main frame; probes that record which object handled a
// routed command; and a resource bundle with the strings and menus the frames load.
#pragma once

#include "resources/ResourceBundle.h"
#include "resources/ResourceLoader.h"
#include "win/testing/Harness.h"
#include "winfw/Framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fwtest {

// Resource ids of the test bundle.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_TEXTTYPE = 129;
constexpr UINT IDR_PICTTYPE = 130;

// Commands with handlers at chosen levels.
constexpr UINT ID_PROBE = 32100;       // every level has a declining handler: see Enabled()
constexpr UINT ID_NOWHERE = 32000;     // no handler anywhere
constexpr UINT ID_UPD_NONE = 32201;    // no update, no command handler
constexpr UINT ID_UPD_DOCCMD = 32202;  // command handler at the document only
constexpr UINT ID_UPD_CHAIN = 32203;   // view passes on, document disables
constexpr UINT ID_UPD_TEXT = 32204;    // update handler sets the text
constexpr UINT ID_UPD_REMOVE = 32205;  // update handler removes its own item
constexpr UINT ID_UPD_AFTER = 32206;   // the item after the removed one
constexpr UINT ID_TEXT_ONLY = 32300;   // handled by the text view only
constexpr int VK_TRACE = VK_F5;        // key whose PreTranslateMessage calls are logged

enum Level { kView, kDoc, kTemplate, kChild, kMain, kApp, kLevels };
const char* LevelName(int level);

// Which levels accept ID_PROBE, and who did.
bool& Enabled(int level);
std::vector<std::string>& Log();
void ResetProbes();

class TextDoc : public CDocument {
    DECLARE_DYNCREATE(TextDoc)
    WZ_MESSAGE_MAP()
public:
    BOOL OnProbe(UINT id);
    void OnDocCommand() { Log().push_back("doc-cmd"); }
    void OnUpdateChain(CCmdUI* ui) { ui->Enable(FALSE); }
    BOOL OnOpenDocument(LPCWSTR path) override;
    BOOL OnSaveDocument(LPCWSTR path) override;
    std::vector<std::u16string> saved;
    bool failOpen = false;
};

class PictDoc : public TextDoc {
    DECLARE_DYNCREATE(PictDoc)
};

class TextView : public CView {
    DECLARE_DYNCREATE(TextView)
    WZ_MESSAGE_MAP()
public:
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    BOOL OnProbe(UINT id);
    void OnTextOnly() { Log().push_back("text-only"); }
    void OnUpdateChain(CCmdUI* ui) { ui->ContinueRouting(); }
    void OnUpdateText(CCmdUI* ui) { ui->SetText(u"Undo\tCtrl+Z"); }
    void OnUpdateRemove(CCmdUI* ui);
    void OnUpdateAfter(CCmdUI* ui);
    BOOL PreTranslateMessage(MSG* msg) override;
    int initialUpdates = 0;
    COLORREF color = RGB(0, 0, 255);
};

class PictView : public TextView {
    DECLARE_DYNCREATE(PictView)
public:
    PictView() { color = RGB(0, 160, 0); }
};

class ChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(ChildFrame)
    WZ_MESSAGE_MAP()
public:
    BOOL OnProbe(UINT id);
    BOOL PreTranslateMessage(MSG* msg) override;
};

// The picture documents' frame: two panes side by side in a splitter.
class SplitFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(SplitFrame)
public:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    CSplitterWnd splitter;
};

constexpr UINT ID_INDICATOR_DOCS = 32400; // status pane showing the number of open documents

class MainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(MainFrame)
    WZ_MESSAGE_MAP()
public:
    BOOL OnProbe(UINT id);
    BOOL PreTranslateMessage(MSG* msg) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnUpdateDocs(CCmdUI* ui);
    CStatusBar status;
    CToolBar toolbar;
    CToolBar sidebar;
    std::vector<std::u16string> systemCommands;
};

class TestTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    WZ_MESSAGE_MAP()
    BOOL OnProbe(UINT id);
};

class TestApp : public CWinApp {
    WZ_MESSAGE_MAP()
public:
    TestApp() : CWinApp(u"Test App") {}
    BOOL InitInstance() override;
    BOOL OnProbe(UINT id);
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle(LONG count) override;
    std::vector<LONG> idleCounts;
    TestTemplate* textTemplate = nullptr;
    TestTemplate* pictTemplate = nullptr;
    MainFrame* main = nullptr;
};

// Installs the test bundle as the current resources for the life of the object.
class Resources {
public:
    Resources();
    ~Resources();
};

// Starts the application (InitInstance) without running its loop.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CDocument* Open(TestTemplate* t, LPCWSTR path = nullptr);
    CMDIChildWnd* Active() { return app->main->MDIGetActive(); }
    std::u16string Title(HWND h);
    // Pumps the queue, then runs the idle sequence as the application loop would.
    void Pump();

    win::testing::Environment env;
    Resources resources;
    TestApp* app = nullptr;
};

} // namespace fwtest
