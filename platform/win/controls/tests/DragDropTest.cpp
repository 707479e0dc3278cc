#include "TestParent.h"

#include "win/DragDrop.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ctltest;
namespace wt = win::testing;

namespace {

constexpr CLIPFORMAT kText = 13;

struct RecordingTarget : IDropTarget {
    std::string name;
    DROPEFFECT answer;
    std::vector<std::string>* log;
    std::string dropped;
    RecordingTarget(std::string n, DROPEFFECT a, std::vector<std::string>* l) : name(std::move(n)), answer(a), log(l) {}
    HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        log->push_back(name + ":enter");
        *effect = data->QueryGetData(kText) == S_OK ? (*effect & answer) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        if (log->back() != name + ":over") log->push_back(name + ":over");
        *effect &= answer;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        log->push_back(name + ":leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        log->push_back(name + ":drop");
        std::vector<uint8_t> bytes;
        data->GetData(kText, bytes);
        dropped.assign(bytes.begin(), bytes.end());
        *effect &= answer;
        return S_OK;
    }
};

// Plays a pointer path one input at a time: the window system merges mouse moves still in
// the queue, so each step is injected once the loop has taken the previous one.
struct CursorSource : win::DefaultDropSource {
    std::vector<HCURSOR> cursors;
    std::vector<DROPEFFECT> feedback;
    std::vector<std::function<void()>> path;
    size_t next = 0;
    void Start()
    {
        if (next < path.size()) path[next++]();
    }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        cursors.push_back(GetCursor());
        HRESULT r = DefaultDropSource::QueryContinueDrag(escape, keys);
        if (r == S_OK) Start();
        return r;
    }
    HRESULT GiveFeedback(DROPEFFECT e) override
    {
        feedback.push_back(e);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

struct Scene {
    Parent parent;
    HWND a, b;
    std::vector<std::string> log;
    RecordingTarget ta{"A", DROPEFFECT_COPY | DROPEFFECT_MOVE, &log};
    RecordingTarget tb;
    win::MemoryDataObject data;
    explicit Scene(DROPEFFECT bAnswer) : tb("B", bAnswer, &log)
    {
        a = parent.Add(WC_STATIC, u"A", SS_NOTIFY, 1, {10, 10, 110, 110});
        b = parent.Add(WC_STATIC, u"B", SS_NOTIFY, 2, {200, 10, 300, 110});
        EXPECT_EQ(RegisterDragDrop(a, &ta), S_OK);
        EXPECT_EQ(RegisterDragDrop(b, &tb), S_OK);
        data.Set(kText, {'h', 'i'});
    }
    // The button goes down on A and the drag starts there, as a source's mouse handler does it.
    void Press()
    {
        wt::MouseMove(a, {20, 20});
        wt::MouseDown(a, {20, 20});
    }
};

} // namespace

TEST(DragDrop, FromOneTargetToAnotherWithEffectHandedBack)
{
    wt::Environment env;
    Scene s(DROPEFFECT_MOVE);
    s.Press();
    env.PumpUntilIdle();
    CursorSource source;
    source.path = {[&] { wt::MouseMove(s.a, {30, 30}); }, [&] { wt::MouseMove(s.a, {40, 40}); },
                   [&] { wt::MouseMove(s.b, {20, 20}); }, [&] { wt::MouseMove(s.b, {30, 30}); },
                   [&] { wt::MouseUp(s.b, {30, 30}); }};
    source.Start();
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(s.log, (std::vector<std::string>{"A:enter", "A:over", "A:leave", "B:enter", "B:over", "B:drop"}));
    EXPECT_EQ(s.tb.dropped, "hi");
    EXPECT_EQ(source.feedback.front(), DROPEFFECT_COPY | DROPEFFECT_MOVE) << "A takes either";
    EXPECT_EQ(source.feedback.back(), DROPEFFECT_MOVE);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(DragDrop, EscapeCancelsAndRefusalDropsNothing)
{
    wt::Environment env;
    {
        Scene s(DROPEFFECT_MOVE);
        s.Press();
        env.PumpUntilIdle();
        wt::MouseMove(s.b, {20, 20});
        wt::KeyPress(VK_ESCAPE);
        win::DefaultDropSource source;
        DWORD effect = 99;
        EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_EQ(s.log, (std::vector<std::string>{"A:enter", "A:leave", "B:enter", "B:leave"}));
        wt::MouseUp(s.b, {20, 20});
        env.PumpUntilIdle();
    }
    {
        // B takes only links; the source offers copies: B refuses, shows the no-drop cursor and
        // gets no drop.
        Scene s(DROPEFFECT_LINK);
        s.Press();
        env.PumpUntilIdle();
        CursorSource source;
        source.path = {[&] { wt::MouseMove(s.b, {20, 20}); }, [&] { wt::MouseMove(s.b, {25, 25}); },
                       [&] { wt::MouseUp(s.b, {25, 25}); }};
        source.Start();
        DWORD effect = 99;
        EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        EXPECT_EQ(s.log, (std::vector<std::string>{"A:enter", "A:leave", "B:enter", "B:over", "B:leave"}));
        EXPECT_EQ(source.feedback.back(), DROPEFFECT_NONE);
        EXPECT_EQ(source.cursors.back(), win::DragCursorFor(DROPEFFECT_NONE));
        EXPECT_NE(win::DragCursorFor(DROPEFFECT_NONE), win::DragCursorFor(DROPEFFECT_COPY));
    }
}

TEST(DragDrop, Registration)
{
    wt::Environment env;
    Parent p;
    std::vector<std::string> log;
    RecordingTarget t("T", DROPEFFECT_COPY, &log);
    EXPECT_EQ(RegisterDragDrop(p.hwnd, &t), S_OK);
    EXPECT_EQ(RegisterDragDrop(p.hwnd, &t), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RevokeDragDrop(p.hwnd), S_OK);
    EXPECT_EQ(RevokeDragDrop(p.hwnd), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RegisterDragDrop(nullptr, &t), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(p.hwnd, nullptr), E_INVALIDARG);
    DWORD effect;
    EXPECT_EQ(DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST(DragDrop, FilesFromOutsideReachTheWindowThatAcceptsThem)
{
    wt::Environment env;
    Parent p;
    HWND child = p.Add(WC_STATIC, u"", SS_NOTIFY, 5, {10, 10, 110, 60});
    std::vector<std::u16string> got;
    POINT where{};
    p.hook = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != WM_DROPFILES) return kNotHandled;
        auto drop = reinterpret_cast<HDROP>(wp);
        UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            std::u16string name(DragQueryFile(drop, i, nullptr, 0), u'\0');
            DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
            got.push_back(name);
        }
        DragQueryPoint(drop, &where);
        DragFinish(drop);
        return 0;
    };
    POINT onChild{20, 20};
    ClientToScreen(child, &onChild);
    EXPECT_FALSE(win::DropFiles(onChild, {u"C:\\site\\a.htm"})) << "nobody accepts files yet";
    DragAcceptFiles(p.hwnd, TRUE);
    std::u16string longName = u"C:\\" + std::u16string(250, u'x') + u".htm"; // 258 characters
    ASSERT_TRUE(win::DropFiles(onChild, {u"C:\\site\\a.htm", longName}));
    env.PumpUntilIdle();
    EXPECT_EQ(got, (std::vector<std::u16string>{u"C:\\site\\a.htm", longName}));
    EXPECT_EQ(where.x, 30) << "in the accepting window's client coordinates";
    char16_t small[5];
    EXPECT_EQ(DragQueryFile(nullptr, 0, small, 5), 0u);
}
