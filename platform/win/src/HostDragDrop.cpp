// Drags crossing the program's edge, on Qt's drag and drop: MIME data to and from the
// desktop's terms, drag events of the host widgets to the drop sink, and QDrag for drags of
// ours that leave our windows.
#include "HostDragDrop.h"

#include "Core.h"
#include "win/HostDragDrop.h"
#include "win/WinUser.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <memory>

namespace win {

namespace {

// Private formats travel under this type, as on the clipboard.
const char kPrivateMime[] = "application/x-wz-format;name=";

HostDropSink* g_sink = nullptr;
HostDragRunner& Runner()
{
    static HostDragRunner runner;
    return runner;
}

HostDragData FromMime(const QMimeData* m)
{
    HostDragData d;
    if (!m) return d;
    if (m->hasUrls())
        for (const QUrl& u : m->urls())
            if (u.isLocalFile()) d.files.push_back(u.toLocalFile().toStdString());
    // File managers add the paths as plain text too; a drag of files carries the files alone,
    // so targets that take text do not paste the names instead.
    if (m->hasText() && d.files.empty()) {
        d.hasText = true;
        d.text = m->text().toStdU16String();
    }
    if (m->hasHtml()) {
        d.hasHtml = true;
        d.html = m->html().toStdString();
    }
    for (const QString& f : m->formats()) {
        if (!f.startsWith(QLatin1String(kPrivateMime))) continue;
        std::u16string name = f.mid(static_cast<qsizetype>(std::strlen(kPrivateMime))).toStdU16String();
        if (name.empty()) continue;
        QByteArray bytes = m->data(f);
        d.custom.emplace_back(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    return d;
}

QMimeData* ToMime(const HostDragData& d)
{
    auto* m = new QMimeData;
    if (!d.files.empty()) {
        QList<QUrl> urls;
        for (const std::string& f : d.files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
        m->setUrls(urls);
    }
    if (d.hasText) m->setText(QString::fromStdU16String(d.text));
    if (d.hasHtml) m->setHtml(QString::fromStdString(d.html));
    for (const auto& [name, bytes] : d.custom)
        m->setData(QLatin1String(kPrivateMime) + QString::fromStdU16String(name),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return m;
}

DWORD FromActions(Qt::DropActions a)
{
    return ((a & Qt::CopyAction) ? 1u : 0u) | ((a & Qt::MoveAction) ? 2u : 0u) | ((a & Qt::LinkAction) ? 4u : 0u);
}

Qt::DropActions ToActions(DWORD e)
{
    Qt::DropActions a;
    if (e & 1) a |= Qt::CopyAction;
    if (e & 2) a |= Qt::MoveAction;
    if (e & 4) a |= Qt::LinkAction;
    return a;
}

Qt::DropAction ToAction(DWORD e)
{
    if (e & 2) return Qt::MoveAction;
    if (e & 1) return Qt::CopyAction;
    if (e & 4) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Tells the desktop what our target took over the move or the drop: refused when nothing.
void Answer(QDropEvent* de, DWORD eff)
{
    if (eff) {
        de->setDropAction(ToAction(eff));
        de->accept();
    } else {
        de->ignore();
    }
}

DWORD KeysOf(Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    DWORD k = 0;
    if (b & Qt::LeftButton) k |= MK_LBUTTON;
    if (b & Qt::RightButton) k |= MK_RBUTTON;
    if (b & Qt::MiddleButton) k |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) k |= MK_SHIFT;
    if (m & Qt::ControlModifier) k |= MK_CONTROL;
    if (m & Qt::AltModifier) k |= 0x20; // MK_ALT
    return k;
}

} // namespace

void SetHostDropSink(HostDropSink* sink) { g_sink = sink; }
HostDropSink* CurrentHostDropSink() { return g_sink; }
void SetHostDragRunner(HostDragRunner runner) { Runner() = std::move(runner); }

bool CanRunHostDrag()
{
    if (Runner()) return true;
    return core::host::Available() && QGuiApplication::platformName() != QLatin1String("offscreen");
}

bool RunHostDrag(HWND source, const HostDragData& data, DWORD allowed, DWORD* effect)
{
    if (effect) *effect = 0;
    std::unique_ptr<QMimeData> mime(ToMime(data));
    if (Runner()) {
        DWORD e = Runner()(data, mime.get(), allowed);
        if (effect) *effect = e & allowed;
        return true;
    }
    if (!CanRunHostDrag()) return false;
    core::Window* w = core::Find(source ? GetAncestor(source, GA_ROOT) : nullptr);
    auto* widget = w ? static_cast<QWidget*>(w->host) : nullptr;
    if (!widget) return false;
    auto* drag = new QDrag(widget);
    drag->setMimeData(mime.release());
    if (!data.image.empty() && data.imageWidth > 0 && data.imageHeight > 0 &&
        data.image.size() >= static_cast<size_t>(data.imageWidth) * static_cast<size_t>(data.imageHeight)) {
        QImage picture(reinterpret_cast<const uchar*>(data.image.data()), data.imageWidth, data.imageHeight,
                       data.imageWidth * 4, QImage::Format_ARGB32_Premultiplied);
        drag->setPixmap(QPixmap::fromImage(picture.copy()));
        drag->setHotSpot(QPoint(data.hotSpot.x, data.hotSpot.y));
    }
    Qt::DropAction done = drag->exec(ToActions(allowed), ToAction(allowed));
    if (effect) *effect = FromActions(done) & allowed;
    return true;
}

} // namespace win

namespace win::core::host {

bool HandleDragEvent(HWND top, QWidget* widget, QEvent* e)
{
    (void)widget;
    HostDropSink* sink = g_sink;
    auto screenOf = [top](QPointF local) {
        Window* w = Find(top);
        POINT o = w ? WindowOriginOnScreen(w) : POINT{0, 0};
        QPoint p = local.toPoint();
        return POINT{o.x + p.x(), o.y + p.y()};
    };
    switch (e->type()) {
    case QEvent::DragEnter: {
        auto* de = static_cast<QDragEnterEvent*>(e);
        if (!sink) {
            de->ignore();
            return true;
        }
        DWORD eff = sink->DragEnter(FromMime(de->mimeData()), screenOf(de->position()), KeysOf(de->buttons(), de->modifiers()),
                                    FromActions(de->possibleActions()));
        // Entered even when refused here: the pointer may yet reach a window that takes it.
        de->setDropAction(eff ? ToAction(eff) : Qt::IgnoreAction);
        de->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(e);
        if (!sink) return true;
        DWORD eff = sink->DragOver(screenOf(de->position()), KeysOf(de->buttons(), de->modifiers()), FromActions(de->possibleActions()));
        Answer(de, eff);
        return true;
    }
    case QEvent::DragLeave:
        if (sink) sink->DragLeave();
        return true;
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(e);
        if (!sink) return true;
        DWORD eff = sink->Drop(FromMime(de->mimeData()), screenOf(de->position()), KeysOf(de->buttons(), de->modifiers()),
                               FromActions(de->possibleActions()));
        Answer(de, eff);
        return true;
    }
    default:
        return false;
    }
}

} // namespace win::core::host
