// Message-map mechanics: chaining, ranges, late registration, reflection, subclassing and the
// handle maps.
#include "TestApp.h"

namespace {

constexpr UINT BN_CLICKED_CODE = 0; // buttons report clicks with notification code 0

std::vector<std::string> g_calls;
UINT g_lateMessage = 0;

class BaseWnd : public CWnd {
    WZ_MESSAGE_MAP()
public:
    void OnSize(UINT, int cx, int cy) override { g_calls.push_back("base-size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    void OnRange(UINT id) { g_calls.push_back("base-range " + std::to_string(id)); }
    LRESULT OnPrivate(WPARAM w, LPARAM) { g_calls.push_back("base-private"); return static_cast<LRESULT>(w) + 1; }
};
WZ_DEFINE_MESSAGE_MAP(BaseWnd, CWnd,
    wz::commandRange(100, 199, &BaseWnd::OnRange),
    wz::message(WM_USER + 7003, &BaseWnd::OnPrivate))

class DerivedWnd : public BaseWnd {
    WZ_MESSAGE_MAP()
public:
    void OnOwnSize(UINT, int, int) { g_calls.push_back("derived-size"); }
    void OnOne() { g_calls.push_back("derived-150"); }
    LRESULT OnLate(WPARAM, LPARAM) { g_calls.push_back("late"); return 42; }
    void OnClicked() { g_calls.push_back("parent-clicked"); }
};
// Built before the registered message exists: the entry looks its value up at dispatch.
WZ_DEFINE_MESSAGE_MAP(DerivedWnd, BaseWnd,
    wz::on<WM_SIZE>(&DerivedWnd::OnOwnSize),
    wz::command(150, &DerivedWnd::OnOne),
    wz::registered(&g_lateMessage, &DerivedWnd::OnLate),
    wz::control(BN_CLICKED_CODE, 7, &DerivedWnd::OnClicked))

class Button : public CWnd {
    WZ_MESSAGE_MAP()
public:
    bool handle = true;
    void OnReflected() { g_calls.push_back("button-reflected"); }
    BOOL OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) override
    {
        return handle ? CWnd::OnChildNotify(m, w, l, r) : FALSE;
    }
};
WZ_DEFINE_MESSAGE_MAP(Button, CWnd, wz::controlReflect(BN_CLICKED_CODE, &Button::OnReflected))

std::vector<UINT> g_plainMessages;
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 5) g_plainMessages.push_back(m);
    if (m == WM_USER + 5) return 77;
    return ::DefWindowProc(h, m, w, l);
}

} // namespace

class MessageMaps : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    win::testing::Environment env;
};

TEST_F(MessageMaps, DerivedEntriesWinRangesGetTheIdRegisteredMessagesMatchLate)
{
    DerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    g_calls.clear();
    wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 20));
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(150, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(151, 0), 0);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 7003, 9, 0), 10);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived-size", "derived-150", "base-range 151", "base-private"}));

    // Before registration nothing matches; afterwards the same entry answers.
    g_calls.clear();
    EXPECT_EQ(wnd.FindMessageEntry(0), nullptr) << "an unregistered (zero) id matches nothing";
    g_lateMessage = ::RegisterWindowMessage(u"Test.late.registration");
    EXPECT_EQ(wnd.SendMessage(g_lateMessage, 0, 0), 42);
    EXPECT_EQ(g_calls, std::vector<std::string>{"late"});
    wnd.DestroyWindow();
}

TEST_F(MessageMaps, ControlNotificationsAreReflectedToTheControlFirst)
{
    DerivedWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    Button button;
    ASSERT_TRUE(button.Create(nullptr, u"", WS_VISIBLE, RECT{0, 0, 20, 10}, &parent, 7));
    g_calls.clear();
    auto click = [&] {
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED_CODE), reinterpret_cast<LPARAM>(button.m_hWnd));
    };
    click();
    EXPECT_EQ(g_calls, std::vector<std::string>{"button-reflected"});
    g_calls.clear();
    button.handle = false;
    click();
    EXPECT_EQ(g_calls, std::vector<std::string>{"parent-clicked"});
    parent.DestroyWindow();
    EXPECT_EQ(button.m_hWnd, nullptr) << "the child's object lets go of its destroyed window";
}

TEST_F(MessageMaps, SubclassingRoutesThroughTheObjectAndUnsubclassingRestores)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"PlainForSubclass";
    ::RegisterClass(&wc);
    HWND h = ::CreateWindowEx(0, u"PlainForSubclass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    auto original = ::GetWindowLongPtr(h, GWLP_WNDPROC);

    // A temporary wrapper is not permanent and does not change the window.
    CWnd* temp = CWnd::FromHandle(h);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(CWnd::FromHandle(h), temp);

    BaseWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &wnd);
    EXPECT_EQ(CWnd::FromHandle(h), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 7003, 1, 0), 2) << "the map sees the window's messages";
    EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 0, 0), 77) << "what the map leaves goes to the old procedure";
    EXPECT_EQ(wnd.UnsubclassWindow(), h);
    EXPECT_EQ(::GetWindowLongPtr(h, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    g_calls.clear();
    ::SendMessage(h, WM_USER + 7003, 1, 0);
    EXPECT_TRUE(g_calls.empty());
    ::DestroyWindow(h);
}

TEST_F(MessageMaps, DefaultProcessingOfHandlerVirtualsAndRefusedCreation)
{
    struct Refuser : CWnd {
        bool destroyedObject = false;
        int OnCreate(LPCREATESTRUCT) override { return -1; }
    };
    auto* r = new Refuser;
    EXPECT_FALSE(r->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(r->m_hWnd, nullptr);
    delete r;

    // A handler virtual left alone does the window's default: WM_SETTEXT through the map.
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"start", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    plain.SetWindowText(u"changed");
    EXPECT_EQ(plain.GetWindowTextString(), CString(u"changed"));
    plain.SendMessage(WM_CLOSE); // the default closes the window
    EXPECT_FALSE(::IsWindow(plain.m_hWnd));
    EXPECT_EQ(plain.m_hWnd, nullptr);
}

TEST_F(MessageMaps, TemporaryWrappersGoAtIdleAndDeletingAnObjectDestroysItsWindow)
{
    HWND h = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CWinThread thread; // the idle clean-up belongs to the thread object
    CWnd* temp = CWnd::FromHandle(h);
    EXPECT_EQ(CWnd::FromHandle(h), temp) << "one wrapper per handle until idle";
    EXPECT_TRUE(thread.OnIdle(0));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_TRUE(thread.OnIdle(1));
    EXPECT_FALSE(thread.OnIdle(2));
    EXPECT_TRUE(::IsWindow(h)) << "a temporary wrapper never destroys its window";

    // A permanent object survives idle time; deleting it takes the window along, without
    // calling back into the object being deleted.
    struct Owned : CWnd {
        bool* destroyedFlag = nullptr;
        void PostNcDestroy() override { *destroyedFlag = true; }
    };
    bool postNcDestroy = false;
    auto* owned = new Owned;
    owned->destroyedFlag = &postNcDestroy;
    ASSERT_TRUE(owned->SubclassWindow(h));
    thread.OnIdle(1);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), owned);
    delete owned;
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(postNcDestroy);
}

namespace {
class NotifyParent : public CWnd {
    WZ_MESSAGE_MAP()
public:
    std::vector<UINT> seen;
    void OnEnd(NMHDR* h, LRESULT* r)
    {
        seen.push_back(h->code);
        *r = 5;
    }
    void OnRange(UINT id, NMHDR*, LRESULT*) { seen.push_back(id); }
};
constexpr UINT kEndEdit = static_cast<UINT>(-176);
WZ_DEFINE_MESSAGE_MAP(NotifyParent, CWnd,
    wz::notify(kEndEdit, 10, &NotifyParent::OnEnd),
    wz::notifyRange(kEndEdit, 20, 29, &NotifyParent::OnRange))
} // namespace

TEST_F(MessageMaps, NotificationsReachTheParentsMapByCodeAndId)
{
    NotifyParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    NMHDR hdr{nullptr, 10, kEndEdit};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&hdr)), 5);
    hdr.idFrom = 23;
    parent.SendMessage(WM_NOTIFY, 23, reinterpret_cast<LPARAM>(&hdr));
    hdr.idFrom = 30; // outside the range: not handled
    parent.SendMessage(WM_NOTIFY, 30, reinterpret_cast<LPARAM>(&hdr));
    hdr.code = kEndEdit + 1;
    hdr.idFrom = 10; // another code: not handled
    parent.SendMessage(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(parent.seen, (std::vector<UINT>{kEndEdit, 23}));
    parent.DestroyWindow();
}

namespace {

HBRUSH g_parentBrush = nullptr;
HBRUSH g_labelBrush = nullptr;

// A parent colouring dialogs and statics itself and leaving the rest to the default.
class Tinting : public CWnd {
    WZ_MESSAGE_MAP()
public:
    std::vector<UINT> kinds;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind)
    {
        kinds.push_back(kind);
        if (kind == CTLCOLOR_STATIC) {
            ::SetTextColor(dc->m_hDC, RGB(0, 0, 128));
            return g_parentBrush;
        }
        return CWnd::OnCtlColor(dc, wnd, kind);
    }
};
WZ_DEFINE_MESSAGE_MAP(Tinting, CWnd, wz::ctlColor(&Tinting::OnCtlColor))

// A control that gives its own colours when asked through its parent.
class SelfColouring : public CWnd {
    WZ_MESSAGE_MAP()
public:
    std::vector<UINT> kinds;
    HBRUSH CtlColor(CDC*, UINT kind)
    {
        kinds.push_back(kind);
        return g_labelBrush;
    }
};
WZ_DEFINE_MESSAGE_MAP(SelfColouring, CWnd, wz::reflectCtlColor(&SelfColouring::CtlColor))

} // namespace

TEST_F(MessageMaps, ColoursAreAskedByControlKindAndControlsMayAnswerThemselves)
{
    g_parentBrush = ::CreateSolidBrush(RGB(1, 2, 3));
    g_labelBrush = ::CreateSolidBrush(RGB(4, 5, 6));
    Tinting parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    SelfColouring own;
    ASSERT_TRUE(own.Create(nullptr, u"", WS_VISIBLE, RECT{0, 0, 20, 10}, &parent, 8));
    HWND plain = ::CreateWindowEx(0, u"Static", u"", WS_CHILD, 0, 20, 20, 10, parent.m_hWnd, nullptr, nullptr, nullptr);
    HDC dc = ::GetDC(parent.m_hWnd);
    auto ask = [&](UINT msg, HWND from) {
        return reinterpret_cast<HBRUSH>(parent.SendMessage(msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(from)));
    };
    EXPECT_EQ(ask(WM_CTLCOLORSTATIC, plain), g_parentBrush);
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 128));
    EXPECT_NE(ask(WM_CTLCOLOREDIT, plain), nullptr) << "the default answers with the window procedure's brush";
    EXPECT_EQ(ask(WM_CTLCOLORBTN, own.m_hWnd), g_labelBrush) << "through the default, the control answers";
    EXPECT_EQ(parent.kinds, (std::vector<UINT>{CTLCOLOR_STATIC, CTLCOLOR_EDIT, CTLCOLOR_BTN}));
    EXPECT_EQ(own.kinds, std::vector<UINT>{CTLCOLOR_BTN});

    // Without a colour handler in the parent the control is still asked.
    CWnd bare;
    ASSERT_TRUE(bare.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    SelfColouring inBare;
    ASSERT_TRUE(inBare.Create(nullptr, u"", WS_VISIBLE, RECT{0, 0, 20, 10}, &bare, 9));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(bare.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(inBare.m_hWnd))),
              g_labelBrush);
    EXPECT_EQ(inBare.kinds, std::vector<UINT>{CTLCOLOR_DLG});
    ::ReleaseDC(parent.m_hWnd, dc);
    bare.DestroyWindow();
    parent.DestroyWindow();
    ::DeleteObject(g_parentBrush);
    ::DeleteObject(g_labelBrush);
}
