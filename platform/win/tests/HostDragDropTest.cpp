#include "TestWindows.h"

#include "win/HostDragDrop.h"
#include "win/HostWidgets.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace wt = win::testing;

namespace {

struct Sink : win::HostDropSink {
    std::vector<std::string> calls;
    win::HostDragData data;
    POINT at{};
    DWORD keys = 0, allowed = 0;
    DWORD answer = 1;
    DWORD DragEnter(const win::HostDragData& d, POINT pt, DWORD k, DWORD a) override
    {
        calls.push_back("enter");
        data = d;
        at = pt;
        keys = k;
        allowed = a;
        return answer;
    }
    DWORD DragOver(POINT pt, DWORD, DWORD) override
    {
        calls.push_back("over");
        at = pt;
        return answer;
    }
    void DragLeave() override { calls.push_back("leave"); }
    DWORD Drop(const win::HostDragData& d, POINT pt, DWORD, DWORD) override
    {
        calls.push_back("drop");
        data = d;
        at = pt;
        return answer;
    }
};

} // namespace

TEST(HostDragDrop, DesktopDragsReachTheSinkInOurTerms)
{
    wt::Environment env;
    HWND top = wintest::Make(WS_POPUP | WS_VISIBLE, RECT{200, 100, 500, 400});
    auto* widget = static_cast<QWidget*>(win::HostWidgetOf(top));
    if (!widget) GTEST_SKIP() << "no host widgets";
    Sink sink;
    win::SetHostDropSink(&sink);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a b.htm"), QUrl("https://example.org/x")});
    mime.setHtml("<b>x</b>");
    mime.setData("application/x-wz-format;name=QzHt", "raw");
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(sink.at.x, 210);
    EXPECT_EQ(sink.at.y, 120);
    EXPECT_EQ(sink.keys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(sink.allowed, 5u);
    EXPECT_EQ(sink.data.files, std::vector<std::string>{"/tmp/a b.htm"}) << "only local files";
    EXPECT_FALSE(sink.data.hasText) << "the paths as text stay out of a drag of files";
    EXPECT_TRUE(sink.data.hasHtml);
    ASSERT_EQ(sink.data.custom.size(), 1u);
    EXPECT_EQ(sink.data.custom[0].first, u"QzHt");

    sink.answer = 0;
    QDragMoveEvent move(QPoint(30, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    EXPECT_FALSE(move.isAccepted()) << "refused here";
    sink.answer = 4;
    QDropEvent drop(QPointF(30, 40), Qt::CopyAction | Qt::LinkAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::LinkAction);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"enter", "over", "drop"}));
    win::SetHostDropSink(nullptr);
    DestroyWindow(top);
}

TEST(HostDragDrop, DragsOutNeedADesktopOrARunner)
{
    wt::Environment env;
    HWND top = wintest::Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    win::HostDragData d;
    d.hasText = true;
    d.text = u"x";
    DWORD effect = 9;
    EXPECT_FALSE(win::CanRunHostDrag());
    EXPECT_FALSE(win::RunHostDrag(top, d, 3, &effect)) << "the offscreen platform has no other program";
    EXPECT_EQ(effect, 0u);
    win::SetHostDragRunner([](const win::HostDragData&, const void* m, DWORD allowed) -> DWORD {
        return static_cast<const QMimeData*>(m)->text() == "x" ? (allowed | 4) : 0;
    });
    EXPECT_TRUE(win::CanRunHostDrag());
    EXPECT_TRUE(win::RunHostDrag(top, d, 3, &effect));
    EXPECT_EQ(effect, 3u) << "never more than was allowed";
    win::SetHostDragRunner({});
    DestroyWindow(top);
}
