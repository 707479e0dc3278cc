// Menus and images from the resource bundle.
#include "TestApp.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>

namespace {

std::vector<uint8_t> Png(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    img.setPixelColor(w - 1, h - 1, QColor(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

TEST(ResourceImages, BitmapsAndMenusFromTheBundle)
{
    win::testing::Environment env;
    res::ResourceBundleWriter w;
    w.Add(res::kTypeBitmap, 300, Png(8, 6));
    w.Add(res::kTypePng, 301, Png(2, 2));
    w.Add(res::kTypeBitmap, 302, {1, 2, 3}); // not a picture
    res::ResMenu menu;
    res::ResMenuItem popup;
    popup.flags = res::ResMenuPopup;
    popup.text = u"&View";
    res::ResMenuItem item;
    item.text = u"&Status Bar";
    item.id = 59393;
    item.flags = res::ResMenuChecked;
    res::ResMenuItem sep;
    sep.flags = res::ResMenuSeparator;
    popup.items = {item, sep};
    menu.items = {popup};
    w.AddMenu(400, menu);
    std::vector<uint8_t> bytes = w.Build();
    res::SetCurrentResources(res::ResourceBundle::OpenMemory(bytes.data(), bytes.size()));

    HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(300));
    ASSERT_NE(bmp, nullptr);
    auto pixels = win::testing::BitmapPixels(bmp);
    EXPECT_EQ(pixels.width, 8);
    EXPECT_EQ(pixels.height, 6);
    EXPECT_EQ(pixels.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pixels.Pixel(7, 5), RGB(0, 0, 255)) << "rows are top-down";
    ::DeleteObject(bmp);

    HANDLE scaled = LoadImage(nullptr, MAKEINTRESOURCE(300), IMAGE_BITMAP, 16, 12, LR_CREATEDIBSECTION);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(win::testing::BitmapPixels(static_cast<HBITMAP>(scaled)).width, 16);
    ::DeleteObject(scaled);
    HBITMAP png = wz::LoadPngResource(301);
    ASSERT_NE(png, nullptr);
    ::DeleteObject(png);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(302)), nullptr) << "undecodable data";
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(999)), nullptr) << "missing";

    HMENU m = LoadMenu(nullptr, MAKEINTRESOURCE(400));
    ASSERT_NE(m, nullptr);
    HMENU view = GetSubMenu(m, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetMenuItemCount(view), 2);
    EXPECT_EQ(GetMenuItemID(view, 0), 59393u);
    EXPECT_EQ(GetMenuItemID(view, 1), 0u);
    EXPECT_TRUE(GetMenuState(m, 59393, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION) >> 8, 2u) << "a submenu reports its item count";
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(view)) << "submenus go with their menu";
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(401)), nullptr);
    res::SetCurrentResources(nullptr);
}

TEST(ResourceImages, AcceleratorTablesTranslateOnlyMatchingKeys)
{
    win::testing::Environment env;
    HWND h = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 100}, {FVIRTKEY, VK_F2, 101}, {0, 'x', 102}};
    HACCEL a = CreateAcceleratorTable(keys, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CopyAcceleratorTable(a, nullptr, 0), 3);
    MSG f2{h, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    MSG s{h, WM_KEYDOWN, 'S', 0, 0, {0, 0}};
    MSG x{h, WM_CHAR, 'x', 0, 0, {0, 0}};
    win::testing::MessageSpy spy(h);
    EXPECT_EQ(TranslateAccelerator(h, a, &f2), 1);
    EXPECT_EQ(TranslateAccelerator(h, a, &s), 0) << "Ctrl is not down";
    EXPECT_EQ(TranslateAccelerator(h, a, &x), 1);
    std::vector<WPARAM> commands;
    for (auto& r : spy.Records())
        if (r.message == WM_COMMAND) commands.push_back(r.wParam);
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(101, 1), MAKEWPARAM(102, 1)}));
    EXPECT_TRUE(DestroyAcceleratorTable(a));
    EXPECT_EQ(TranslateAccelerator(h, a, &f2), 0);
    ::DestroyWindow(h);
}

namespace {
class MenuOwner : public CWnd {
public:
    std::vector<UINT> selected;
    win::testing::Image shot;
    void OnMenuSelect(UINT item, UINT flags, HMENU menu) override
    {
        selected.push_back(flags == 0xFFFF && !menu ? 0xFFFFu : item);
        if (HWND popup = ::FindWindow(u"WzMenuPopup", nullptr); popup && shot.Empty()) {
            ::UpdateWindow(popup);
            shot = win::testing::Screenshot(popup);
            shot.SavePng((std::filesystem::temp_directory_path() / "winfw-screenshots" / "popup.png").string());
        }
    }
};
} // namespace

TEST(ResourceImages, PopupMenusTrackMouseAndKeysOnScreen)
{
    win::testing::Environment env;
    MenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1001, u"&Alpha\tCtrl+A");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING | MF_GRAYED, 1002, u"&Beta");
    AppendMenu(m, MF_STRING | MF_CHECKED, 1003, u"&Gamma");
    const POINT at{100, 100};
    // Rows start 2 pixels inside the 1-pixel border: 20 high, the separator 7.
    auto rowCentre = [&](int row) {
        int y = at.y + 1 + 2 + (row == 0 ? 10 : row == 2 ? 20 + 7 + 10 : 20 + 7 + 20 + 10);
        return POINT{at.x + 30, y};
    };
    // Input queued before the menu shows is read by its loop.
    win::InjectMouseMove(rowCentre(3));
    win::InjectMouseButton(VK_LBUTTON, true, rowCentre(3));
    win::InjectMouseButton(VK_LBUTTON, false, rowCentre(3));
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, at.x, at.y, 0, owner.m_hWnd, nullptr), 1003);
    EXPECT_FALSE(owner.shot.Empty());
    EXPECT_EQ(owner.shot.Pixel(20, 3 + 20 + 7 + 20 + 10), ::GetSysColor(COLOR_HIGHLIGHT)) << "the row under the pointer";
    EXPECT_EQ(owner.selected.back(), 0xFFFFu) << "closing reports the end of the selection";
    EXPECT_EQ(FindWindow(u"WzMenuPopup", nullptr), nullptr);

    // A greyed item cannot be clicked; Esc cancels.
    win::InjectMouseMove(rowCentre(2));
    win::InjectMouseButton(VK_LBUTTON, true, rowCentre(2));
    win::InjectMouseButton(VK_LBUTTON, false, rowCentre(2));
    win::InjectKey(VK_ESCAPE, true);
    win::InjectKey(VK_ESCAPE, false);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, at.x, at.y, 0, owner.m_hWnd, nullptr), 0);

    // Keys: down skips the separator, Enter on a greyed item does nothing, the next is taken.
    for (int vk : {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}) {
        win::InjectKey(vk, true);
        win::InjectKey(vk, false);
    }
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, at.x, at.y, 0, owner.m_hWnd, nullptr), 1003);
    // Without TPM_RETURNCMD the choice arrives as a command.
    win::InjectKey(VK_DOWN, true);
    win::InjectKey(VK_RETURN, true);
    EXPECT_TRUE(TrackPopupMenu(m, 0, at.x, at.y, 0, owner.m_hWnd, nullptr));
    MSG msg;
    bool command = false;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == 1001) command = true;
        ::DispatchMessage(&msg);
    }
    EXPECT_TRUE(command);
    DestroyMenu(m);
    owner.DestroyWindow();
}
