// End to end: a framed window holding a scrolling view of coloured rows, driven by clicks on
// the scroll bar, the wheel and the keyboard, checked by the pixels of screenshots.
#include "TestWindows.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace wintest;
using win::testing::Screenshot;

namespace {

constexpr int kRowHeight = 20;
constexpr int kRows = 100;

COLORREF RowColour(int row)
{
    static const COLORREF palette[] = {RGB(200, 30, 30), RGB(30, 160, 30), RGB(30, 30, 200), RGB(220, 200, 40),
                                       RGB(120, 40, 160)};
    return palette[row % 5];
}

class RowView {
public:
    static std::optional<LRESULT> Proc(RowView* self, HWND h, UINT m, WPARAM wp, LPARAM lp)
    {
        switch (m) {
        case WM_SIZE: {
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, kRows - 1, static_cast<UINT>(HIWORD(lp) / kRowHeight), 0, 0};
            self->pos = SetScrollInfo(h, SB_VERT, &si, TRUE);
            return 0;
        }
        case WM_VSCROLL: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_ALL;
            GetScrollInfo(h, SB_VERT, &si);
            int target = si.nPos;
            switch (LOWORD(wp)) {
            case SB_LINEUP: target -= 1; break;
            case SB_LINEDOWN: target += 1; break;
            case SB_PAGEUP: target -= static_cast<int>(si.nPage); break;
            case SB_PAGEDOWN: target += static_cast<int>(si.nPage); break;
            case SB_THUMBTRACK: target = si.nTrackPos; break;
            case SB_TOP: target = si.nMin; break;
            case SB_BOTTOM: target = si.nMax; break;
            default: return 0;
            }
            self->ScrollTo(h, target);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            UINT lines = 3;
            SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            int notches = -GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
            self->ScrollTo(h, self->pos + notches * static_cast<int>(lines));
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == static_cast<WPARAM>(VK_NEXT)) SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
            if (wp == static_cast<WPARAM>(VK_HOME)) SendMessage(h, WM_VSCROLL, SB_TOP, 0);
            return 0;
        case WM_LBUTTONDOWN: SetFocus(h); return 0;
        case WM_PAINT: {
            ++self->paints;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            int first = ps.rcPaint.top / kRowHeight, last = (ps.rcPaint.bottom - 1) / kRowHeight;
            for (int i = first; i <= last; ++i) {
                RECT r{0, i * kRowHeight, ps.rcPaint.right, (i + 1) * kRowHeight};
                HBRUSH b = CreateSolidBrush(RowColour(self->pos + i));
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
            EndPaint(h, &ps);
            return 0;
        }
        default: return std::nullopt;
        }
    }

    void ScrollTo(HWND h, int target)
    {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, target, 0};
        int now = SetScrollInfo(h, SB_VERT, &si, TRUE);
        if (now == pos) return;
        ScrollWindowEx(h, 0, (pos - now) * kRowHeight, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        pos = now;
        UpdateWindow(h);
    }

    int pos = 0;
    int paints = 0;
};

// Every row band of the client area shows the colour of the row scrolled there.
void ExpectRows(const win::testing::Image& shot, int pos, const char* when)
{
    for (int k = 0; k * kRowHeight + kRowHeight / 2 < shot.height; ++k)
        for (int x : {2, shot.width / 2, shot.width - 3})
            ASSERT_EQ(shot.Pixel(x, k * kRowHeight + kRowHeight / 2), RowColour(pos + k))
                << when << ": band " << k << " x " << x << " at position " << pos;
}

} // namespace

class ScrollingView : public WinTest {};

TEST_F(ScrollingView, ScriptedInputScrollsAndRepaintsExactly)
{
    HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 30, 360, 330}, nullptr, nullptr, 0, 0, u"Rows");
    RECT fc;
    GetClientRect(frame, &fc);
    RowView view;
    HWND v = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, fc, frame,
                  [&](HWND h, UINT m, WPARAM wp, LPARAM lp) { return RowView::Proc(&view, h, m, wp, lp); });
    env.PumpUntilIdle();
    ExpectRows(Screenshot(v, true), 0, "first paint");

    RECT vr;
    GetWindowRect(v, &vr);
    int barX = vr.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    int downArrowY = vr.bottom - 1 - 1 - GetSystemMetrics(SM_CYVSCROLL) / 2;
    for (int i = 0; i < 2; ++i) {
        win::InjectMouseButton(VK_LBUTTON, true, POINT{barX, downArrowY});
        win::InjectMouseButton(VK_LBUTTON, false, POINT{barX, downArrowY});
        env.PumpUntilIdle();
    }
    EXPECT_EQ(view.pos, 2);
    ExpectRows(Screenshot(v, true), 2, "two line-downs");

    win::testing::Click(v, POINT{50, 50}); // takes the focus
    win::testing::Wheel(v, POINT{50, 50}, -WHEEL_DELTA);
    env.PumpUntilIdle();
    EXPECT_EQ(view.pos, 5);
    win::testing::KeyPress(VK_NEXT);
    env.PumpUntilIdle();
    RECT vc;
    GetClientRect(v, &vc);
    int page = vc.bottom / kRowHeight;
    EXPECT_EQ(view.pos, 5 + page);
    auto scrolled = Screenshot(v, true);
    ExpectRows(scrolled, view.pos, "wheel and page down");

    // Scrolling moved pixels and painted only what was uncovered; a full repaint agrees.
    int paintsBefore = view.paints;
    InvalidateRect(v, nullptr, TRUE);
    UpdateWindow(v);
    EXPECT_EQ(view.paints, paintsBefore + 1);
    EXPECT_EQ(Screenshot(v, true).pixels, scrolled.pixels);

    // The frame's screenshot shows the view inside it, scroll bar included.
    auto whole = Screenshot(frame);
    POINT inView{5, 5};
    MapWindowPoints(v, frame, &inView, 1);
    RECT fw;
    GetWindowRect(frame, &fw);
    POINT fcOrigin{0, 0};
    ClientToScreen(frame, &fcOrigin);
    int ox = fcOrigin.x - fw.left, oy = fcOrigin.y - fw.top;
    EXPECT_EQ(whole.Pixel(ox + inView.x, oy + inView.y), RowColour(view.pos));
    int arrowLeft = vr.right - 1 - GetSystemMetrics(SM_CXVSCROLL) - fw.left, arrowBottom = vr.bottom - 1 - fw.top;
    EXPECT_EQ(whole.Pixel(arrowLeft + 3, arrowBottom - 4), GetSysColor(COLOR_BTNFACE))
        << "the down arrow of the view's scroll bar";

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/winshotXXXXXX";
    ASSERT_TRUE(mkdtemp(dir.data()));
    std::string png = dir + "/rows.png";
    ASSERT_TRUE(whole.SavePng(png));
    std::ifstream in(png, std::ios::binary);
    char sig[4] = {};
    in.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(png.c_str());
    rmdir(dir.c_str());
    DestroyWindow(frame);
}
