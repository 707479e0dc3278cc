// Internal state of the window system: windows, classes, per-thread queues and the few
// process-wide facts (focus, activation, capture). Everything the public calls share.
#pragma once

#include "win/Environment.h"
#include "win/Windows.h"

#include <QImage>
#include <QRegion>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win::core {

struct ThreadQueue;

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    std::vector<uint8_t> extra;
    int windows = 0;
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabled = 0; // ESB_* arrows disabled by the program
    bool disabledNoScroll = false; // kept visible but inert because the range does not need it
    bool tracking = false;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};   // window rectangle in the parent's client coordinates (screen for top level)
    RECT client{}; // client rectangle relative to the window's top-left corner
    Window* parent = nullptr;
    Window* owner = nullptr;
    std::vector<Window*> children; // z-order, topmost first
    bool messageOnly = false;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    std::u16string text;
    std::map<std::u16string, HANDLE> props;
    std::vector<uint8_t> extra;
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;

    // Painting
    QRegion update; // client coordinates
    bool erase = false;
    bool ncPaint = false;
    bool internalPaint = false;
    bool redrawOff = false;
    QImage surface; // whole window, RGB32

    // State
    bool created = false;
    bool destroying = false;
    bool sizeMoveSent = false;
    bool ncActive = false;
    RECT normalRect{}; // restored placement (parent client coordinates)
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};
    ScrollBarState sb[2];
    void* host = nullptr;
    void* foreign = nullptr; // embedded host-toolkit widget filling the client area
    HDC ownDC = nullptr; // CS_OWNDC / CS_CLASSDC: one DC kept for the window's life
};

// One posted or synthesised message plus what input messages carry along.
struct RawInput {
    enum Kind { MouseMove, ButtonDown, ButtonUp, Wheel, HWheel, Key, ImePreedit, ImeCommit, ImeCandidates } kind = MouseMove;
    POINT pt{};
    int button = 0; // VK_LBUTTON / VK_RBUTTON / VK_MBUTTON
    int delta = 0;
    int vk = 0;
    bool down = false; // also: a candidate list opens (ImeCandidates)
    UINT scan = 0;
    bool extended = false;
    std::u16string text; // characters the host's keyboard layout made of a key press
    DWORD time = 0;
};

struct InputMsg {
    MSG msg;
    int vk = 0;        // key whose state changes when this message is retrieved (0: none)
    bool down = false;
    std::u16string text;
};

struct SentMsg {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    bool noReply = false; // SendNotifyMessage to another thread
    std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    uint64_t due;
    TIMERPROC proc;
};

struct ThreadQueue {
    DWORD tid = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<RawInput> raw;
    std::deque<InputMsg> input;
    std::deque<std::shared_ptr<SentMsg>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool dead = false;
    // Owned by the thread itself (no lock):
    BYTE keyState[256] = {};
    MSG current{};
    int inSend = 0;
    std::u16string currentText;
    MSG currentTextMsg{};
};

struct Globals {
    std::recursive_mutex mutex;
    std::map<uintptr_t, Window*> windows;
    uintptr_t nextHandle = 0x10000;
    std::vector<Window*> topLevels; // z-order, topmost first
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes; // key: folded name
    ATOM nextAtom = 0xC000;
    std::map<std::u16string, UINT> registeredMessages;
    UINT nextMessage = 0xC000;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND lockedUpdate = nullptr;
    bool appActive = false;
    size_t postLimit = 10000;
    // Mouse and keyboard as the devices see them (asynchronous state)
    BYTE asyncKeys[256] = {};
    POINT cursor{0, 0};
    HCURSOR currentCursor = nullptr;
    int cursorCount = 0;
    // Double-click detection
    HWND lastClickWnd = nullptr;
    UINT lastClickMsg = 0;
    POINT lastClickPt{};
    DWORD lastClickTime = 0;
    bool lastClickWasDouble = false;
    // Mouse tracking (TrackMouseEvent)
    HWND trackWnd = nullptr;
    DWORD trackFlags = 0;
    DWORD hoverTime = 400;
    uint64_t hoverDue = 0;
    POINT hoverPt{};
    HWND lastMouseWnd = nullptr;
    LRESULT lastMouseHit = HTNOWHERE;
    Window* desktop = nullptr;
};

Globals& G();
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid);

// Handle lookup. The pointer stays valid until the window is destroyed (on its own thread).
Window* Find(HWND hwnd);
Window* FindOrFail(HWND hwnd); // sets ERROR_INVALID_WINDOW_HANDLE
inline HWND H(const Window* w) { return w ? w->handle : nullptr; }

// Calls a window procedure with observers notified.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool posted = false);
// Send to a window of this thread (or across threads through the queue).
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void WakeQueue(const std::shared_ptr<ThreadQueue>& q);
void WakeAll();
uint64_t NowMs();

// Geometry helpers
POINT ClientOriginOnScreen(const Window* w); // screen position of the client area's top-left
POINT WindowOriginOnScreen(const Window* w);
RECT WindowRectOnScreen(const Window* w);
bool IsVisible(const Window* w); // the window and all its ancestors
bool IsTopLevel(const Window* w);
Window* TopLevelOf(Window* w);
void ComputeNonClient(DWORD style, DWORD exStyle, bool isChild, RECT& rc); // window -> client, no scroll bars
RECT ScrollBarRect(const Window* w, int bar); // window coordinates; empty if not shown
void RecalcFrame(Window* w); // NCCALCSIZE after a style change
int Metric(int index);
COLORREF SysColor(int index);

// Painting
void InvalidateWindow(Window* w, const QRegion* clientRgn, bool erase, bool children, bool frame);
void EnsureSurface(Window* w);
void SurfaceChanged(Window* w, const QRect& windowRect);
Window* NextWindowToPaint(ThreadQueue& q, HWND filter);
void PaintNonClient(Window* w);

// Input (translation of raw device events into window messages, at retrieval)
void TranslateRaw(ThreadQueue& q, const RawInput& raw, std::vector<InputMsg>& out);
// Input method: the messages a composition event makes for its window, and the default handling.
void ImeMessages(HWND target, const RawInput& raw, std::vector<InputMsg>& out);
void ImeForget(HWND hwnd);
bool ImeCursorRect(HWND hwnd, RECT& rc); // client coordinates of the composition window
LRESULT ImeDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PushRawInput(const RawInput& raw);
void CheckHover(ThreadQueue& q); // posts WM_MOUSEHOVER once the mouse rested long enough
LRESULT HitTest(Window* w, POINT screen);
void ScrollBarTrack(Window* w, int bar, POINT screen);
LRESULT ScrollBarControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void EnsureSystemClasses();
void SizeMoveLoop(Window* w, WPARAM command, POINT screen);
void OnWindowDestroyed(Window* w);
void ActivateWindow(Window* w, WORD how, bool raise = true);
void SetSyncKey(ThreadQueue& q, int vk, bool down);
std::u16string Characters(int vk, const BYTE* keyState); // the keyboard layout's characters
// The caret is taken off while a window paints or scrolls under it, and put back after.
bool CaretSuspend(Window* w);
void CaretResume(Window* w);

// Hook chains (WH_* numbers)
bool HasHooks();
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);

// Window teardown helpers
void KillTimersOf(HWND hwnd);

// Host (Qt) bridge; no-ops when there is no QApplication on this thread.
namespace host {
bool Available();
void Create(Window* w);
void Destroy(Window* w);
void Sync(Window* w);       // geometry, visibility and stacking
void Update(Window* w, const QRect& windowRect);
void Pump();                // deliver pending Qt events without blocking
void FocusChanged(Window* w); // keyboard focus moved to w (embedded widgets take Qt's focus)
void ImeReset();              // the platform input method drops its preedit (we committed or cancelled it)
void Activated(Window* top);  // our active window changed: the host window system follows
void ApplyCursor(HCURSOR cursor); // shape shown over the window under the mouse
void Beep();                  // the host's bell, on a real display only
bool IsHostThread();
} // namespace host

} // namespace win::core

// GDI hooks the window manager needs.
namespace win::gdi {
HDC CreateWindowDC(core::Window* w, bool wholeWindow, const QRegion* paintClip);
HDC CreateDesktopDC();
void ReleaseWindowDC(HDC hdc);
void DestroyOwnDC(core::Window* w);
core::Window* WindowOfDC(HDC hdc);
QRegion* RegionOf(HRGN rgn);
HBRUSH SysColorBrush(int index);
QImage DesktopImage();
} // namespace win::gdi

namespace gdi = win::gdi;

namespace win::core {

std::u16string Fold(const std::u16string& s);
std::u16string NameOf(LPCWSTR nameOrAtom);

inline QRect ToQ(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
inline RECT ToR(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

} // namespace win::core
