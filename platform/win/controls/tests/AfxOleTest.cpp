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

} // namespace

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
