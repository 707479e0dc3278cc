// Bars around the MDI client and their idle updates; splitter panes and dragging the bar.
#include "TestApp.h"

using namespace fwtest;

class Bars : public AppTest {};

TEST_F(Bars, LayoutAroundTheClientAndIdleUpdates)
{
    MainFrame* f = app->main;
    RECT client, status, mdi, top, left;
    ::GetClientRect(f->m_hWnd, &client);
    auto rectIn = [&](HWND h, RECT& r) {
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, f->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    };
    rectIn(f->status.m_hWnd, status);
    rectIn(f->m_hWndMDIClient, mdi);
    rectIn(f->GetDockBar(AFX_IDW_DOCKBAR_TOP)->m_hWnd, top);
    rectIn(f->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd, left);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_GT(status.bottom - status.top, 0);
    EXPECT_EQ(top.bottom - top.top, f->toolbar.CalcFixedLayout(FALSE, TRUE).cy);
    EXPECT_EQ(left.right - left.left, f->sidebar.CalcFixedLayout(FALSE, FALSE).cx);
    // The client gets exactly what the bars leave.
    EXPECT_EQ(mdi.top, top.bottom);
    EXPECT_EQ(mdi.left, left.right);
    EXPECT_EQ(mdi.bottom, status.top);
    EXPECT_EQ(mdi.right, client.right);
    EXPECT_EQ(f->GetDockBar(AFX_IDW_DOCKBAR_TOP)->GetDockedCount(), 1);

    // Idle updates: buttons follow the active document's route, the status pane its handler.
    auto disabled = [](CToolBar& bar, UINT id) {
        return (bar.GetButtonStyle(bar.CommandToIndex(id)) & CToolBar::stateDisabled) != 0;
    };
    Pump();
    EXPECT_FALSE(disabled(f->toolbar, ID_FILE_NEW));
    EXPECT_TRUE(disabled(f->toolbar, ID_TEXT_ONLY)) << "no document open";
    EXPECT_TRUE(disabled(f->sidebar, ID_UPD_NONE));
    EXPECT_EQ(f->status.GetPaneText(1), CString(u"0 open"));
    Open(app->textTemplate);
    EXPECT_FALSE(disabled(f->toolbar, ID_TEXT_ONLY));
    EXPECT_FALSE(disabled(f->toolbar, ID_UPD_DOCCMD));
    EXPECT_EQ(f->status.GetPaneText(1), CString(u"1 open"));

    // Pressing a toolbar button sends its command through the same route as the menu.
    ResetProbes();
    RECT b;
    f->toolbar.GetItemRect(f->toolbar.CommandToIndex(ID_TEXT_ONLY), &b);
    win::testing::Click(f->toolbar.m_hWnd, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"text-only"});

    // Menu help strings show in the first pane while the menu is tracked; the idle text after.
    f->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_NEW, 0), reinterpret_cast<LPARAM>(::GetMenu(f->m_hWnd)));
    EXPECT_EQ(f->status.GetPaneText(0), CString(u"Create a new document"));
    f->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(f->status.GetPaneText(0), CString(u"Ready"));

    // Hiding a bar gives its band back to the client.
    f->ShowControlBar(&f->status, FALSE, FALSE);
    rectIn(f->m_hWndMDIClient, mdi);
    EXPECT_EQ(mdi.bottom, client.bottom);
}

TEST_F(Bars, SplitterPanesAndDraggingTheBar)
{
    Open(app->pictTemplate);
    auto* frame = static_cast<SplitFrame*>(Active());
    ASSERT_NE(frame, nullptr);
    CSplitterWnd& s = frame->splitter;
    ASSERT_NE(s.GetPane(0, 0), nullptr);
    EXPECT_EQ(s.GetPane(0, 0)->GetDlgCtrlID(), 0xE900);
    EXPECT_EQ(s.GetPane(0, 1)->GetDlgCtrlID(), 0xE901);
    EXPECT_EQ(s.IdFromRowCol(2, 3), 0xE900 + 16 * 2 + 3);
    EXPECT_TRUE(s.GetPane(0, 0)->IsKindOf(RUNTIME_CLASS(PictView)));
    EXPECT_TRUE(s.GetPane(0, 1)->IsKindOf(RUNTIME_CLASS(TextView)));
    int row = -1, col = -1;
    EXPECT_EQ(s.GetActivePane(&row, &col), s.GetPane(0, 0));
    EXPECT_EQ(col, 0);
    int width = 0, min = 0;
    s.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 150);

    // Drag the bar 40 pixels to the right.
    POINT grab{150 + 3, 20};
    win::testing::MouseMove(s.m_hWnd, grab);
    win::testing::MouseDown(s.m_hWnd, grab);
    Pump();
    win::testing::MouseMove(s.m_hWnd, POINT{grab.x + 20, 20});
    win::testing::MouseMove(s.m_hWnd, POINT{grab.x + 40, 20});
    win::testing::MouseUp(s.m_hWnd, POINT{grab.x + 40, 20});
    Pump();
    s.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 190);
    RECT pane1;
    ::GetWindowRect(s.GetPane(0, 1)->m_hWnd, &pane1);
    ::MapWindowPoints(nullptr, s.m_hWnd, reinterpret_cast<POINT*>(&pane1), 2);
    EXPECT_EQ(pane1.left, 190 + s.m_cxSplitter);

    // A column set below its minimum collapses; clicking a pane makes it the active view.
    s.SetColumnInfo(0, 10, 20);
    s.RecalcLayout();
    s.GetColumnInfo(0, width, min);
    EXPECT_EQ(width, 0);
    s.SetColumnInfo(0, 100, 20);
    s.RecalcLayout();
    win::testing::Click(s.GetPane(0, 1)->m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(s.GetActivePane(&row, &col), s.GetPane(0, 1));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(frame->GetActiveView(), s.GetPane(0, 1));

    // Clicking the active view once the focus went elsewhere gives it the focus back.
    ::SetFocus(s.m_hWnd);
    win::testing::Click(s.GetPane(0, 1)->m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(::GetFocus(), s.GetPane(0, 1)->m_hWnd);

    // A parent that answers the click with "no activation" keeps the active view where it is.
    static WNDPROC splitterProc;
    splitterProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
        s.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
            return ::CallWindowProc(splitterProc, h, m, w, l);
        })));
    win::testing::Click(s.GetPane(0, 0)->m_hWnd, POINT{10, 10});
    Pump();
    EXPECT_EQ(frame->GetActiveView(), s.GetPane(0, 1));
    ::SetWindowLongPtr(s.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(splitterProc));
}

TEST_F(Bars, StatusPanesShareTheBarAndTheStretchingPaneTakesTheRest)
{
    MainFrame* f = app->main;
    CStatusBar& bar = f->status;
    static const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_DOCS, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    bar.SetPaneInfo(1, ID_INDICATOR_DOCS, SBPS_NORMAL, 40);
    bar.SetPaneInfo(2, ID_SEPARATOR, SBPS_NOBORDERS, 0);
    auto rects = [&] {
        std::vector<RECT> out(3);
        for (int i = 0; i < 3; ++i) bar.GetItemRect(i, &out[static_cast<size_t>(i)]);
        return out;
    };
    auto width = [](const RECT& r) { return r.right - r.left; };
    std::vector<RECT> before = rects();
    UINT id, style;
    int w;
    bar.GetPaneInfo(0, id, style, w);
    EXPECT_TRUE(style & SBPS_STRETCH) << "the first pane stretches";
    EXPECT_EQ(width(before[1]) - width(before[2]), 40) << "fixed panes differ by their widths only";
    EXPECT_GT(width(before[2]), 0) << "a width-0 pane keeps its borders";
    for (int i = 0; i < 2; ++i) EXPECT_LT(before[i].right, before[i + 1].left) << "panes keep apart and in order";
    RECT client;
    bar.GetClientRect(&client);
    EXPECT_LE(before[2].right, client.right);

    // Only the stretching pane follows the bar's width.
    ::SetWindowPos(f->m_hWnd, nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT grown;
    bar.GetClientRect(&grown);
    ASSERT_GT(grown.right, client.right);
    std::vector<RECT> after = rects();
    EXPECT_EQ(width(after[0]) - width(before[0]), grown.right - client.right);
    EXPECT_EQ(width(after[1]), width(before[1]));
    EXPECT_EQ(width(after[2]), width(before[2]));
    EXPECT_EQ(client.right - before[2].right, grown.right - after[2].right) << "the last pane keeps to the right edge";

    // A disabled pane shows no text.
    bar.SetPaneText(1, u"7 open");
    bar.SetPaneStyle(1, SBPS_DISABLED);
    win::testing::DrawingRecorder rec(bar.m_hWnd);
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    for (const auto& c : rec.Calls()) EXPECT_NE(c.text, u"7 open");
    bar.SetPaneStyle(1, SBPS_NORMAL);
    rec.Clear();
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    bool shown = false;
    for (const auto& c : rec.Calls()) shown = shown || c.text == u"7 open";
    EXPECT_TRUE(shown);
}
