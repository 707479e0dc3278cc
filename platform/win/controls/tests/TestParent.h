// A top-level window that records what its controls tell it and lets a test answer.
#pragma once

#include "win/Controls.h"
#include "win/Dialogs.h"
#include "win/testing/Harness.h"

#include <functional>
#include <vector>

namespace ctltest {

struct Notice {
    int id;
    UINT code;
    HWND from;
};

struct Parent {
    HWND hwnd = nullptr;
    std::vector<Notice> notices;                      // WM_COMMAND from controls, in order
    std::function<LRESULT(UINT, WPARAM, LPARAM)> hook; // answers before the recording; -12345 = not handled

    Parent();
    ~Parent();
    std::vector<UINT> Codes(int id) const
    {
        std::vector<UINT> out;
        for (auto& n : notices)
            if (n.id == id) out.push_back(n.code);
        return out;
    }
    HWND Add(LPCWSTR cls, LPCWSTR text, DWORD style, int id, RECT rc = RECT{10, 10, 110, 40}) const
    {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.right - rc.left,
                              rc.bottom - rc.top, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                              nullptr);
    }
};

constexpr LRESULT kNotHandled = -12345;

inline LRESULT ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* p = reinterpret_cast<Parent*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (p && p->hook) {
        LRESULT r = p->hook(msg, wp, lp);
        if (r != kNotHandled) return r;
    }
    if (p && msg == WM_COMMAND && lp)
        p->notices.push_back({LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
    return DefWindowProc(h, msg, wp, lp);
}

inline Parent::Parent()
{
    InitCommonControls();
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"CtlTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        return RegisterClassEx(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowEx(0, u"CtlTestParent", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

inline Parent::~Parent()
{
    if (IsWindow(hwnd)) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

// A bitmap of one colour, compatible with the screen; the caller deletes it.
inline HBITMAP SolidBitmap(int w, int h, COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT rc{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &rc, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    return bmp;
}

inline std::u16string TextOf(HWND h)
{
    char16_t buf[512] = {};
    int n = GetWindowText(h, buf, 512);
    return std::u16string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

} // namespace ctltest
