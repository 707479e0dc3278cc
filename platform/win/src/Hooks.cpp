// Hook chains.
#include "Core.h"
#include "win/Hooks.h"

#include <algorithm>
#include <atomic>

namespace win::core {

namespace {

struct Hook {
    HHOOK handle;
    int type;
    HOOKPROC proc;
    DWORD thread; // 0: every thread
};

std::mutex g_hookMutex;
std::vector<Hook> g_hooks; // newest first
std::atomic<int> g_hookCount{0};
uintptr_t g_nextHook = 0x70000000;

bool Applies(const Hook& h, int type, DWORD tid) { return h.type == type && (h.thread == 0 || h.thread == tid); }

// The first hook of 'type' for this thread after 'after' (nullptr: the first of all).
bool NextHook(int type, HHOOK after, Hook& out)
{
    DWORD tid = win::CurrentThreadId();
    std::lock_guard lock(g_hookMutex);
    bool passed = after == nullptr;
    for (const Hook& h : g_hooks) {
        if (!passed) {
            passed = h.handle == after;
            continue;
        }
        if (Applies(h, type, tid)) {
            out = h;
            return true;
        }
    }
    return false;
}

} // namespace

bool HasHooks() { return g_hookCount.load(std::memory_order_relaxed) > 0; }

LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam)
{
    if (!HasHooks()) return 0;
    Hook h;
    if (!NextHook(type, nullptr, h)) return 0;
    return h.proc(code, wParam, lParam);
}

} // namespace win::core

using namespace win::core;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    bool known = idHook == WH_MSGFILTER || idHook == WH_KEYBOARD || idHook == WH_GETMESSAGE ||
                 idHook == WH_CALLWNDPROC || idHook == WH_MOUSE || idHook == WH_CALLWNDPROCRET;
    if (!proc || !known) {
        SetLastError(known ? ERROR_INVALID_PARAMETER : 1426 /* ERROR_INVALID_HOOK_FILTER */);
        return nullptr;
    }
    std::lock_guard lock(g_hookMutex);
    g_nextHook += 0x10;
    HHOOK h = reinterpret_cast<HHOOK>(g_nextHook);
    g_hooks.insert(g_hooks.begin(), Hook{h, idHook, proc, threadId});
    g_hookCount++;
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard lock(g_hookMutex);
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == g_hooks.end()) {
        SetLastError(1404); // ERROR_INVALID_HOOK_HANDLE
        return FALSE;
    }
    g_hooks.erase(it);
    g_hookCount--;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    int type;
    {
        std::lock_guard lock(g_hookMutex);
        auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](const Hook& h) { return h.handle == hook; });
        if (it == g_hooks.end()) return 0;
        type = it->type;
    }
    Hook next;
    if (!NextHook(type, hook, next)) return 0;
    return next.proc(code, wParam, lParam);
}

BOOL CallMsgFilter(LPMSG msg, int code)
{
    if (!msg) return FALSE;
    return CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}
