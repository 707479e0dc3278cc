// The Qt side: every window is shown by a host widget that only blits the window's surface and
// hands device input to our input queue. Top-level windows are frameless Qt windows (the frame
// is ours), child windows are child widgets.
#include "Core.h"
#include "HostDragDrop.h"
#include "win/HostWidgets.h"
#include "win/Imm.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace win::core::host {

namespace {

int VkFromQt(int key, Qt::KeyboardModifiers mods)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (mods & Qt::KeypadModifier) ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

int VkFromButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
    }
}

class HostWidget;
HostWidget* WidgetOf(Window* w);

// Host widgets whose window went away while Qt was delivering an event to a host widget. Qt may
// still hold them (activation walks a list of widgets it made before calling us), so they are
// hidden at once and deleted by the next pump that runs outside every host event.
int g_eventDepth = 0;
std::vector<QPointer<QWidget>> g_retired;

class HostWidget : public QWidget {
public:
    HostWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_hwnd(hwnd)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(parent ? Qt::NoFocus : Qt::StrongFocus);
        if (!parent) setAttribute(Qt::WA_InputMethodEnabled);
        if (!parent) setAcceptDrops(true); // other programs' drags, for the drop targets
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnabled) return true;
        if (query == Qt::ImCursorRectangle) {
            // The composition window set for the focused window, in this widget's coordinates.
            HWND focus = GetFocus();
            Window* f = Find(focus);
            Window* self = Find(m_hwnd);
            RECT rc;
            if (f && self && ImeCursorRect(focus, rc)) {
                POINT fo = ClientOriginOnScreen(f), so = WindowOriginOnScreen(self);
                return QRect(rc.left + fo.x - so.x, rc.top + fo.y - so.y, rc.right - rc.left, rc.bottom - rc.top);
            }
        }
        return QWidget::inputMethodQuery(query);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        Window* w = Find(m_hwnd);
        if (!w || w->surface.isNull()) return;
        QPainter p(this);
        p.drawImage(e->rect().topLeft(), w->surface, e->rect());
    }

    bool event(QEvent* e) override
    {
        ++g_eventDepth;
        bool r = Dispatch(e);
        --g_eventDepth;
        return r;
    }

    bool Dispatch(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            POINT s = Screen(me->position().toPoint());
            if (e->type() == QEvent::MouseMove) {
                win::InjectMouseMove(s);
            } else if (int vk = VkFromButton(me->button())) {
                // With swapped buttons the physical left button acts as the right one.
                if (win::CurrentDisplayProfile().swapButtons && (vk == VK_LBUTTON || vk == VK_RBUTTON))
                    vk = vk == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
                win::InjectMouseButton(vk, e->type() != QEvent::MouseButtonRelease, s);
            }
            return true;
        }
        case QEvent::WindowActivate: {
            // The host's window manager activated this window. It does so for the user, but some
            // also do it for any window they show: a window shown without being activated, or one
            // that never takes activation, leaves the active window where it was.
            Window* w = Find(m_hwnd);
            bool fromShow = std::exchange(m_shownInactive, false);
            if (w && !w->parent && G().active != m_hwnd && !(w->style & WS_DISABLED)) {
                if (fromShow || (w->exStyle & WS_EX_NOACTIVATE)) {
                    if (HostWidget* active = WidgetOf(Find(G().active))) active->activateWindow();
                } else {
                    ActivateWindow(w, WA_ACTIVE);
                }
            }
            return QWidget::event(e);
        }
        case QEvent::WindowDeactivate: {
            // Another program took the foreground (no window of ours is active any more): the
            // mouse capture is cancelled, which closes drop-down lists and ends tracking, as the
            // platform does when the user switches programs.
            if (!QApplication::activeWindow())
                if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
            return QWidget::event(e);
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            if (HandleDragEvent(m_hwnd, this, e)) return true;
            return QWidget::event(e);
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            POINT s = Screen(we->position().toPoint());
            QPoint d = we->angleDelta();
            if (d.y()) win::InjectMouseWheel(d.y(), s, false);
            if (d.x()) win::InjectMouseWheel(d.x(), s, true);
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            int vk = VkFromQt(ke->key(), ke->modifiers());
            if (!vk) return QWidget::event(e);
            std::u16string text;
            if (e->type() == QEvent::KeyPress && !ke->text().isEmpty() && ke->text().at(0).unicode() >= 0x20)
                text.assign(reinterpret_cast<const char16_t*>(ke->text().utf16()), static_cast<size_t>(ke->text().size()));
            win::InjectKey(vk, e->type() == QEvent::KeyPress, text);
            return true;
        }
        case QEvent::InputMethod: {
            auto* ie = static_cast<QInputMethodEvent*>(e);
            auto u16 = [](const QString& s) {
                return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
            };
            if (!ie->commitString().isEmpty()) {
                win::InjectCommit(u16(ie->commitString()));
            } else {
                int cursor = static_cast<int>(ie->preeditString().size());
                for (const auto& a : ie->attributes())
                    if (a.type == QInputMethodEvent::Cursor) cursor = a.start;
                win::InjectComposition(u16(ie->preeditString()), cursor);
            }
            return true;
        }
        default: return QWidget::event(e);
        }
    }

private:
    POINT Screen(QPoint local) const
    {
        Window* w = Find(m_hwnd);
        if (!w) return POINT{local.x(), local.y()};
        POINT o = WindowOriginOnScreen(w);
        return POINT{o.x + local.x(), o.y + local.y()};
    }

public:
    HWND m_hwnd;
    bool m_shownInactive = false; // shown while another window was the active one
};

HostWidget* WidgetOf(Window* w) { return w ? static_cast<HostWidget*>(w->host) : nullptr; }

void DetachForeign(Window* w)
{
    if (auto* f = static_cast<QWidget*>(w->foreign)) {
        f->hide();
        f->setParent(nullptr);
    }
}

void ForgetHosts(Window* w)
{
    DetachForeign(w); // embedded widgets belong to whoever embedded them
    if (HostWidget* widget = WidgetOf(w)) widget->m_hwnd = nullptr; // a handle may come back for another window
    w->host = nullptr;
    for (Window* c : w->children) ForgetHosts(c);
}

void PlaceForeign(Window* w)
{
    auto* f = static_cast<QWidget*>(w->foreign);
    if (!f) return;
    QRect client(w->client.left, w->client.top, w->client.right - w->client.left, w->client.bottom - w->client.top);
    if (f->geometry() != client) f->setGeometry(client);
    if (!f->isVisibleTo(f->parentWidget())) f->show();
}

} // namespace

bool IsHostThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) && IsHostThread(); }

void Beep()
{
    if (Available() && QGuiApplication::platformName() != QLatin1String("offscreen")) QApplication::beep();
}

void Create(Window* w)
{
    if (w->host || w->messageOnly || !Available()) return;
    QWidget* parent = nullptr;
    if (w->parent) {
        parent = WidgetOf(w->parent);
        if (!parent) return;
    }
    Qt::WindowFlags flags;
    if (!parent) {
        flags = Qt::Window | Qt::FramelessWindowHint;
        // Owned windows stay with their owner and out of the task bar, as tool windows do.
        if ((w->exStyle & WS_EX_TOOLWINDOW) || w->owner) flags |= Qt::Tool;
        if (w->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        if (w->exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
        // Layered and transparent: shown over everything without ever taking the pointer or the
        // activation (drag images); a tooltip-type window is one the desktop never activates.
        if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
            flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    }
    auto* widget = new HostWidget(w->handle, parent, flags);
    w->host = widget;
    if (!parent && w->owner)
        if (HostWidget* owner = WidgetOf(w->owner)) {
            widget->winId();
            owner->winId();
            if (widget->windowHandle() && owner->windowHandle())
                widget->windowHandle()->setTransientParent(owner->windowHandle());
        }
    Sync(w);
    for (Window* c : w->children) Create(c);
}

void Destroy(Window* w)
{
    HostWidget* widget = WidgetOf(w);
    if (!widget) return;
    ForgetHosts(w); // child widgets go with their parent widget
    widget->hide();
    if (g_eventDepth > 0) {
        widget->setParent(nullptr);
        g_retired.emplace_back(widget);
        return;
    }
    delete widget;
}

void Sync(Window* w)
{
    HostWidget* widget = WidgetOf(w);
    if (!widget) return;
    QRect g;
    if (w->parent) {
        g = QRect(w->rect.left + w->parent->client.left, w->rect.top + w->parent->client.top, w->rect.right - w->rect.left,
                  w->rect.bottom - w->rect.top);
    } else {
        g = ToQ(w->rect);
    }
    if (widget->geometry() != g) widget->setGeometry(g);
    if (!w->parent) {
        QString title = QString::fromUtf16(w->text.data(), static_cast<qsizetype>(w->text.size()));
        if (widget->windowTitle() != title) widget->setWindowTitle(title);
    }
    bool visible = (w->style & WS_VISIBLE) != 0;
    if (widget->isVisibleTo(widget->parentWidget()) != visible || (!w->parent && widget->isVisible() != visible)) {
        if (!w->parent && visible) {
            // Whether showing activates is the window system's call (Activated follows if it does).
            widget->setAttribute(Qt::WA_ShowWithoutActivating);
            widget->m_shownInactive = G().active != w->handle;
        }
        widget->setVisible(visible);
    }
    PlaceForeign(w);
    if (w->parent) {
        // Restack the siblings bottom to top.
        for (auto it = w->parent->children.rbegin(); it != w->parent->children.rend(); ++it)
            if (HostWidget* s = WidgetOf(*it)) s->raise();
    }
}

void FocusChanged(Window* w)
{
    if (auto* f = static_cast<QWidget*>(w ? w->foreign : nullptr)) f->setFocus(Qt::OtherFocusReason);
}

void Activated(Window* top)
{
    HostWidget* widget = WidgetOf(top);
    if (!widget) return;
    widget->m_shownInactive = false;
    if (widget->isActiveWindow()) return;
    widget->raise();
    widget->activateWindow();
}

void ApplyCursor(HCURSOR cursor)
{
    HostWidget* widget = WidgetOf(Find(G().lastMouseWnd));
    if (!widget) return;
    uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (!cursor) shape = Qt::BlankCursor;
    else if (v > 0x7C000000u && v < 0x7C010000u) {
        switch (v - 0x7C000000u) {
        case 32513: shape = Qt::IBeamCursor; break;
        case 32514: shape = Qt::WaitCursor; break;
        case 32515: shape = Qt::CrossCursor; break;
        case 32516: shape = Qt::UpArrowCursor; break;
        case 32642: shape = Qt::SizeFDiagCursor; break;
        case 32643: shape = Qt::SizeBDiagCursor; break;
        case 32644: shape = Qt::SizeHorCursor; break;
        case 32645: shape = Qt::SizeVerCursor; break;
        case 32646: shape = Qt::SizeAllCursor; break;
        case 32648: shape = Qt::ForbiddenCursor; break;
        case 32649: shape = Qt::PointingHandCursor; break;
        case 32650: shape = Qt::BusyCursor; break;
        case 32651: shape = Qt::WhatsThisCursor; break;
        default: break;
        }
    }
    if (widget->cursor().shape() != shape) widget->setCursor(shape);
}

void ImeReset()
{
    if (Available()) QGuiApplication::inputMethod()->reset();
}

void Update(Window* w, const QRect& windowRect)
{
    if (HostWidget* widget = WidgetOf(w)) widget->update(windowRect);
}

void Pump()
{
    if (!Available()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (g_eventDepth == 0 && !g_retired.empty()) {
        auto retired = std::move(g_retired);
        g_retired.clear();
        for (auto& widget : retired) delete widget.data();
    }
}

} // namespace win::core::host

using namespace win::core;

bool win::EmbedHostWidget(HWND hwnd, void* widget)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !w->host || !host::IsHostThread()) return false;
    if (w->foreign == widget) return true;
    host::DetachForeign(w);
    w->foreign = widget;
    if (auto* f = static_cast<QWidget*>(widget)) {
        f->setParent(static_cast<QWidget*>(w->host));
        host::PlaceForeign(w);
    }
    return true;
}

void* win::EmbeddedHostWidget(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w ? w->foreign : nullptr;
}

void* win::HostWidgetOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w ? w->host : nullptr;
}
