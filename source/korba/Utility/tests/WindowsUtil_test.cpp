#include "Utility/WindowsUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A 16x16 memory context filled with one colour.
struct MemoryDC {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    explicit MemoryDC(COLORREF fill)
    {
        HDC screen = GetDC(nullptr);
        bitmap = CreateCompatibleBitmap(screen, 16, 16);
        ReleaseDC(nullptr, screen);
        old = SelectObject(hdc, bitmap);
        Fill(fill);
    }
    ~MemoryDC()
    {
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
    }
    void Fill(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT all{0, 0, 16, 16};
        FillRect(hdc, &all, b);
        DeleteObject(b);
    }
    // Which pixels of the 16x16 area a fill of the whole area reaches.
    std::vector<bool> Reached()
    {
        Fill(RGB(0, 0, 0));
        HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, 16, 16};
        FillRect(hdc, &all, b);
        DeleteObject(b);
        std::vector<bool> out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) out.push_back(GetPixel(hdc, x, y) == RGB(255, 255, 255));
        return out;
    }
    bool HasClipRegion(RECT* box = nullptr)
    {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        bool has = GetClipRgn(hdc, r) == 1;
        if (has && box) GetRgnBox(r, box);
        DeleteObject(r);
        return has;
    }
};

bool Reaches(const std::vector<bool>& reached, int x, int y)
{
    return reached[static_cast<size_t>(y * 16 + x)];
}

}  // namespace

TEST(ClipScopes, ClipRectScopeRestoresNoRegionOrTheSavedOne)
{
    MemoryDC dc(RGB(0, 0, 0));
    {
        ClipRectScope scope(dc.hdc, RECT{2, 2, 6, 6});
        auto reached = dc.Reached();
        EXPECT_TRUE(Reaches(reached, 2, 2));
        EXPECT_TRUE(Reaches(reached, 5, 5));
        EXPECT_FALSE(Reaches(reached, 6, 6));
        EXPECT_FALSE(Reaches(reached, 1, 1));
    }
    EXPECT_FALSE(dc.HasClipRegion());

    HRGN outer = CreateRectRgn(0, 0, 8, 8);
    SelectClipRgn(dc.hdc, outer);
    DeleteObject(outer);
    { ClipRectScope scope(dc.hdc, RECT{1, 1, 3, 3}); }
    RECT box{};
    ASSERT_TRUE(dc.HasClipRegion(&box));
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 8);
}

TEST(ClipScopes, ClipRegionScopeNarrowsTheClipRectangle)
{
    struct Case {
        const char* name;
        RECT drawingClip;
        RECT rect;
        RECT expectedClip;
        bool active;
    };
    const Case cases[] = {
        {"empty rectangle changes nothing", {0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 10, 10}, false},
        {"no clip rectangle of its own", {0, 0, 0, 0}, {2, 3, 7, 9}, {2, 3, 7, 9}, true},
        {"intersection", {0, 0, 5, 5}, {2, 2, 9, 9}, {2, 2, 5, 5}, true},
        {"outside clips everything", {0, 0, 4, 4}, {8, 8, 12, 12}, {1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDC dc(RGB(0, 0, 0));
        ClippedDC painting{dc.hdc, c.drawingClip};
        {
            ClipRegionScope scope(painting, c.rect);
            EXPECT_EQ(scope.IsActive(), c.active);
            EXPECT_TRUE(EqualRect(&painting.clipRect, &c.expectedClip));
            RECT box{};
            EXPECT_EQ(dc.HasClipRegion(&box), c.active);
            if (c.active && !IsRectEmpty(&c.expectedClip)) {
                EXPECT_TRUE(EqualRect(&box, &c.expectedClip));
            }
            if (c.active && IsRectEmpty(&c.expectedClip)) {
                auto reached = dc.Reached();
                EXPECT_EQ(std::count(reached.begin(), reached.end(), true), 0);
            }
            // Code inside the scope may change the clipping; the end puts it back.
            painting.clipRect = RECT{9, 9, 9, 9};
        }
        EXPECT_TRUE(EqualRect(&painting.clipRect, &c.drawingClip));
        EXPECT_FALSE(dc.HasClipRegion());
    }
}

TEST(ClipScopes, ClipRegionScopeShiftsByTheOriginAndRestoresAfterFreeClipping)
{
    MemoryDC dc(RGB(0, 0, 0));
    SetWindowOrgEx(dc.hdc, 4, 0, nullptr);  // logical x 4 is device x 0
    ClippedDC painting{dc.hdc, RECT{}};
    {
        ClipRegionScope scope(painting, RECT{6, 0, 10, 4});
        RECT box{};
        ASSERT_TRUE(dc.HasClipRegion(&box));
        EXPECT_EQ(box.left, 2);
        EXPECT_EQ(box.right, 6);
    }
    SetWindowOrgEx(dc.hdc, 0, 0, nullptr);

    HRGN outer = CreateRectRgn(0, 0, 8, 8);
    SelectClipRgn(dc.hdc, outer);
    DeleteObject(outer);
    {
        ClipRegionScope scope(painting);
        EXPECT_TRUE(scope.IsActive());
        SelectClipRgn(dc.hdc, nullptr);
    }
    RECT box{};
    ASSERT_TRUE(dc.HasClipRegion(&box));
    EXPECT_EQ(box.right, 8);
}

TEST(HalftoneTint, EveryOtherPixelTakesTheColourAndStateIsRestored)
{
    MemoryDC dc(RGB(200, 200, 200));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    SelectObject(dc.hdc, pen);
    SelectObject(dc.hdc, brush);
    SetROP2(dc.hdc, R2_XORPEN);
    SetBkColor(dc.hdc, RGB(7, 8, 9));
    SetTextColor(dc.hdc, RGB(10, 11, 12));

    EXPECT_EQ(PaintHalftoneTint(dc.hdc, RECT{2, 2, 10, 10}, RGB(255, 0, 0)), 1);

    int tinted = 0;
    for (int y = 2; y < 10; ++y) {
        for (int x = 2; x < 10; ++x) {
            COLORREF c = GetPixel(dc.hdc, x, y);
            EXPECT_TRUE(c == RGB(255, 0, 0) || c == RGB(200, 200, 200)) << x << "," << y << " " << std::hex << c;
            if (c == RGB(255, 0, 0)) {
                ++tinted;
                // A checkerboard: no two tinted pixels side by side.
                EXPECT_NE(GetPixel(dc.hdc, x + 1, y), RGB(255, 0, 0)) << x << "," << y;
                EXPECT_NE(GetPixel(dc.hdc, x, y + 1), RGB(255, 0, 0)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(tinted, 32);
    EXPECT_EQ(GetPixel(dc.hdc, 1, 1), RGB(200, 200, 200));
    EXPECT_EQ(GetPixel(dc.hdc, 10, 10), RGB(200, 200, 200));

    EXPECT_EQ(GetROP2(dc.hdc), R2_XORPEN);
    EXPECT_EQ(GetBkColor(dc.hdc), RGB(7, 8, 9));
    EXPECT_EQ(GetTextColor(dc.hdc), RGB(10, 11, 12));
    EXPECT_EQ(GetCurrentObject(dc.hdc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc.hdc, OBJ_BRUSH), brush);
    SelectObject(dc.hdc, GetStockObject(BLACK_PEN));
    SelectObject(dc.hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(DpiHelperTest, CursorPositionAndFreshHelperAfterRelease)
{
    DpiHelper* helper = DpiHelper::Instance();
    EXPECT_EQ(DpiHelper::Instance(), helper);
    EXPECT_TRUE(helper->IsWindows8());
    EXPECT_TRUE(helper->IsWindows81());
    ASSERT_TRUE(SetCursorPos(37, 21));
    POINT pt = helper->GetPhysicalCursorPosition();
    EXPECT_EQ(pt.x, 37);
    EXPECT_EQ(pt.y, 21);
    DpiHelper::Release();
    EXPECT_NE(DpiHelper::Instance(), nullptr);
    DpiHelper::Release();
}

namespace {

class FakeContext : public WindowContextServices {
public:
    HWND mainWindow = nullptr;
    bool hasView = false;
    ViewKind kind = ViewKind::Other;
    HWND view = nullptr;
    HWND previewBar = nullptr;
    void* activeView = nullptr;
    std::vector<void*> activeViewDuringBox;
    std::map<HWND, int> panelOf;
    std::map<HWND, int> bridgePanelOf;
    std::map<int, CString> names;
    HWND bridgeFocus = nullptr;
    HWND filesPanel = nullptr;

    HWND GetMainWindow() override { return mainWindow; }
    bool GetActiveDocumentView(ViewKind& k, HWND& v) override
    {
        k = kind;
        v = view;
        return hasView;
    }
    bool IsPreviewBar(HWND w) override { return w && w == previewBar; }
    void* GetMainFrameActiveView() override { return activeView; }
    void SetMainFrameActiveView(void* v) override { activeView = v; }
    int AppMessageBox(const char16_t*, UINT type, UINT) override
    {
        activeViewDuringBox.push_back(activeView);
        return static_cast<int>(type) + 100;
    }
    int GetWorkspacePanelId(HWND w) override { return panelOf.count(w) ? panelOf[w] : -1; }
    CString GetPanelName(int id) override { return names.count(id) ? names[id] : CString(); }
    HWND GetBridgeFocusWindow() override { return bridgeFocus; }
    HWND GetFilesPanelWindow() override { return filesPanel; }
    int GetBridgePanelId(HWND w) override { return bridgePanelOf.count(w) ? bridgePanelOf[w] : -1; }
};

struct ContextScope {
    FakeContext fake;
    ContextScope() { SetWindowContextServices(&fake); }
    ~ContextScope() { SetWindowContextServices(nullptr); }
};

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

LPCWSTR PlainClass()
{
    static LPCWSTR name = [] {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"WindowsUtilTestWindow";
        RegisterClassEx(&wc);
        return u"WindowsUtilTestWindow";
    }();
    return name;
}

HWND MakeWindow(DWORD style, HWND parent = nullptr)
{
    return CreateWindowEx(0, PlainClass(), u"", style, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(WindowContext, MessageBoxRunsWithoutTheActiveViewAndRestoresIt)
{
    ContextScope ctx;
    int view = 0;
    ctx.fake.activeView = &view;
    EXPECT_EQ(MessageBoxWithoutActiveView(u"Saved.", 4, 7), 104);
    ASSERT_EQ(ctx.fake.activeViewDuringBox.size(), 1u);
    EXPECT_EQ(ctx.fake.activeViewDuringBox[0], nullptr);
    EXPECT_EQ(ctx.fake.activeView, &view);
}

TEST(WindowContext, ActiveViewContextNames)
{
    using Kind = WindowContextServices::ViewKind;
    HWND bar = MakeWindow(WS_OVERLAPPEDWINDOW);
    HWND inBar = MakeWindow(WS_CHILD, bar);
    HWND plain = MakeWindow(WS_OVERLAPPEDWINDOW);
    struct Case {
        bool hasView;
        Kind kind;
        HWND view;
        const char16_t* expected;
    };
    const Case cases[] = {
        {false, Kind::CodeView, nullptr, u"none"},
        {true, Kind::CodeView, plain, u"textView"},
        {true, Kind::DesignView, plain, u"document"},
        {true, Kind::FramesetView, plain, u"document"},
        {true, Kind::Other, inBar, u"document"},
        {true, Kind::BrowserView, plain, u"browser"},
        {true, Kind::Other, plain, u"none"},
    };
    ContextScope ctx;
    ctx.fake.previewBar = bar;
    for (const Case& c : cases) {
        ctx.fake.hasView = c.hasView;
        ctx.fake.kind = c.kind;
        ctx.fake.view = c.view;
        EXPECT_EQ(GetActiveViewContextName(), CString(c.expected));
    }
    DestroyWindow(plain);
    DestroyWindow(bar);
}

TEST(WindowContext, FocusContextNames)
{
    HWND frame = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND panel = MakeWindow(WS_CHILD | WS_VISIBLE, frame);
    HWND files = MakeWindow(WS_CHILD | WS_VISIBLE, frame);
    HWND fileList = MakeWindow(WS_CHILD | WS_VISIBLE, files);

    ContextScope ctx;
    ctx.fake.hasView = true;
    ctx.fake.kind = WindowContextServices::ViewKind::CodeView;
    ctx.fake.view = frame;
    ctx.fake.panelOf[panel] = 5;
    ctx.fake.names[5] = CString(u"cssPanel");
    ctx.fake.names[32] = CString(u"filesPanel");
    ctx.fake.bridgePanelOf[fileList] = 32;
    ctx.fake.filesPanel = files;

    SetFocus(panel);
    ASSERT_EQ(GetFocus(), panel);
    EXPECT_EQ(GetFocusContextName(true, false), CString(u"cssPanel"));
    EXPECT_EQ(GetFocusContextName(false, false), CString(u"textView"));
    ctx.fake.names.erase(5);  // a panel without a name counts as none
    EXPECT_EQ(GetFocusContextName(true, false), CString(u"textView"));

    ctx.fake.bridgeFocus = fileList;
    EXPECT_EQ(GetFocusContextName(true, false), CString(u"site"));
    EXPECT_EQ(GetFocusContextName(true, true), CString(u"filesPanel"));
    EXPECT_EQ(GetFocusContextName(false, true), CString(u"textView"));
    ctx.fake.bridgeFocus = files;
    EXPECT_EQ(GetFocusContextName(false, false), CString(u"site"));
    ctx.fake.filesPanel = nullptr;
    EXPECT_EQ(GetFocusContextName(false, false), CString(u"textView"));

    DestroyWindow(frame);
}

TEST(WindowContext, ModalDialogSearchAndDisabledMainWindow)
{
    HWND frame = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(FindModalDialogWindow(nullptr), nullptr);

    HWND hidden = MakeWindow(WS_POPUP | 0x80);
    HWND modeless = MakeWindow(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(FindModalDialogWindow(frame), nullptr);

    HWND dialog = MakeWindow(WS_POPUP | WS_VISIBLE | 0x80);
    EXPECT_EQ(FindModalDialogWindow(frame), dialog);
    ShowWindow(dialog, SW_HIDE);
    EXPECT_EQ(FindModalDialogWindow(frame), nullptr);

    ContextScope ctx;
    EXPECT_FALSE(IsMainWindowDisabled());
    ctx.fake.mainWindow = frame;
    EXPECT_FALSE(IsMainWindowDisabled());
    EnableWindow(frame, FALSE);
    EXPECT_TRUE(IsMainWindowDisabled());

    for (HWND w : {dialog, modeless, hidden, frame}) DestroyWindow(w);
}

TEST(ScreenPixel, ReadsTheScreenAtAPoint)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    RECT spot{30, 40, 32, 42};
    FillRect(screen, &spot, green);
    DeleteObject(green);
    ReleaseDC(nullptr, screen);

    COLORREF c = RGB(1, 1, 1);
    GetScreenPixelColor(POINT{31, 41}, c);
    EXPECT_EQ(c, RGB(0, 200, 0));
}
