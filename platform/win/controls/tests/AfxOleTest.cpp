#include "TestParent.h"

#include "win/AfxOle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ctltest;
namespace wt = win::testing;

namespace {

HGLOBAL Block(const std::string& s)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    return h;
}

std::string Text(HGLOBAL h)
{
    if (!h) return "<none>";
    std::string s(static_cast<const char*>(GlobalLock(h)));
    GlobalUnlock(h);
    return s;
}

// A source that makes one format only when asked.
struct LazySource : COleDataSource {
    CLIPFORMAT lazy;
    int renders = 0;
    explicit LazySource(CLIPFORMAT f) : lazy(f) {}
    BOOL OnRenderGlobalData(LPFORMATETC etc, HGLOBAL* global) override
    {
        if (etc->cfFormat != lazy) return FALSE;
        ++renders;
        *global = Block("made on demand");
        return TRUE;
    }
};

struct LoggingTarget : COleDropTarget {
    std::vector<std::string> log;
    CPoint lastPoint;
    std::string dropped, droppedLazy;
    DROPEFFECT answer = DROPEFFECT_COPY;
    DROPEFFECT dropEx = static_cast<DROPEFFECT>(-1);
    CLIPFORMAT plain = CF_TEXT, lazy = 0;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint pt) override
    {
        log.push_back("enter");
        lastPoint = pt;
        return data->IsDataAvailable(plain) ? answer : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint pt) override
    {
        if (log.back() != "over") log.push_back("over");
        lastPoint = pt;
        return answer;
    }
    void OnDragLeave(CWnd*) override { log.push_back("leave"); }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override { return dropEx; }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint pt) override
    {
        log.push_back("drop");
        lastPoint = pt;
        HGLOBAL a = data->GetGlobalData(plain), b = data->GetGlobalData(lazy);
        dropped = Text(a);
        droppedLazy = Text(b);
        GlobalFree(a);
        GlobalFree(b);
        return TRUE;
    }
};

// Plays the rest of the drag from inside the loop, one input at a time.
struct PathSource : COleDropSource {
    std::vector<std::function<void()>> path;
    size_t next = 0;
    SCODE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        SCODE r = COleDropSource::QueryContinueDrag(escape, keys);
        if (r == S_OK && next < path.size()) path[next++]();
        return r;
    }
};

// A view with its own drop handlers, taking text only.
struct TextView : CView {
    std::vector<std::string> log;
    std::string dropped;
    void OnDraw(CDC*) override {}
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD, CPoint) override
    {
        log.push_back("enter");
        return data->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD, CPoint) override
    {
        if (log.back() != "over") log.push_back("over");
        return data->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave() override { log.push_back("leave"); }
    BOOL OnDrop(COleDataObject* data, DROPEFFECT, CPoint pt) override
    {
        log.push_back("drop " + std::to_string(pt.x) + "," + std::to_string(pt.y));
        HGLOBAL h = data->GetGlobalData(CF_TEXT);
        dropped = Text(h);
        GlobalFree(h);
        return TRUE;
    }
};

// A view that keeps the defaults.
struct PlainView : CView {
    void OnDraw(CDC*) override {}
};

} // namespace

TEST(AfxOle, DropTargetsOnViewsUseTheViewsHandlers)
{
    wt::Environment env;
    Parent p;
    HWND from = p.Add(WC_STATIC, u"", SS_NOTIFY, 1, {10, 10, 110, 110});
    auto* taking = new TextView; // views delete themselves with their window
    auto* plain = new PlainView;
    ASSERT_TRUE(taking->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(200, 10, 300, 110), CWnd::FromHandle(p.hwnd), 2));
    ASSERT_TRUE(plain->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 200, 110, 300), CWnd::FromHandle(p.hwnd), 3));
    COleDropTarget onTaking, onPlain; // the stock target: nothing overridden
    ASSERT_TRUE(onTaking.Register(taking));
    ASSERT_TRUE(onPlain.Register(plain));
    COleDataSource text, other;
    text.CacheGlobalData(CF_TEXT, Block("dragged"));
    CLIPFORMAT otherFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"QzVw"));
    other.CacheGlobalData(otherFormat, Block("?"));

    auto drag = [&](COleDataSource& source, HWND over, std::vector<POINT> path) {
        env.RunFor(1000);
        wt::MouseMove(from, {20, 20});
        wt::MouseDown(from, {20, 20});
        env.PumpUntilIdle();
        wt::MouseMove(over, path.front());
        PathSource playing;
        for (size_t i = 1; i < path.size(); ++i) playing.path.push_back([over, pt = path[i]] { wt::MouseMove(over, pt); });
        playing.path.push_back([over, pt = path.back()] { wt::MouseUp(over, pt); });
        return source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &playing);
    };

    EXPECT_EQ(drag(text, taking->m_hWnd, {{30, 30}, {40, 45}}), DROPEFFECT_COPY);
    EXPECT_EQ(taking->log, (std::vector<std::string>{"enter", "over", "drop 40,45"}));
    EXPECT_EQ(taking->dropped, "dragged");

    taking->log.clear();
    EXPECT_EQ(drag(other, taking->m_hWnd, {{30, 30}, {40, 45}}), DROPEFFECT_NONE) << "the view refuses other data";
    EXPECT_EQ(taking->log, (std::vector<std::string>{"enter", "over", "leave"}));

    EXPECT_EQ(drag(text, plain->m_hWnd, {{30, 30}, {40, 45}}), DROPEFFECT_NONE) << "a view takes nothing by default";

    // A drop target on a window that is not a view refuses everything.
    HWND bare = p.Add(WC_STATIC, u"", SS_NOTIFY, 4, {200, 200, 300, 300});
    COleDropTarget onBare;
    ASSERT_TRUE(onBare.Register(CWnd::FromHandle(bare)));
    EXPECT_EQ(drag(text, bare, {{30, 30}, {40, 45}}), DROPEFFECT_NONE);
    onTaking.Revoke();
    onPlain.Revoke();
    onBare.Revoke();
}

// Held in the band inside an edge it can scroll, a view scrolls a line at a time: first after
// the delay, then at every interval; where it cannot scroll further, the drag goes to its
// handlers again.
TEST(AfxOle, DragsScrollViewsNearTheirEdges)
{
    struct BarView : CView {
        std::vector<UINT> lines;
        void OnDraw(CDC*) override {}
        void OnVScroll(UINT code, UINT, CWnd*) override { lines.push_back(code); }
    };
    wt::Environment env;
    Parent p;
    auto* view = new BarView;
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(10, 10, 210, 210), CWnd::FromHandle(p.hwnd), 2));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 50, 30, 0};
    SetScrollInfo(view->m_hWnd, SB_VERT, &si, FALSE);
    COleDropTarget target;
    ASSERT_TRUE(target.Register(view));
    using Lines = std::vector<UINT>;

    CRect client;
    view->GetClientRect(&client);
    CPoint nearBottom(50, client.bottom - 3), middle(50, 100), nearTop(50, 3);
    EXPECT_EQ(target.OnDragScroll(view, 0, middle), DROPEFFECT_NONE);
    EXPECT_EQ(target.OnDragScroll(view, 0, nearBottom), DROPEFFECT_SCROLL | DROPEFFECT_MOVE);
    EXPECT_TRUE(view->lines.empty()) << "not before the delay";
    env.RunFor(COleDropTarget::kScrollDelay);
    EXPECT_EQ(target.OnDragScroll(view, MK_CONTROL, nearBottom), DROPEFFECT_SCROLL | DROPEFFECT_COPY);
    EXPECT_EQ(view->lines, (Lines{SB_LINEDOWN}));
    env.RunFor(COleDropTarget::kScrollInterval - 1);
    target.OnDragScroll(view, 0, nearBottom);
    EXPECT_EQ(view->lines.size(), 1u);
    env.RunFor(1);
    target.OnDragScroll(view, 0, nearTop);
    EXPECT_EQ(view->lines, (Lines{SB_LINEDOWN, SB_LINEUP}));
    EXPECT_EQ(target.OnDragScroll(view, 0, CPoint(3, 100)), DROPEFFECT_NONE) << "no horizontal bar";

    si.nPos = 50;
    SetScrollInfo(view->m_hWnd, SB_VERT, &si, FALSE);
    EXPECT_EQ(target.OnDragScroll(view, 0, nearBottom), DROPEFFECT_NONE) << "at the end of its range";
    EXPECT_EQ(target.OnDragScroll(view, 0, nearTop), DROPEFFECT_SCROLL | DROPEFFECT_MOVE);

    // In a drag the view goes on scrolling while the pointer rests in the band.
    view->lines.clear();
    HWND from = p.Add(WC_STATIC, u"", SS_NOTIFY, 1, {300, 10, 400, 110});
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, Block("x"));
    env.RunFor(1000);
    wt::MouseMove(from, {20, 20});
    wt::MouseDown(from, {20, 20});
    env.PumpUntilIdle();
    wt::MouseMove(view->m_hWnd, nearTop);
    PathSource resting;
    for (int i = 0; i < 3; ++i) resting.path.push_back([] { win::AdvanceVirtualClock(COleDropTarget::kScrollInterval); });
    resting.path.push_back([&] { wt::MouseUp(view->m_hWnd, nearTop); });
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &resting), DROPEFFECT_NONE) << "the view takes no drop";
    EXPECT_GE(view->lines.size(), 2u);
    for (UINT code : view->lines) EXPECT_EQ(code, SB_LINEUP);
    target.Revoke();
}

TEST(AfxOle, DragFromADataSourceToADropTarget)
{
    wt::Environment env;
    Parent p;
    HWND from = p.Add(WC_STATIC, u"", SS_NOTIFY, 1, {10, 10, 110, 110});
    HWND to = p.Add(WC_STATIC, u"", SS_NOTIFY, 2, {200, 10, 300, 110});
    CLIPFORMAT lazyFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"QzHt"));
    LoggingTarget target;
    target.lazy = lazyFormat;
    ASSERT_TRUE(target.Register(CWnd::FromHandle(to)));
    EXPECT_FALSE(target.Register(CWnd::FromHandle(to))) << "once";

    LazySource source(lazyFormat);
    source.CacheGlobalData(CF_TEXT, Block("cached"));
    source.DelayRenderData(lazyFormat);
    EXPECT_EQ(source.Formats(), (std::vector<CLIPFORMAT>{CF_TEXT, lazyFormat}));

    wt::MouseMove(from, {20, 20});
    wt::MouseDown(from, {20, 20});
    env.PumpUntilIdle();
    // The pointer leaves the start rectangle: the drag begins.
    wt::MouseMove(to, {30, 30});
    PathSource drop;
    drop.path = {[&] { wt::MouseMove(to, {40, 45}); }, [&] { wt::MouseUp(to, {40, 45}); }};
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &drop), DROPEFFECT_COPY);
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(target.lastPoint.x, 40) << "client coordinates of the target";
    EXPECT_EQ(target.lastPoint.y, 45);
    EXPECT_EQ(target.dropped, "cached");
    EXPECT_EQ(target.droppedLazy, "made on demand");
    EXPECT_EQ(source.renders, 1);

    // A drop the target's OnDropEx takes decides the effect by itself.
    env.RunFor(1000);
    target.log.clear();
    target.answer = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.dropEx = DROPEFFECT_MOVE;
    wt::MouseMove(from, {20, 20});
    wt::MouseDown(from, {20, 20});
    env.PumpUntilIdle();
    wt::MouseMove(to, {30, 30});
    PathSource drop2;
    drop2.path = {[&] { wt::MouseUp(to, {30, 30}); }};
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &drop2), DROPEFFECT_MOVE);
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter"})) << "OnDrop is not asked";
    target.Revoke();
    EXPECT_EQ(RevokeDragDrop(to), DRAGDROP_E_NOTREGISTERED);
}

TEST(AfxOle, NoDragWhenTheButtonComesUpFirstAndTheOtherButtonCancels)
{
    wt::Environment env;
    Parent p;
    HWND from = p.Add(WC_STATIC, u"", SS_NOTIFY, 1, {10, 10, 110, 110});
    HWND to = p.Add(WC_STATIC, u"", SS_NOTIFY, 2, {200, 10, 300, 110});
    LoggingTarget target;
    target.Register(CWnd::FromHandle(to));
    COleDataSource source;
    source.CacheGlobalData(CF_TEXT, Block("x"));

    wt::MouseMove(from, {20, 20});
    wt::MouseDown(from, {20, 20});
    env.PumpUntilIdle();
    wt::MouseUp(from, {20, 20});
    EXPECT_EQ(source.DoDragDrop(), DROPEFFECT_NONE);
    EXPECT_TRUE(target.log.empty());
    env.PumpUntilIdle();
    EXPECT_EQ(source.DoDragDrop(), DROPEFFECT_NONE) << "no button held at all";

    env.RunFor(1000);
    wt::MouseMove(from, {20, 20});
    wt::MouseDown(from, {20, 20});
    env.PumpUntilIdle();
    wt::MouseMove(to, {30, 30});
    PathSource drop;
    drop.path = {[&] { wt::MouseDown(to, {30, 30}, VK_RBUTTON); }};
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY, nullptr, &drop), DROPEFFECT_NONE) << "the other button cancels";
    EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "leave"}));
    wt::MouseUp(to, {30, 30}, VK_RBUTTON);
    wt::MouseUp(to, {30, 30});
    env.PumpUntilIdle();
}

TEST(AfxOle, DataSourcesOnTheClipboardAndDataObjectsReadingIt)
{
    wt::Environment env;
    CLIPFORMAT lazyFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"QzUH"));
    auto* source = new LazySource(lazyFormat);
    source->CacheGlobalData(CF_TEXT, Block("text"));
    source->DelayRenderData(lazyFormat);
    source->SetClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), source) << "the clipboard owns it now";
    EXPECT_EQ(source->renders, 1);

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_UNICODETEXT));
    HGLOBAL h = data.GetGlobalData(lazyFormat);
    EXPECT_EQ(Text(h), "made on demand");
    GlobalFree(h);
    EXPECT_EQ(data.GetGlobalData(CF_HDROP), nullptr);
    STGMEDIUM medium{};
    ASSERT_TRUE(data.GetData(CF_TEXT, &medium));
    EXPECT_EQ(Text(medium.hGlobal), "text");
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);
    data.BeginEnumFormats();
    FORMATETC etc{};
    int n = 0;
    while (data.GetNextFormat(&etc)) ++n;
    EXPECT_GE(n, 2);

    // Another source replaces it (and the first one goes).
    auto* second = new COleDataSource;
    second->CacheGlobalData(CF_TEXT, Block("second"));
    second->SetClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), second);
    COleDataObject again;
    again.AttachClipboard();
    HGLOBAL t = again.GetGlobalData(CF_TEXT);
    EXPECT_EQ(Text(t), "second");
    GlobalFree(t);
    COleDataSource::FlushClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
}

TEST(AfxOle, StartingOleIsCounted)
{
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_TRUE(AfxOleInit());
    OleUninitialize();
    OleUninitialize();
    OleUninitialize();
    EXPECT_EQ(OleInitialize(nullptr), S_OK) << "once every start had its end";
    OleUninitialize();
}
