// The headless harness over the window system's internals.
#include "win/testing/Harness.h"

#include "Core.h"
#include "Gdi.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win::testing {

namespace core = win::core;

Environment::Environment(const Options& options)
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "webzell-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives for the process: Qt dislikes a second application
    }
    core::CurrentQueue(); // the test thread is a window thread from the start
    win::UseVirtualClock(options.virtualClock);
    win::SetFixedFontMetrics(options.fixedFonts);
    win::SetDisplayProfile(options.display);
    win::SetPostedMessageLimit(10000);
}

Environment::~Environment()
{
    auto& g = core::G();
    std::vector<HWND> left;
    {
        std::lock_guard lock(g.mutex);
        for (auto& [k, w] : g.windows)
            if (w != g.desktop && (!w->parent)) left.push_back(w->handle);
    }
    m_leftBehind = left.size();
    for (HWND h : left)
        if (IsWindow(h)) DestroyWindow(h);
    g.focus = g.active = g.capture = nullptr;
    g.appActive = false;
    g.lockedUpdate = nullptr;
    g.trackWnd = nullptr;
    g.trackFlags = 0;
    g.lastClickWnd = nullptr;
    g.lastClickTime = 0;
    std::fill(std::begin(g.asyncKeys), std::end(g.asyncKeys), 0);
    auto q = core::CurrentQueue();
    {
        std::lock_guard lock(q->m);
        q->posted.clear();
        q->raw.clear();
        q->input.clear();
        q->timers.clear();
        q->quit = false;
    }
    std::fill(std::begin(q->keyState), std::end(q->keyState), 0);
    win::SetPostedMessageLimit(10000);
    win::SetDisplayProfile(win::DefaultDisplayProfile());
    win::UseVirtualClock(false);
}

int Environment::PumpUntilIdle(int limit)
{
    MSG m;
    int n = 0;
    while (n < limit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam)); // leave it for the loop under test
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

void Environment::RunFor(DWORD ms, DWORD step)
{
    for (DWORD t = 0; t < ms; t += step) {
        win::AdvanceVirtualClock(std::min(step, ms - t));
        PumpUntilIdle();
    }
}

// -------------------------------------------------------------------------------------------------
MessageSpy::MessageSpy(HWND hwnd, bool children) : m_hwnd(hwnd), m_children(children)
{
    DWORD tid = win::CurrentThreadId();
    m_cookie = win::AddMessageObserver([this, tid](const MessageEvent& e) {
        if (win::CurrentThreadId() != tid) return; // the spy follows the thread that made it
        if (e.entering) {
            if (Wanted(e.hwnd)) {
                m_open.push_back(m_records.size());
                m_records.push_back(Record{e.hwnd, e.message, e.wParam, e.lParam, 0, e.posted, m_depth});
            } else {
                m_open.push_back(SIZE_MAX);
            }
            ++m_depth;
        } else {
            --m_depth;
            if (m_open.empty()) return;
            size_t i = m_open.back();
            m_open.pop_back();
            if (i != SIZE_MAX) m_records[i].result = e.result;
        }
    });
}

MessageSpy::~MessageSpy() { win::RemoveMessageObserver(m_cookie); }

bool MessageSpy::Wanted(HWND h) const
{
    if (!m_hwnd) return true;
    if (h == m_hwnd) return true;
    return m_children && IsChild(m_hwnd, h);
}

std::vector<UINT> MessageSpy::Messages(HWND only) const
{
    std::vector<UINT> r;
    for (auto& rec : m_records)
        if (!only || rec.hwnd == only) r.push_back(rec.message);
    return r;
}

std::vector<std::string> MessageSpy::Names(UINT lo, UINT hi, HWND only) const
{
    std::vector<std::string> r;
    for (auto& rec : m_records)
        if ((!only || rec.hwnd == only) && rec.message >= lo && rec.message <= hi) r.push_back(MessageName(rec.message));
    return r;
}

DrawingRecorder::DrawingRecorder(HWND only)
{
    DWORD tid = win::CurrentThreadId();
    m_cookie = win::AddDrawingObserver([this, tid, only](const DrawingCall& c) {
        if (win::CurrentThreadId() != tid || (only && c.hwnd != only)) return;
        m_calls.push_back(c);
    });
}

DrawingRecorder::~DrawingRecorder() { win::RemoveDrawingObserver(m_cookie); }

std::vector<std::string> DrawingRecorder::Ops() const
{
    std::vector<std::string> r;
    for (auto& c : m_calls) r.push_back(c.op);
    return r;
}

const char* MessageName(UINT m)
{
    switch (m) {
#define N(x) case x: return #x;
        N(WM_NULL) N(WM_CREATE) N(WM_DESTROY) N(WM_MOVE) N(WM_SIZE) N(WM_ACTIVATE) N(WM_SETFOCUS) N(WM_KILLFOCUS)
        N(WM_ENABLE) N(WM_SETREDRAW) N(WM_SETTEXT) N(WM_GETTEXT) N(WM_GETTEXTLENGTH) N(WM_PAINT) N(WM_CLOSE) N(WM_QUIT)
        N(WM_ERASEBKGND) N(WM_SYSCOLORCHANGE) N(WM_SHOWWINDOW) N(WM_SETTINGCHANGE) N(WM_ACTIVATEAPP) N(WM_CANCELMODE)
        N(WM_SETCURSOR) N(WM_MOUSEACTIVATE) N(WM_GETMINMAXINFO) N(WM_SETFONT) N(WM_GETFONT) N(WM_WINDOWPOSCHANGING)
        N(WM_WINDOWPOSCHANGED) N(WM_NOTIFY) N(WM_CONTEXTMENU) N(WM_STYLECHANGING) N(WM_STYLECHANGED) N(WM_DISPLAYCHANGE)
        N(WM_NCCREATE) N(WM_NCDESTROY) N(WM_NCCALCSIZE) N(WM_NCHITTEST) N(WM_NCPAINT) N(WM_NCACTIVATE)
        N(WM_NCMOUSEMOVE) N(WM_NCLBUTTONDOWN) N(WM_NCLBUTTONUP) N(WM_NCLBUTTONDBLCLK) N(WM_NCRBUTTONDOWN)
        N(WM_NCRBUTTONUP) N(WM_KEYDOWN) N(WM_KEYUP) N(WM_CHAR) N(WM_DEADCHAR) N(WM_SYSKEYDOWN) N(WM_SYSKEYUP)
        N(WM_SYSCHAR) N(WM_COMMAND) N(WM_SYSCOMMAND) N(WM_TIMER) N(WM_HSCROLL) N(WM_VSCROLL) N(WM_MOUSEMOVE)
        N(WM_LBUTTONDOWN) N(WM_LBUTTONUP) N(WM_LBUTTONDBLCLK) N(WM_RBUTTONDOWN) N(WM_RBUTTONUP) N(WM_RBUTTONDBLCLK)
        N(WM_MBUTTONDOWN) N(WM_MBUTTONUP) N(WM_MBUTTONDBLCLK) N(WM_MOUSEWHEEL) N(WM_MOUSEHWHEEL) N(WM_PARENTNOTIFY)
        N(WM_SIZING) N(WM_CAPTURECHANGED) N(WM_MOVING) N(WM_ENTERSIZEMOVE) N(WM_EXITSIZEMOVE) N(WM_MOUSEHOVER)
        N(WM_MOUSELEAVE) N(WM_NCMOUSELEAVE) N(WM_PRINTCLIENT) N(WM_KICKIDLE)
#undef N
    default: {
        static thread_local char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04X", m);
        return buf;
    }
    }
}

// -------------------------------------------------------------------------------------------------
static POINT ToScreen(HWND hwnd, POINT client)
{
    ClientToScreen(hwnd, &client);
    return client;
}

void MouseMove(HWND hwnd, POINT client) { win::InjectMouseMove(ToScreen(hwnd, client)); }
void MouseDown(HWND hwnd, POINT client, int button) { win::InjectMouseButton(button, true, ToScreen(hwnd, client)); }
void MouseUp(HWND hwnd, POINT client, int button) { win::InjectMouseButton(button, false, ToScreen(hwnd, client)); }
void Click(HWND hwnd, POINT client, int button)
{
    MouseDown(hwnd, client, button);
    MouseUp(hwnd, client, button);
}
void Wheel(HWND hwnd, POINT client, int delta) { win::InjectMouseWheel(delta, ToScreen(hwnd, client)); }
void KeyDown(int vk) { win::InjectKey(vk, true); }
void KeyUp(int vk) { win::InjectKey(vk, false); }
void KeyPress(int vk)
{
    KeyDown(vk);
    KeyUp(vk);
}

static QWidget* HostOf(HWND hwnd)
{
    core::Window* w = core::Find(hwnd);
    return w ? static_cast<QWidget*>(w->host) : nullptr;
}

bool HasHost(HWND hwnd) { return HostOf(hwnd) != nullptr; }

void HostMouse(HWND hwnd, POINT client, int button, bool down)
{
    QWidget* widget = HostOf(hwnd);
    core::Window* w = core::Find(hwnd);
    if (!widget || !w) return;
    QPointF local(client.x + w->client.left, client.y + w->client.top);
    Qt::MouseButton b = button == VK_RBUTTON ? Qt::RightButton : button == VK_MBUTTON ? Qt::MiddleButton : Qt::LeftButton;
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), b,
                  down ? Qt::MouseButtons(b) : Qt::MouseButtons(), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
}

void HostKey(HWND topLevel, int qtKey, bool down, const std::u16string& text)
{
    QWidget* widget = HostOf(topLevel);
    if (!widget) return;
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier,
                QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    QCoreApplication::sendEvent(widget, &e);
}

// -------------------------------------------------------------------------------------------------
static Image FromQImage(const QImage& in)
{
    Image out;
    if (in.isNull()) return out;
    QImage img = in.convertToFormat(QImage::Format_ARGB32);
    out.width = img.width();
    out.height = img.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(line, line + out.width, out.pixels.begin() + static_cast<long>(y) * out.width);
    }
    return out;
}

COLORREF Image::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Image::SavePng(const std::string& path) const
{
    if (Empty()) return false;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::copy(pixels.begin() + static_cast<long>(y) * width, pixels.begin() + static_cast<long>(y + 1) * width,
                  reinterpret_cast<uint32_t*>(img.scanLine(y)));
    return img.save(QString::fromStdString(path), "PNG");
}

static void Compose(QPainter& p, core::Window* w, QPoint at, const QRect& clip)
{
    core::EnsureSurface(w);
    p.setClipRect(clip);
    p.drawImage(at, w->surface);
    QRect client(at + QPoint(w->client.left, w->client.top),
                 QSize(w->client.right - w->client.left, w->client.bottom - w->client.top));
    QRect inner = client & clip;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        core::Window* c = *it;
        if (!(c->style & WS_VISIBLE)) continue;
        Compose(p, c, client.topLeft() + QPoint(c->rect.left, c->rect.top), inner);
    }
}

Image Screenshot(HWND hwnd, bool clientOnly)
{
    core::Window* w = core::Find(hwnd);
    if (!w) return {};
    QImage out(std::max<LONG>(1, w->rect.right - w->rect.left), std::max<LONG>(1, w->rect.bottom - w->rect.top),
               QImage::Format_RGB32);
    out.fill(0xFF000000u);
    {
        QPainter p(&out);
        Compose(p, w, QPoint(0, 0), out.rect());
    }
    if (clientOnly) out = out.copy(core::ToQ(w->client));
    return FromQImage(out);
}

Image HostGrab(HWND hwnd)
{
    QWidget* widget = HostOf(hwnd);
    if (!widget) return {};
    return FromQImage(widget->grab().toImage());
}

Image DesktopShot() { return FromQImage(win::gdi::DesktopImage()); }

Image BitmapPixels(HBITMAP bitmap)
{
    auto* b = win::gdi::BitmapOf(bitmap);
    if (!b) return {};
    if (b->dib) win::gdi::PullDib(*b);
    return FromQImage(b->img);
}

} // namespace win::testing
