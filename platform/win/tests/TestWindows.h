// Windows whose procedure is a lambda, for tests.
#pragma once

#include "win/testing/Harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace wintest {

// Returns a value to answer the message, or nothing to pass it to DefWindowProc.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::map<HWND, Handler>& Handlers()
{
    static std::map<HWND, Handler> h;
    return h;
}
// Each thread makes its own windows, so the handler awaiting binding is per thread.
inline Handler& Pending()
{
    thread_local Handler p;
    return p;
}
inline std::mutex& HandlersMutex()
{
    static std::mutex m;
    return m;
}

inline LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    Handler copy;
    {
        std::lock_guard lock(HandlersMutex());
        auto it = Handlers().find(h);
        if (it == Handlers().end() && Pending()) {
            Handlers()[h] = Pending();
            Pending() = nullptr;
            it = Handlers().find(h);
        }
        if (it != Handlers().end()) copy = it->second;
    }
    LRESULT r = 0;
    bool answered = false;
    if (copy) {
        if (auto v = copy(h, m, w, l)) {
            r = *v;
            answered = true;
        }
    }
    if (!answered) r = DefWindowProc(h, m, w, l);
    if (m == WM_NCDESTROY) {
        std::lock_guard lock(HandlersMutex());
        Handlers().erase(h);
    }
    return r;
}

inline const char16_t* ClassName(UINT style)
{
    static std::map<UINT, std::u16string> names;
    auto it = names.find(style);
    if (it != names.end()) return it->second.c_str();
    std::u16string n = u"TestWindow";
    for (char c : std::to_string(style)) n += static_cast<char16_t>(c);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = TestProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = n.c_str();
    RegisterClassEx(&wc);
    return (names[style] = n).c_str();
}

inline HWND Make(DWORD style, RECT r, HWND parent = nullptr, Handler h = nullptr, DWORD exStyle = 0, UINT classStyle = 0,
                 LPCWSTR title = u"", int id = 0)
{
    Pending() = h ? h : Handler([](HWND, UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); });
    HWND w = CreateWindowEx(exStyle, ClassName(classStyle), title, style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    Pending() = nullptr;
    return w;
}

class WinTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(win::LiveGdiObjectCount(), gdiAtStart) << "drawing objects leaked"; }
    win::testing::Environment env;
    size_t gdiAtStart = win::LiveGdiObjectCount();
};

} // namespace wintest
