// Headless harness for anything built on the window system: an offscreen application, the
// virtual clock, a fixed display and font metrics, loop control, a message spy, input at
// device level, and screenshots of windows as plain pixel arrays (PNG on request).
#pragma once

#include "win/Environment.h"
#include "win/Windows.h"

#include <string>
#include <vector>

namespace win::testing {

struct Options {
    bool virtualClock = true;
    bool fixedFonts = true;
    DisplayProfile display = DefaultDisplayProfile();
};

// One per test. Creates the offscreen application on first use (QT_QPA_PLATFORM defaults to
// "offscreen"), pins clock, display and fonts, and on destruction destroys windows the test
// left behind and resets focus, capture, queues and limits so tests do not leak into each other.
class Environment {
public:
    explicit Environment(const Options& options = Options());
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Retrieves and dispatches (with TranslateMessage) until nothing is pending; returns the count.
    int PumpUntilIdle(int limit = 100000);
    // Advances the virtual clock in steps, pumping after each.
    void RunFor(DWORD ms, DWORD step = 10);
    size_t WindowsLeftBehind() const { return m_leftBehind; }

private:
    size_t m_leftBehind = 0;
};

// Records every message delivered to window procedures (sent and dispatched) while alive.
class MessageSpy {
public:
    struct Record {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        bool posted;
        int depth; // nesting of sends at delivery
    };
    // Only messages of 'hwnd' (and its descendants when 'children') are kept; nullptr keeps all.
    explicit MessageSpy(HWND hwnd = nullptr, bool children = false);
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

    const std::vector<Record>& Records() const { return m_records; }
    std::vector<UINT> Messages(HWND only = nullptr) const;
    // Messages in [lo, hi] only, in order, as names ("WM_SIZE") for readable test failures.
    std::vector<std::string> Names(UINT lo = 0, UINT hi = 0xFFFFFFFF, HWND only = nullptr) const;
    void Clear() { m_records.clear(); }

private:
    bool Wanted(HWND h) const;
    HWND m_hwnd;
    bool m_children;
    int m_cookie;
    int m_depth = 0;
    std::vector<Record> m_records;
    std::vector<size_t> m_open;
};

const char* MessageName(UINT message);

// Records the drawing calls made while alive (on the thread that made it), optionally only
// those into DCs of one window.
class DrawingRecorder {
public:
    explicit DrawingRecorder(HWND only = nullptr);
    ~DrawingRecorder();
    DrawingRecorder(const DrawingRecorder&) = delete;
    DrawingRecorder& operator=(const DrawingRecorder&) = delete;
    const std::vector<DrawingCall>& Calls() const { return m_calls; }
    std::vector<std::string> Ops() const;
    void Clear() { m_calls.clear(); }

private:
    int m_cookie;
    std::vector<DrawingCall> m_calls;
};

// Device input at client coordinates of a window (converted to the screen).
void MouseMove(HWND hwnd, POINT client);
void MouseDown(HWND hwnd, POINT client, int button = VK_LBUTTON);
void MouseUp(HWND hwnd, POINT client, int button = VK_LBUTTON);
void Click(HWND hwnd, POINT client, int button = VK_LBUTTON);
void Wheel(HWND hwnd, POINT client, int delta);
void KeyDown(int vk);
void KeyUp(int vk);
void KeyPress(int vk); // down and up

// The same input entering through the Qt widget that shows the window, as a user's would:
// exercises the translation of Qt events into device input. 'qtKey' is a Qt::Key value.
void HostMouse(HWND hwnd, POINT client, int button, bool down);
void HostKey(HWND topLevel, int qtKey, bool down, const std::u16string& text = {});
bool HasHost(HWND hwnd);

// Pixels as 0xAARRGGBB, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    COLORREF Pixel(int x, int y) const;
    bool SavePng(const std::string& path) const;
    bool Empty() const { return pixels.empty(); }
};

// The window as it shows on screen: its own surface with its visible children composed on top,
// each clipped to its parent's client area. 'clientOnly' crops to the client area.
Image Screenshot(HWND hwnd, bool clientOnly = false);
Image HostGrab(HWND hwnd);           // what the window's Qt widget renders (QWidget::grab)
Image DesktopShot();                 // what GetDC(nullptr) drawing left on the screen overlay
Image BitmapPixels(HBITMAP bitmap);

} // namespace win::testing
