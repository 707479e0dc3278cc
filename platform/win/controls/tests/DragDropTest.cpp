#include "TestParent.h"

#include "win/CommCtrl.h"
#include "win/DragDrop.h"
#include "win/Environment.h"
#include "win/HostDragDrop.h"
#include "win/HostWidgets.h"
#include "winfw/Clipboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstring>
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

namespace {

// A drop source that shows a drag image at the pointer, as the program's own drop source does:
// the image enters on the whole screen with its hot spot at the pointer and moves with it.
struct ImageSource : CursorSource {
    std::vector<POINT> imageAt; // the image window's top left after each feedback
    HRESULT GiveFeedback(DROPEFFECT e) override
    {
        POINT p;
        GetCursorPos(&p);
        ImageList_DragMove(p.x, p.y);
        if (HWND w = win::DragImageWindow()) {
            RECT r;
            GetWindowRect(w, &r);
            imageAt.push_back(POINT{r.left, r.top});
        }
        return CursorSource::GiveFeedback(e);
    }
};

HIMAGELIST OneImage()
{
    HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Add(il, b, nullptr);
    DeleteObject(b);
    return il;
}

// Sends a drag event of another program to the host widget of top-level window 'top' at a
// screen point.
void HostDrag(HWND top, QEvent::Type type, POINT screen, const QMimeData* mime, Qt::DropActions actions, Qt::DropAction* taken = nullptr)
{
    auto* widget = static_cast<QWidget*>(win::HostWidgetOf(top));
    ASSERT_TRUE(widget);
    RECT wr;
    GetWindowRect(top, &wr);
    QPoint local(screen.x - wr.left, screen.y - wr.top);
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent ev;
        QCoreApplication::sendEvent(widget, &ev);
        return;
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent ev(local, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &ev);
        if (taken) *taken = ev.isAccepted() ? ev.dropAction() : Qt::IgnoreAction;
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent ev(local, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &ev);
        if (taken) *taken = ev.isAccepted() ? ev.dropAction() : Qt::IgnoreAction;
    } else {
        QDropEvent ev(QPointF(local), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &ev);
        if (taken) *taken = ev.isAccepted() ? ev.dropAction() : Qt::IgnoreAction;
    }
}

POINT ScreenOf(HWND h, POINT client)
{
    ClientToScreen(h, &client);
    return client;
}

} // namespace

TEST(DragDrop, DragImageFollowsThePointerAndTargetsAreFoundThroughIt)
{
    wt::Environment env;
    Scene s(DROPEFFECT_COPY);
    s.Press();
    env.PumpUntilIdle();
    HIMAGELIST il = OneImage();
    ASSERT_TRUE(ImageList_BeginDrag(il, 0, 6, 6));
    POINT start = ScreenOf(s.a, {20, 20});
    ImageList_DragEnter(nullptr, start.x, start.y);
    ImageSource source;
    source.path = {[&] { wt::MouseMove(s.b, {30, 30}); }, [&] { wt::MouseMove(s.b, {40, 40}); },
                   [&] { wt::MouseUp(s.b, {40, 40}); }};
    source.Start();
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "the image under the pointer hides no target";
    EXPECT_EQ(s.tb.dropped, "hi");
    ASSERT_FALSE(source.imageAt.empty());
    POINT last = ScreenOf(s.b, {40, 40});
    EXPECT_EQ(source.imageAt.back().x, last.x - 6);
    EXPECT_EQ(source.imageAt.back().y, last.y - 6);
    ImageList_EndDrag();
    EXPECT_EQ(win::DragImageWindow(), nullptr);
    ImageList_Destroy(il);
}

TEST(DragDrop, OtherProgramsDragsReachTargetsAndWindowsThatAcceptFiles)
{
    wt::Environment env;
    if (!wt::HasHost(ctltest::Parent().hwnd)) GTEST_SKIP() << "no host widgets";
    Parent p;
    std::vector<std::string> log;
    RecordingTarget target("T", DROPEFFECT_COPY | DROPEFFECT_MOVE, &log);
    HWND t = p.Add(WC_STATIC, u"", SS_NOTIFY, 1, {10, 10, 110, 110});
    HWND f = p.Add(WC_STATIC, u"", SS_NOTIFY, 2, {200, 10, 300, 110});
    ASSERT_EQ(RegisterDragDrop(t, &target), S_OK);
    DragAcceptFiles(p.hwnd, TRUE); // and so over f, a child that does not
    std::vector<std::u16string> dropped;
    p.hook = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != WM_DROPFILES) return kNotHandled;
        auto drop = reinterpret_cast<HDROP>(wp);
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
            char16_t name[MAX_PATH];
            DragQueryFile(drop, i, name, MAX_PATH);
            dropped.push_back(name);
        }
        DragFinish(drop);
        return 0;
    };
    // Files only go to the window that accepts files; the registered target sees them as CF_HDROP.
    struct HdropTarget : RecordingTarget {
        using RecordingTarget::RecordingTarget;
        std::vector<std::u16string> files;
        HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
        {
            std::vector<uint8_t> bytes;
            if (data->GetData(CF_HDROP, bytes) == S_OK) files = win::FilesOfDropData(bytes);
            if (data->QueryGetData(kText) == S_OK) return RecordingTarget::DragEnter(data, keys, pt, effect);
            log->push_back(name + ":enter");
            *effect &= files.empty() ? DROPEFFECT_NONE : answer; // files too
            return S_OK;
        }
    } hdrop("H", DROPEFFECT_COPY, &log);
    RevokeDragDrop(t);
    RegisterDragDrop(t, &hdrop);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/srv/site/a.htm"), QUrl::fromLocalFile("/srv/site/b c.css")});
    mime.setText("/srv/site/a.htm\n/srv/site/b c.css"); // the paths as text, as file managers add them
    Qt::DropAction taken = Qt::IgnoreAction;
    HostDrag(p.hwnd, QEvent::DragEnter, ScreenOf(t, {20, 20}), &mime, Qt::CopyAction | Qt::MoveAction, &taken);
    EXPECT_EQ(taken, Qt::CopyAction);
    EXPECT_EQ(hdrop.files, (std::vector<std::u16string>{u"C:\\srv\\site\\a.htm", u"C:\\srv\\site\\b c.css"}));
    HostDrag(p.hwnd, QEvent::DragMove, ScreenOf(f, {20, 20}), &mime, Qt::CopyAction | Qt::MoveAction, &taken);
    EXPECT_EQ(taken, Qt::CopyAction) << "a window that accepts files takes copies";
    HostDrag(p.hwnd, QEvent::Drop, ScreenOf(f, {25, 25}), &mime, Qt::CopyAction | Qt::MoveAction, &taken);
    EXPECT_EQ(taken, Qt::CopyAction);
    env.PumpUntilIdle();
    EXPECT_EQ(dropped, (std::vector<std::u16string>{u"C:\\srv\\site\\a.htm", u"C:\\srv\\site\\b c.css"}));
    EXPECT_EQ(log, (std::vector<std::string>{"H:enter", "H:leave"}));

    // Text dropped on the target; a refusing spot (the parent's own client area) refuses.
    log.clear();
    QMimeData text;
    text.setText("hi");
    HostDrag(p.hwnd, QEvent::DragEnter, ScreenOf(p.hwnd, {150, 150}), &text, Qt::CopyAction, &taken);
    EXPECT_EQ(taken, Qt::IgnoreAction);
    HostDrag(p.hwnd, QEvent::DragMove, ScreenOf(t, {30, 30}), &text, Qt::CopyAction, &taken);
    EXPECT_EQ(taken, Qt::CopyAction);
    HostDrag(p.hwnd, QEvent::Drop, ScreenOf(t, {30, 30}), &text, Qt::CopyAction, &taken);
    EXPECT_EQ(hdrop.dropped, std::string("h\0i\0\0\0", 6)) << "CF_UNICODETEXT: UTF-16, terminated";
    EXPECT_EQ(log, (std::vector<std::string>{"H:enter", "H:drop"})) << "the drop follows the move without another DragOver";
    // Leaving tells the target.
    log.clear();
    HostDrag(p.hwnd, QEvent::DragEnter, ScreenOf(t, {30, 30}), &text, Qt::CopyAction);
    HostDrag(p.hwnd, QEvent::DragLeave, POINT{}, nullptr, Qt::CopyAction);
    EXPECT_EQ(log, (std::vector<std::string>{"H:enter", "H:leave"}));
}

TEST(DragDrop, DragsLeavingTheProgramGoOnAsTheDesktopsAndComeBack)
{
    wt::Environment env;
    Scene s(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    std::u16string text = u"héllo";
    s.data.Set(CF_UNICODETEXT, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text.c_str()),
                                                    reinterpret_cast<const uint8_t*>(text.c_str() + text.size() + 1)));
    s.data.Set(CF_HDROP, win::DropFilesData({u"C:\\srv\\a.htm"}));
    UINT custom = RegisterClipboardFormat(u"QzHt");
    s.data.Set(static_cast<CLIPFORMAT>(custom), {'<', 'b', '>'});
    std::string mimeText, mimeCustom;
    std::vector<std::string> urls;
    DWORD offered = 0;
    IDataObject* cameBack = nullptr;
    struct Identity : RecordingTarget {
        using RecordingTarget::RecordingTarget;
        IDataObject** seen;
        HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
        {
            *seen = data;
            return RecordingTarget::Drop(data, keys, pt, effect);
        }
    } back("B2", DROPEFFECT_MOVE, &s.log);
    back.seen = &cameBack;
    RevokeDragDrop(s.b);
    RegisterDragDrop(s.b, &back);
    win::SetHostDragRunner([&](const win::HostDragData&, const void* m, DWORD allowed) -> DWORD {
        auto* mime = static_cast<const QMimeData*>(m);
        mimeText = mime->text().toStdString();
        for (const QUrl& u : mime->urls()) urls.push_back(u.toLocalFile().toStdString());
        mimeCustom = mime->data("application/x-wz-format;name=QzHt").toStdString();
        offered = allowed;
        // The pointer comes back over B and the user drops there: our own target gets our data.
        win::HostDropSink* sink = win::CurrentHostDropSink();
        POINT over = ScreenOf(s.b, {10, 10});
        win::HostDragData d;
        d.hasText = true;
        d.text = u"copy";
        sink->DragEnter(d, over, MK_LBUTTON, allowed);
        return sink->Drop(d, over, 0, allowed);
    });
    s.Press();
    env.PumpUntilIdle();
    CursorSource source;
    source.path = {[&] { wt::MouseMove(s.a, {30, 30}); }, [&] {
                       POINT outside = ScreenOf(s.parent.hwnd, {0, 0});
                       RECT wr;
                       GetWindowRect(s.parent.hwnd, &wr);
                       win::InjectMouseMove(POINT{wr.right + 50, wr.bottom + 50});
                       (void)outside;
                   }};
    source.Start();
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    win::SetHostDragRunner({});
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    EXPECT_EQ(offered, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(mimeText, "héllo");
    EXPECT_EQ(urls, std::vector<std::string>{"/srv/a.htm"});
    EXPECT_EQ(mimeCustom, "<b>");
    EXPECT_EQ(cameBack, &s.data) << "back inside, targets get the drag's own data";
    EXPECT_EQ(s.log, (std::vector<std::string>{"A:enter", "A:over", "A:leave", "B2:enter", "B2:drop"}));
    env.PumpUntilIdle();
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0) << "the desktop's drop released the button";
}

TEST(DragDrop, DroppedFileBlocksAreReadOnlyWhenWellFormed)
{
    std::vector<uint8_t> good = win::DropFilesData({u"C:\\a.htm", u"", u"D:\\b"}, POINT{3, 4});
    EXPECT_EQ(win::FilesOfDropData(good), (std::vector<std::u16string>{u"C:\\a.htm", u"D:\\b"})) << "an empty name is left out";
    auto* head = reinterpret_cast<DROPFILES*>(good.data());
    EXPECT_EQ(head->pt.x, 3);
    EXPECT_TRUE(head->fWide);
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(reinterpret_cast<HDROP>(good.data()), &at));
    EXPECT_EQ(at.y, 4);

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 4);         // the closing empty name is missing
    std::vector<uint8_t> pastEnd = good;
    reinterpret_cast<DROPFILES*>(pastEnd.data())->pFiles = 5000;   // names beyond the data
    std::vector<uint8_t> intoHeader = good;
    reinterpret_cast<DROPFILES*>(intoHeader.data())->pFiles = 4;   // names inside the header
    std::vector<uint8_t> tiny(good.begin(), good.begin() + 6);
    for (const Case& c : {Case{"cut", cut}, Case{"past the end", pastEnd}, Case{"into the header", intoHeader}, Case{"tiny", tiny}})
        EXPECT_TRUE(win::FilesOfDropData(c.data).empty()) << c.what;

    // 8-bit names, as older programs write them.
    DROPFILES narrow{sizeof(DROPFILES), POINT{0, 0}, FALSE, FALSE};
    std::vector<uint8_t> ansi(sizeof narrow);
    std::memcpy(ansi.data(), &narrow, sizeof narrow);
    for (char ch : std::string("C:\\x.txt")) ansi.push_back(static_cast<uint8_t>(ch));
    ansi.push_back(0);
    ansi.push_back(0);
    EXPECT_EQ(win::FilesOfDropData(ansi), std::vector<std::u16string>{u"C:\\x.txt"});
    // The same layout read through an HDROP, as a program reads locked CF_HDROP data.
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(ansi.data()), 0xFFFFFFFFu, nullptr, 0), 1u);
}

TEST(DragDrop, EightBitTextLeavesInTheSystemCodePage)
{
    wt::Environment env;
    Scene s(DROPEFFECT_COPY);
    s.data = win::MemoryDataObject();
    s.data.Set(CF_TEXT, {'c', 'a', 'f', 0xE9, 0});
    std::string seen;
    win::SetHostDragRunner([&](const win::HostDragData&, const void* m, DWORD) -> DWORD {
        seen = static_cast<const QMimeData*>(m)->text().toStdString();
        return DROPEFFECT_NONE; // refused out there
    });
    s.Press();
    env.PumpUntilIdle();
    CursorSource source;
    source.path = {[&] {
        RECT wr;
        GetWindowRect(s.parent.hwnd, &wr);
        win::InjectMouseMove(POINT{wr.right + 20, wr.top});
    }};
    source.Start();
    DWORD effect = 9;
    EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL) << "nothing taken";
    win::SetHostDragRunner({});
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(seen, "café");
    env.PumpUntilIdle();
}

TEST(DragDrop, TheDragImageGoesWithADragLeavingTheProgram)
{
    wt::Environment env;
    Scene s(DROPEFFECT_COPY);
    HIMAGELIST il = OneImage();
    ImageList_SetBkColor(il, RGB(0, 0, 255));
    // As the program's drop source does: the image ends with the drag.
    struct EndingSource : CursorSource {
        int ended = 0;
        HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
        {
            HRESULT r = CursorSource::QueryContinueDrag(escape, keys);
            if (r != S_OK) {
                ImageList_EndDrag();
                ++ended;
            }
            return r;
        }
    } source;
    int width = 0, hotX = -1;
    bool shownMeanwhile = true;
    COLORREF centre = 0;
    win::SetHostDragRunner([&](const win::HostDragData& d, const void*, DWORD) -> DWORD {
        width = d.imageWidth;
        hotX = d.hotSpot.x;
        if (!d.image.empty()) {
            uint32_t p = d.image[static_cast<size_t>(4 * d.imageWidth + 4)];
            centre = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        shownMeanwhile = win::DragImageWindow() != nullptr;
        return DROPEFFECT_COPY;
    });
    s.Press();
    env.PumpUntilIdle();
    ImageList_BeginDrag(il, 0, 3, 3);
    POINT start = ScreenOf(s.a, {20, 20});
    ImageList_DragEnter(nullptr, start.x, start.y);
    source.path = {[&] {
        RECT wr;
        GetWindowRect(s.parent.hwnd, &wr);
        win::InjectMouseMove(POINT{wr.right + 30, wr.bottom + 30});
    }};
    source.Start();
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&s.data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    win::SetHostDragRunner({});
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(hotX, 3);
    EXPECT_EQ(centre, RGB(255, 255, 255)) << "the image itself";
    EXPECT_FALSE(shownMeanwhile) << "ours hides while the desktop shows it";
    EXPECT_EQ(source.ended, 1) << "the source heard that the drag ended";
    EXPECT_EQ(win::DragImageWindow(), nullptr);
    ImageList_Destroy(il);
}
