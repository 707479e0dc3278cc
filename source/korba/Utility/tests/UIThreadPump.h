// A main window on the test thread and a pump for it: the test thread plays the application's
// user-interface thread, and handlers per message stand in for the main frame's.
#pragma once

#include "Utility/ApplicationHost.h"

#include "win/WinUser.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

class TestMainWindow {
public:
    using Handler = std::function<void(WPARAM, LPARAM)>;

    TestMainWindow()
    {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &TestMainWindow::Proc;
            wc.lpszClassName = u"UtilityTestMainWindow";
            return RegisterClass(&wc);
        }();
        (void)atom;
        m_window = CreateWindowEx(0, u"UtilityTestMainWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
        Current() = this;
        apphost::SetUIThread();
        apphost::SetApplicationExiting(false);
        apphost::SetMainWindow(m_window);
    }
    ~TestMainWindow()
    {
        apphost::SetMainWindow(nullptr);
        Current() = nullptr;
        DestroyWindow(m_window);
    }

    HWND Handle() const { return m_window; }
    void On(UINT message, Handler handler) { m_handlers[message] = std::move(handler); }

    // Dispatches messages until the predicate holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Dispatches what is queued now, without waiting.
    void PumpPending()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }

private:
    static TestMainWindow*& Current()
    {
        static TestMainWindow* current = nullptr;
        return current;
    }
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l)
    {
        TestMainWindow* self = Current();
        if (self && hwnd == self->m_window) {
            auto it = self->m_handlers.find(message);
            if (it != self->m_handlers.end()) {
                it->second(w, l);
                return 0;
            }
        }
        return DefWindowProc(hwnd, message, w, l);
    }

    HWND m_window = nullptr;
    std::map<UINT, Handler> m_handlers;
};
