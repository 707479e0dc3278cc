// Knobs of the window system that the program never touches but tests and tools do: the
// clock behind timers and message times, the display model (monitors, work areas, DPI,
// colour depth), the font-metrics mode, queue limits and an observer of every message
// delivered to a window procedure.
#pragma once

#include "base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace win {

// Clock ------------------------------------------------------------------------------------------
// Timers, message times (GetMessageTime) and double-click timing run on the system tick count
// (GetTickCount). With the virtual clock on they see only the time advanced explicitly; the tick
// count itself keeps running.
void UseVirtualClock(bool on, DWORD startMs = 1000);
bool IsVirtualClock();
void AdvanceVirtualClock(DWORD ms);
// The clock timers and message times run on, now: for waits measured the way timers measure
// them (with the virtual clock, only advancing when the test advances it).
DWORD TimerClock();

// Display ----------------------------------------------------------------------------------------
struct Monitor {
    RECT rect;
    RECT work;
    std::u16string device; // "\\.\DISPLAY1" style name
};
struct DisplayProfile {
    std::vector<Monitor> monitors; // the first is the primary
    int dpi = 96;
    int bitsPerPixel = 32;
    bool highContrast = false;
    unsigned wheelScrollLines = 3;
    bool swapButtons = false;
};
DisplayProfile DefaultDisplayProfile(); // one 1920x1080 monitor, 1920x1040 work area, 96 DPI
DisplayProfile CurrentDisplayProfile();
// Replaces the display. Top-level windows are told as the system tells them: a DPI, size or
// depth change gives WM_DISPLAYCHANGE; a high-contrast switch gives WM_SETTINGCHANGE with
// SPI_SETHIGHCONTRAST followed by WM_SYSCOLORCHANGE.
void SetDisplayProfile(const DisplayProfile& profile);

// Fonts ------------------------------------------------------------------------------------------
// In fixed-metrics mode every character of a font of cell height h is round(7h/13) pixels wide,
// with ascent round(10h/13) and no leading (h defaults to 13), and glyphs are drawn as solid
// boxes, so layouts and pixels are the same on every machine.
void SetFixedFontMetrics(bool on);
bool FixedFontMetrics();

// Queues -----------------------------------------------------------------------------------------
// Most posted messages one thread's queue holds before PostMessage fails (default 10000).
void SetPostedMessageLimit(size_t limit);
size_t PostedMessageLimit();
// Identifier of the calling thread as PostThreadMessage and GetWindowThreadProcessId know it.
DWORD CurrentThreadId();

// Observation ------------------------------------------------------------------------------------
// Called around every call of a window procedure made by SendMessage or DispatchMessage (and
// the window manager's own sends): before with entering=true, after with the result.
struct MessageEvent {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    bool entering;
    bool posted; // came through DispatchMessage
};
using MessageObserver = std::function<void(const MessageEvent&)>;
int AddMessageObserver(MessageObserver observer);
void RemoveMessageObserver(int cookie);

// Beeps ------------------------------------------------------------------------------------------
// MessageBeep tells these observers the sound type it was given (refused keys in edits and
// dialogs, message-box icons); on a real display the host's bell sounds as well.
using BeepObserver = std::function<void(UINT type)>;
int AddBeepObserver(BeepObserver observer);
void RemoveBeepObserver(int cookie);

// Printers ---------------------------------------------------------------------------------------
// The printers the system offers, the first being the default. Each writes its jobs as PDF files
// (one page image per page at the printer's resolution): to the file a job names, otherwise into
// the print folder. By default there is one, "PDF", and the folder is the user's documents.
std::vector<std::u16string> PrinterNames();
void SetPrinterNames(std::vector<std::u16string> names); // empty: no printer at all
std::u16string PrintFolder();
void SetPrintFolder(const std::u16string& folder);

// Input devices ----------------------------------------------------------------------------------
// Device events at screen coordinates, as a mouse or keyboard would deliver them. They are turned
// into window messages when the owning thread retrieves them (hit testing, capture, activation,
// double clicks, WM_SETCURSOR), exactly like input from the real devices.
void InjectMouseMove(POINT screen);
void InjectMouseButton(int vkButton, bool down, POINT screen); // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
void InjectMouseWheel(int delta, POINT screen, bool horizontal = false);
// 'text' carries the characters a host keyboard layout produced for this key press; without it
// TranslateMessage uses a US layout.
void InjectKey(int vk, bool down, const std::u16string& text = {});
void SetKeyboardLanguage(LANGID language); // GetKeyboardLayoutLanguage, default 0x0409

// Drawing calls as the program made them (logical coordinates), for tests that check what was
// drawn rather than pixels. The system's own drawing (frames, scroll bars, caret) and the calls
// a drawing call makes internally are not reported.
struct DrawingCall {
    std::string op;     // "FillRect", "TextOut", "DrawText", "LineTo", "BitBlt", ...
    HDC hdc;
    HWND hwnd;          // window of a window DC, else nullptr
    RECT rect;          // the rectangle drawn into (for lines: from-to; for text output: x, y, x, y)
    std::u16string text;
    UINT flags;         // DT_* / ETO_* flags, raster operation of blits, ROP2 of lines and shapes
    COLORREF color;     // text colour for text, brush colour for fills (CLR_INVALID when not solid)
};
using DrawingObserver = std::function<void(const DrawingCall&)>;
int AddDrawingObserver(DrawingObserver observer);
void RemoveDrawingObserver(int cookie);

// Counts of live objects, for leak checks between tests.
size_t LiveWindowCount();
size_t LiveGdiObjectCount();

} // namespace win
