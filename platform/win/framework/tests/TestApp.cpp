#include "TestApp.h"

namespace fwtest {

const char* LevelName(int level)
{
    static const char* names[] = {"view", "doc", "template", "child", "main", "app"};
    return names[level];
}

bool& Enabled(int level)
{
    static bool enabled[kLevels] = {};
    return enabled[level];
}

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

void ResetProbes()
{
    for (int i = 0; i < kLevels; ++i) Enabled(i) = false;
    Log().clear();
}

static BOOL Probe(int level)
{
    if (!Enabled(level)) return FALSE;
    Log().push_back(LevelName(level));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TextDoc, CDocument)
IMPLEMENT_DYNCREATE(PictDoc, TextDoc)
IMPLEMENT_DYNCREATE(TextView, CView)
IMPLEMENT_DYNCREATE(PictView, TextView)
IMPLEMENT_DYNCREATE(ChildFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(MainFrame, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(SplitFrame, CMDIChildWnd)

BOOL SplitFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!splitter.CreateStatic(this, 1, 2)) return FALSE;
    if (!splitter.CreateView(0, 0, RUNTIME_CLASS(PictView), SIZE{150, 100}, context)) return FALSE;
    if (!splitter.CreateView(0, 1, RUNTIME_CLASS(TextView), SIZE{100, 100}, context)) return FALSE;
    return TRUE;
}

BOOL TextDoc::OnProbe(UINT) { return Probe(kDoc); }

BOOL TextDoc::OnOpenDocument(LPCWSTR path)
{
    if (failOpen || std::u16string(path).find(u"missing") != std::u16string::npos) return FALSE;
    return CDocument::OnOpenDocument(path);
}

BOOL TextDoc::OnSaveDocument(LPCWSTR path)
{
    saved.push_back(path);
    return CDocument::OnSaveDocument(path);
}

WZ_DEFINE_MESSAGE_MAP(TextDoc, CDocument,
    wz::commandEx(ID_PROBE, &TextDoc::OnProbe),
    wz::command(ID_UPD_DOCCMD, &TextDoc::OnDocCommand),
    wz::update(ID_UPD_CHAIN, &TextDoc::OnUpdateChain))

void TextView::OnDraw(CDC* dc)
{
    RECT rc;
    GetClientRect(&rc);
    dc->FillSolidRect(rc, color);
}

void TextView::OnInitialUpdate()
{
    ++initialUpdates;
    CView::OnInitialUpdate();
}

BOOL TextView::OnProbe(UINT) { return Probe(kView); }

void TextView::OnUpdateRemove(CCmdUI* ui)
{
    Log().push_back("update-remove");
    ui->m_pMenu->DeleteMenu(ui->m_nIndex, MF_BYPOSITION);
}

void TextView::OnUpdateAfter(CCmdUI* ui)
{
    Log().push_back("update-after");
    ui->Enable(TRUE);
}

WZ_DEFINE_MESSAGE_MAP(TextView, CView,
    wz::commandEx(ID_PROBE, &TextView::OnProbe),
    wz::command(ID_TEXT_ONLY, &TextView::OnTextOnly),
    wz::update(ID_UPD_CHAIN, &TextView::OnUpdateChain),
    wz::update(ID_UPD_TEXT, &TextView::OnUpdateText),
    wz::update(ID_UPD_REMOVE, &TextView::OnUpdateRemove),
    wz::update(ID_UPD_AFTER, &TextView::OnUpdateAfter))

BOOL ChildFrame::OnProbe(UINT) { return Probe(kChild); }
WZ_DEFINE_MESSAGE_MAP(ChildFrame, CMDIChildWnd, wz::commandEx(ID_PROBE, &ChildFrame::OnProbe))

BOOL MainFrame::OnProbe(UINT) { return Probe(kMain); }

static void Trace(const char* who, const MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_TRACE)) Log().push_back(who);
}

BOOL MainFrame::PreTranslateMessage(MSG* msg)
{
    Trace("pt-main", msg);
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

BOOL ChildFrame::PreTranslateMessage(MSG* msg)
{
    Trace("pt-child", msg);
    return CMDIChildWnd::PreTranslateMessage(msg);
}

BOOL TextView::PreTranslateMessage(MSG* msg)
{
    Trace("pt-view", msg);
    return CView::PreTranslateMessage(msg);
}

int MainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_FILE_NEW)}};
    m_hAccelTable = ::CreateAcceleratorTable(keys, 1);
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_DOCS};
    if (!status.Create(this) || !status.SetIndicators(indicators, 2)) return -1;
    static const UINT buttons[] = {ID_FILE_NEW, ID_SEPARATOR, ID_TEXT_ONLY, ID_UPD_DOCCMD};
    if (!toolbar.Create(this) || !toolbar.SetButtons(buttons, 4)) return -1;
    static const UINT side[] = {ID_UPD_NONE, ID_TEXT_ONLY};
    if (!sidebar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_LEFT, AFX_IDW_TOOLBAR + 1) || !sidebar.SetButtons(side, 2))
        return -1;
    toolbar.EnableDocking(CBRS_ALIGN_ANY);
    sidebar.EnableDocking(CBRS_ALIGN_LEFT);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&toolbar);
    DockControlBar(&sidebar, AFX_IDW_DOCKBAR_LEFT);
    return 0;
}

void MainFrame::OnUpdateDocs(CCmdUI* ui)
{
    CString text;
    text.Format(u"%d open", AfxGetApp()->GetOpenDocumentCount());
    ui->SetText(text.GetString());
}

WZ_DEFINE_MESSAGE_MAP(MainFrame, CMDIFrameWnd,
    wz::commandEx(ID_PROBE, &MainFrame::OnProbe),
    wz::update(ID_INDICATOR_DOCS, &MainFrame::OnUpdateDocs))

BOOL TestTemplate::OnProbe(UINT) { return Probe(kTemplate); }

const wz::MessageMap* TestTemplate::ThisMap()
{
    static const wz::MessageMap map{&CMultiDocTemplate::ThisMap, {wz::commandEx(ID_PROBE, &TestTemplate::OnProbe)}};
    return &map;
}
const wz::MessageMap* TestTemplate::GetMessageMap() const { return ThisMap(); }

// ---------------------------------------------------------------------------------------------

BOOL TestApp::InitInstance()
{
    textTemplate = new TestTemplate(IDR_TEXTTYPE, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(ChildFrame), RUNTIME_CLASS(TextView));
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'T', static_cast<WORD>(ID_TEXT_ONLY)}};
    textTemplate->m_hAccelTable = ::CreateAcceleratorTable(keys, 1);
    AddDocTemplate(textTemplate);
    pictTemplate = new TestTemplate(IDR_PICTTYPE, RUNTIME_CLASS(PictDoc), RUNTIME_CLASS(SplitFrame), RUNTIME_CLASS(PictView));
    AddDocTemplate(pictTemplate);
    main = new MainFrame;
    if (!main->LoadFrame(IDR_MAINFRAME)) return FALSE;
    m_pMainWnd = main;
    main->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    main->ShowWindow(SW_SHOW);
    main->UpdateWindow();
    return TRUE;
}

BOOL TestApp::OnProbe(UINT) { return Probe(kApp); }

BOOL TestApp::PreTranslateMessage(MSG* msg)
{
    BOOL r = CWinApp::PreTranslateMessage(msg);
    Trace("pt-app", msg);
    return r;
}

BOOL TestApp::OnIdle(LONG count)
{
    idleCounts.push_back(count);
    return CWinApp::OnIdle(count);
}

WZ_DEFINE_MESSAGE_MAP(TestApp, CWinApp, wz::commandEx(ID_PROBE, &TestApp::OnProbe))

// ---------------------------------------------------------------------------------------------

static res::ResMenuItem Item(const std::u16string& text, uint32_t id)
{
    res::ResMenuItem i;
    i.text = text;
    i.id = id;
    return i;
}

static res::ResMenuItem Popup(const std::u16string& text, std::vector<res::ResMenuItem> items)
{
    res::ResMenuItem i;
    i.flags = res::ResMenuPopup;
    i.text = text;
    i.items = std::move(items);
    return i;
}

Resources::Resources()
{
    res::ResourceBundleWriter w;
    w.AddString(IDR_MAINFRAME, u"Test App");
    w.AddString(IDR_TEXTTYPE, u"\nText\nText\nText files (*.txt)\n.txt\nText.Document\nText Document");
    w.AddString(IDR_PICTTYPE, u"\nPicture\nPicture\nPictures (*.pic)\n.pic\nPicture.Document\nPicture");
    w.AddString(ID_FILE_NEW, u"Create a new document\nNew");
    w.AddString(ID_FILE_OPEN, u"Open an existing document\nOpen");
    w.AddString(ID_INDICATOR_DOCS, u"00 open");
    w.AddString(AFX_IDS_IDLEMESSAGE, u"Ready");
    w.AddString(AFX_IDP_FAILED_TO_CREATE_DOC, u"Failed to create empty document.");
    res::ResMenu mainMenu;
    mainMenu.items = {Popup(u"&File", {Item(u"&New\tCtrl+N", ID_FILE_NEW), Item(u"&Open...", ID_FILE_OPEN),
                                       Item(u"E&xit", ID_APP_EXIT)})};
    w.AddMenu(IDR_MAINFRAME, mainMenu);
    res::ResMenu docMenu;
    res::ResMenuItem sep;
    sep.flags = res::ResMenuSeparator;
    docMenu.items = {
        Popup(u"&File", {Item(u"&New\tCtrl+N", ID_FILE_NEW), Item(u"&Open...", ID_FILE_OPEN), sep,
                         Item(u"E&xit", ID_APP_EXIT)}),
        Popup(u"&Edit", {Item(u"None", ID_UPD_NONE), Item(u"Doc command", ID_UPD_DOCCMD), Item(u"Chain", ID_UPD_CHAIN),
                         Item(u"Undo", ID_UPD_TEXT), Item(u"Remove me", ID_UPD_REMOVE), Item(u"After", ID_UPD_AFTER),
                         Item(u"Text only\tCtrl+T", ID_TEXT_ONLY)}),
        Popup(u"&Window", {Item(u"&New Window", ID_WINDOW_NEW), Item(u"&Cascade", ID_WINDOW_CASCADE)})};
    w.AddMenu(IDR_TEXTTYPE, docMenu);
    w.AddMenu(IDR_PICTTYPE, docMenu);
    std::vector<uint8_t> bytes = w.Build();
    auto bundle = res::ResourceBundle::OpenMemory(bytes.data(), bytes.size());
    res::SetCurrentResources(bundle);
}

Resources::~Resources() { res::SetCurrentResources(nullptr); }

void AppTest::SetUp()
{
    ResetProbes();
    AfxSetMessageBoxHandler(nullptr);
    app = new TestApp;
    ASSERT_TRUE(app->InitInstance());
    env.PumpUntilIdle();
}

void AppTest::TearDown()
{
    if (app) {
        app->CloseAllDocuments(TRUE);
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        env.PumpUntilIdle();
        delete app;
    }
    AfxSetMessageBoxHandler(nullptr);
    CDocManager::SetPromptFileName(nullptr);
    SetMenuDriver(nullptr);
}

CDocument* AppTest::Open(TestTemplate* t, LPCWSTR path)
{
    CDocument* doc = t->OpenDocumentFile(path);
    Pump();
    return doc;
}

void AppTest::Pump()
{
    env.PumpUntilIdle();
    for (LONG n = 0; app->OnIdle(n); ++n) {
    }
    env.PumpUntilIdle();
}

std::u16string AppTest::Title(HWND h)
{
    char16_t buf[256] = {};
    ::GetWindowText(h, buf, 256);
    return buf;
}

} // namespace fwtest
