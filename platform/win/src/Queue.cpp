// Per-thread message queues: sent messages (also across threads), posted messages with a
// limit, device input, synthesised WM_PAINT and WM_TIMER, the clock, and the observers.
#include "Core.h"
#include "win/Hooks.h"

#include "base/Sync.h"
#include "base/Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unistd.h>

namespace win::core {

namespace {

struct ThreadExit {
    std::shared_ptr<ThreadQueue> q;
    ~ThreadExit()
    {
        if (!q) return;
        // Windows die with the thread that made them.
        std::vector<HWND> mine;
        {
            std::lock_guard lock(G().mutex);
            for (auto& [k, w] : G().windows)
                if (w->queue == q && !w->parent && w != G().desktop) mine.push_back(w->handle);
        }
        for (HWND h : mine)
            if (IsWindow(h)) DestroyWindow(h);
        std::deque<std::shared_ptr<SentMsg>> pending;
        {
            std::lock_guard lock(q->m);
            q->dead = true;
            pending.swap(q->sent);
            q->timers.clear();
        }
        // Senders waiting on this thread get 0 rather than waiting for ever.
        for (auto& s : pending) {
            if (s->noReply || !s->sender) continue;
            {
                std::lock_guard lock(s->sender->m);
                s->done = true;
            }
            s->sender->cv.notify_all();
        }
        std::lock_guard lock(G().mutex);
        G().queues.erase(q->tid);
    }
};
thread_local ThreadExit t_exit;

std::atomic<bool> g_virtualClock{false};
std::atomic<uint64_t> g_virtualNow{1000};

std::mutex g_obsMutex;
using ObserverList = std::vector<std::pair<int, win::MessageObserver>>;
std::shared_ptr<const ObserverList> g_observers;
int g_nextObserver = 1;

std::shared_ptr<const ObserverList> Observers()
{
    std::lock_guard lock(g_obsMutex);
    return g_observers;
}

std::atomic<UINT_PTR> g_nextThreadTimer{0x7FF0};

} // namespace

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (!t_exit.q) {
        auto q = std::make_shared<ThreadQueue>();
        q->tid = win::CurrentThreadId();
        std::lock_guard lock(G().mutex);
        G().queues[q->tid] = q;
        t_exit.q = q;
    }
    return t_exit.q;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid)
{
    std::lock_guard lock(G().mutex);
    auto it = G().queues.find(tid);
    return it == G().queues.end() ? nullptr : it->second.lock();
}

// Message times and timers run on the system tick count, so that they compare with
// GetTickCount; tests replace it with the virtual clock.
uint64_t NowMs()
{
    if (g_virtualClock) return g_virtualNow;
    return ::GetTickCount64();
}

void WakeQueue(const std::shared_ptr<ThreadQueue>& q)
{
    if (q) q->cv.notify_all();
}

void WakeAll()
{
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        std::lock_guard lock(G().mutex);
        for (auto& [tid, wq] : G().queues)
            if (auto q = wq.lock()) all.push_back(q);
    }
    for (auto& q : all) {
        { std::lock_guard lock(q->m); }
        q->cv.notify_all();
    }
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool posted)
{
    auto obs = Observers();
    win::MessageEvent e{hwnd, msg, wParam, lParam, 0, true, posted};
    if (obs)
        for (auto& [id, o] : *obs) o(e);
    LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    if (obs) {
        e.entering = false;
        e.result = r;
        for (auto& [id, o] : *obs) o(e);
    }
    return r;
}

// A sent message with the WH_CALLWNDPROC hooks before and WH_CALLWNDPROCRET after it.
static LRESULT SendHooked(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sameThread)
{
    if (!HasHooks()) return CallProc(proc, hwnd, msg, wParam, lParam);
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, sameThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
    LRESULT r = CallProc(proc, hwnd, msg, wParam, lParam);
    CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, sameThread ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
    return r;
}

static void ProcessSent(ThreadQueue& q)
{
    for (;;) {
        std::shared_ptr<SentMsg> s;
        {
            std::lock_guard lock(q.m);
            if (q.sent.empty()) return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        q.inSend++;
        Window* w = Find(s->hwnd);
        LRESULT r = w ? SendHooked(w->proc, s->hwnd, s->message, s->wParam, s->lParam, false) : 0;
        q.inSend--;
        if (s->noReply || !s->sender) continue;
        {
            std::lock_guard lock(s->sender->m);
            s->result = r;
            s->done = true;
        }
        s->sender->cv.notify_all();
    }
}

// Sends to a window of another thread and waits, still answering messages sent to this thread
// meanwhile so that a handler sending back does not deadlock. timeoutMs < 0 waits for ever.
static LRESULT SendAcross(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wParam,
                          LPARAM lParam, int timeoutMs, bool* timedOut)
{
    auto self = CurrentQueue();
    auto s = std::make_shared<SentMsg>();
    s->hwnd = hwnd;
    s->message = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = self;
    {
        std::lock_guard lock(target->m);
        if (target->dead) return 0;
        target->sent.push_back(s);
    }
    target->cv.notify_all();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock lk(self->m);
    while (!s->done) {
        if (!self->sent.empty()) {
            lk.unlock();
            ProcessSent(*self);
            lk.lock();
            continue;
        }
        if (timeoutMs >= 0) {
            if (self->cv.wait_until(lk, deadline) == std::cv_status::timeout && !s->done) {
                lk.unlock();
                std::lock_guard tl(target->m);
                auto it = std::find(target->sent.begin(), target->sent.end(), s);
                if (it != target->sent.end()) {
                    target->sent.erase(it);
                    if (timedOut) *timedOut = true;
                    return 0;
                }
                // Already being handled: the reply is near, wait for it.
                lk.lock();
                timeoutMs = -1;
            }
        } else {
            self->cv.wait(lk);
        }
    }
    return s->result;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(hwnd, msg, wParam, lParam);
}

static bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter) {
        return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

static POINT CursorNow()
{
    std::lock_guard lock(G().mutex);
    return G().cursor;
}

static BOOL PostTo(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(NowMs()), CursorNow()};
    {
        std::lock_guard lock(q->m);
        if (q->dead) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        if (q->posted.size() >= G().postLimit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        q->posted.push_back(m);
    }
    q->cv.notify_all();
    return TRUE;
}

void KillTimersOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w) return;
    std::lock_guard lock(w->queue->m);
    auto& t = w->queue->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

// WH_KEYBOARD / WH_MOUSE: a nonzero answer drops the input message. Called with the queue
// locked; the lock is let go around the hook.
static bool InputHookDiscards(ThreadQueue& q, std::unique_lock<std::mutex>& lk, const InputMsg& in)
{
    const MSG& m = in.msg;
    (void)q;
    LRESULT r = 0;
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
        lk.unlock();
        r = CallHooks(WH_KEYBOARD, HC_ACTION, m.wParam, m.lParam);
        lk.lock();
    } else if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
               (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
        bool nc = m.message < WM_MOUSEFIRST;
        MOUSEHOOKSTRUCT mh{m.pt, m.hwnd, nc ? static_cast<UINT>(m.wParam) : static_cast<UINT>(HTCLIENT), 0};
        lk.unlock();
        r = CallHooks(WH_MOUSE, HC_ACTION, m.message, reinterpret_cast<LPARAM>(&mh));
        lk.lock();
    }
    return r != 0;
}

enum FetchResult { Nothing, Got, Quit };

static FetchResult Fetch(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags, bool wait)
{
    auto qp = CurrentQueue();
    ThreadQueue& q = *qp;
    const bool remove = flags & PM_REMOVE;
    const bool hostThread = host::IsHostThread();
    for (;;) {
        ProcessSent(q);
        CheckHover(q);
        if (hostThread) {
            host::Pump();
            ProcessSent(q);
        }
        bool translated = false;
        {
            std::unique_lock lk(q.m);
            for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
                if (!Matches(*it, filter, lo, hi)) continue;
                *out = *it;
                if (remove) {
                    q.posted.erase(it);
                    q.current = *out;
                }
                return Got;
            }
            if (q.input.empty() && !q.raw.empty()) {
                RawInput r = q.raw.front();
                q.raw.pop_front();
                lk.unlock();
                std::vector<InputMsg> produced;
                TranslateRaw(q, r, produced);
                lk.lock();
                for (auto& im : produced) q.input.push_back(std::move(im));
                translated = true;
            }
            if (!translated) {
                for (auto it = q.input.begin(); it != q.input.end(); ++it) {
                    if (!Matches(it->msg, filter, lo, hi)) continue;
                    *out = it->msg;
                    if (remove && HasHooks() && InputHookDiscards(q, lk, *it)) {
                        if (it->vk) SetSyncKey(q, it->vk, it->down);
                        q.input.erase(it);
                        translated = true; // look again from the top
                        break;
                    }
                    if (remove) {
                        if (it->vk) SetSyncKey(q, it->vk, it->down);
                        q.currentText = it->text;
                        q.currentTextMsg = it->msg;
                        q.current = *out;
                        q.input.erase(it);
                    }
                    return Got;
                }
                if (!translated && q.quit) {
                    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(NowMs()), G().cursor};
                    if (remove) {
                        q.quit = false;
                        q.current = *out;
                    }
                    return Quit;
                }
            }
        }
        if (translated) continue;
        if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
            if (Window* pw = NextWindowToPaint(q, filter)) {
                *out = MSG{pw->handle, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), CursorNow()};
                if (remove) q.current = *out;
                return Got;
            }
        }
        if (lo == 0 && hi == 0 ? true : (WM_TIMER >= lo && WM_TIMER <= hi)) {
            std::lock_guard lk(q.m);
            uint64_t now = NowMs();
            Timer* best = nullptr;
            for (auto& t : q.timers) {
                if (t.due > now) continue;
                MSG probe{t.hwnd, WM_TIMER, 0, 0, 0, {}};
                if (!Matches(probe, filter, lo, hi)) continue;
                if (!best || t.due < best->due) best = &t;
            }
            if (best) {
                *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                           G().cursor};
                if (remove) {
                    best->due = now + best->period; // missed periods coalesce into this one message
                    q.current = *out;
                }
                return Got;
            }
        }
        if (!wait) return Nothing;
        std::unique_lock lk(q.m);
        if (!q.posted.empty() || !q.raw.empty() || !q.input.empty() || !q.sent.empty() || q.quit) continue;
        if (hostThread) {
            q.cv.wait_for(lk, std::chrono::milliseconds(5));
        } else if (!q.timers.empty() && !g_virtualClock) {
            uint64_t next = UINT64_MAX;
            for (auto& t : q.timers) next = std::min(next, t.due);
            uint64_t now = NowMs();
            if (next > now) q.cv.wait_for(lk, std::chrono::milliseconds(next - now));
        } else {
            q.cv.wait_for(lk, std::chrono::milliseconds(g_virtualClock ? 50 : 1000));
        }
    }
}

} // namespace win::core

using namespace win::core;

// -------------------------------------------------------------------------------------------------
// Environment
// -------------------------------------------------------------------------------------------------
void win::UseVirtualClock(bool on, DWORD startMs)
{
    g_virtualNow = startMs;
    g_virtualClock = on;
    WakeAll();
}
bool win::IsVirtualClock() { return g_virtualClock; }
DWORD win::TimerClock() { return static_cast<DWORD>(NowMs()); }
void win::AdvanceVirtualClock(DWORD ms)
{
    g_virtualNow += ms;
    WakeAll();
}
void win::SetPostedMessageLimit(size_t limit) { G().postLimit = limit; }
size_t win::PostedMessageLimit() { return G().postLimit; }
DWORD win::CurrentThreadId() { return static_cast<DWORD>(::gettid()); }

int win::AddMessageObserver(MessageObserver observer)
{
    std::lock_guard lock(g_obsMutex);
    auto list = g_observers ? std::make_shared<ObserverList>(*g_observers) : std::make_shared<ObserverList>();
    int id = g_nextObserver++;
    list->emplace_back(id, std::move(observer));
    g_observers = list;
    return id;
}

void win::RemoveMessageObserver(int cookie)
{
    std::lock_guard lock(g_obsMutex);
    if (!g_observers) return;
    auto list = std::make_shared<ObserverList>(*g_observers);
    list->erase(std::remove_if(list->begin(), list->end(), [&](auto& p) { return p.first == cookie; }), list->end());
    g_observers = list->empty() ? nullptr : list;
}

// -------------------------------------------------------------------------------------------------
// Sending and posting
// -------------------------------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            std::lock_guard lock(G().mutex);
            for (Window* w : G().topLevels) tops.push_back(w->handle);
        }
        for (HWND h : tops)
            if (IsWindow(h)) SendMessage(h, msg, wParam, lParam);
        return 0;
    }
    std::shared_ptr<ThreadQueue> q;
    WNDPROC proc;
    {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        q = w->queue;
        proc = w->proc;
    }
    if (q == CurrentQueue()) return SendHooked(proc, hwnd, msg, wParam, lParam, true);
    return SendAcross(q, hwnd, msg, wParam, lParam, -1, nullptr);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs, DWORD_PTR* result)
{
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        q = w->queue;
    }
    LRESULT r;
    if (q == CurrentQueue()) {
        r = SendMessage(hwnd, msg, wParam, lParam);
    } else {
        bool timedOut = false;
        r = SendAcross(q, hwnd, msg, wParam, lParam, static_cast<int>(std::min<UINT>(timeoutMs, INT32_MAX)), &timedOut);
        if (timedOut) {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    }
    if (q == CurrentQueue()) {
        SendMessage(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto s = std::make_shared<SentMsg>();
    *s = SentMsg{hwnd, msg, wParam, lParam, 0, false, true, nullptr};
    {
        std::lock_guard lock(q->m);
        if (q->dead) return FALSE;
        q->sent.push_back(s);
    }
    q->cv.notify_all();
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) return PostTo(CurrentQueue(), nullptr, msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::pair<HWND, std::shared_ptr<ThreadQueue>>> tops;
        {
            std::lock_guard lock(G().mutex);
            for (Window* w : G().topLevels) tops.emplace_back(w->handle, w->queue);
        }
        for (auto& [h, q] : tops) PostTo(q, h, msg, wParam, lParam);
        return TRUE;
    }
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    }
    return PostTo(q, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto q = QueueOfThread(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostTo(q, nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    auto q = CurrentQueue();
    {
        std::lock_guard lock(q->m);
        q->quit = true;
        q->quitCode = exitCode;
    }
    q->cv.notify_all();
}

UINT RegisterWindowMessage(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& g = G();
    std::lock_guard lock(g.mutex);
    std::u16string key = Fold(name);
    auto it = g.registeredMessages.find(key);
    if (it != g.registeredMessages.end()) return it->second;
    if (g.nextMessage > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = g.nextMessage++;
    g.registeredMessages[key] = id;
    return id;
}

// -------------------------------------------------------------------------------------------------
// Retrieving and dispatching
// -------------------------------------------------------------------------------------------------
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !FindOrFail(hwnd)) return -1;
    FetchResult r = Fetch(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    if (HasHooks()) CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
    return r == Quit ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) return FALSE;
    MSG tmp;
    FetchResult r = Fetch(&tmp, hwnd, filterMin, filterMax, removeFlags, false);
    if (r == Nothing) return FALSE;
    if (HasHooks()) CallHooks(WH_GETMESSAGE, HC_ACTION, removeFlags & PM_REMOVE, reinterpret_cast<LPARAM>(&tmp));
    *msg = tmp;
    return TRUE;
}

BOOL WaitMessage()
{
    MSG tmp;
    Fetch(&tmp, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only procedures of live timers are called: lParam of a posted message is outside data.
        bool known = false;
        {
            auto q = CurrentQueue();
            std::lock_guard lock(q->m);
            for (auto& t : q->timers)
                if (t.proc == proc && t.id == msg->wParam && t.hwnd == msg->hwnd) known = true;
        }
        if (!known) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMs()));
        return 0;
    }
    if (!msg->hwnd) return 0;
    WNDPROC proc;
    {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(msg->hwnd);
        if (!w) return 0;
        if (w->queue != CurrentQueue()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
        proc = w->proc;
    }
    return CallProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam, true);
}

DWORD GetQueueStatus(UINT flags)
{
    auto q = CurrentQueue();
    UINT now = 0;
    {
        std::lock_guard lock(q->m);
        if (!q->posted.empty() || q->quit) now |= QS_POSTMESSAGE;
        if (!q->sent.empty()) now |= QS_SENDMESSAGE;
        for (auto& r : q->raw) now |= r.kind == RawInput::Key ? QS_KEY : r.kind == RawInput::MouseMove ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
        for (auto& i : q->input) now |= (i.msg.message >= WM_KEYFIRST && i.msg.message <= WM_KEYLAST) ? QS_KEY : i.msg.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
        uint64_t t = NowMs();
        for (auto& tm : q->timers)
            if (tm.due <= t) now |= QS_TIMER;
    }
    if (NextWindowToPaint(*q, nullptr)) now |= QS_PAINT;
    now &= flags;
    return MAKELONG(static_cast<WORD>(now), static_cast<WORD>(now));
}

BOOL InSendMessage() { return CurrentQueue()->inSend > 0; }
LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue()->current.time); }
DWORD GetMessagePos()
{
    POINT p = CurrentQueue()->current.pt;
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}
LPARAM GetMessageExtraInfo() { return 0; }

// -------------------------------------------------------------------------------------------------
// Timers
// -------------------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    if (q != CurrentQueue()) {
        SetLastError(ERROR_ACCESS_DENIED); // timers belong to the thread that owns the window
        return 0;
    }
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    uint64_t due = NowMs() + elapseMs;
    {
        std::lock_guard lock(q->m);
        if (hwnd) {
            for (auto& t : q->timers)
                if (t.hwnd == hwnd && t.id == id) {
                    t.period = elapseMs;
                    t.due = due;
                    t.proc = proc;
                    return id == 0 ? 1 : id;
                }
            q->timers.push_back(Timer{hwnd, id, elapseMs, due, proc});
            return id == 0 ? 1 : id;
        }
        if (id) {
            for (auto& t : q->timers)
                if (!t.hwnd && t.id == id) {
                    t.period = elapseMs;
                    t.due = due;
                    t.proc = proc;
                    return id;
                }
        }
        UINT_PTR nid = g_nextThreadTimer++;
        q->timers.push_back(Timer{nullptr, nid, elapseMs, due, proc});
        id = nid;
    }
    q->cv.notify_all();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        std::lock_guard lock(G().mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    std::lock_guard lock(q->m);
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    return TRUE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    if (count > 0 && !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = CurrentQueue();
    const bool waitAll = flags & MWMO_WAITALL;
    const auto start = std::chrono::steady_clock::now();
    std::vector<bool> done(count, false);
    for (;;) {
        // Handles first: a signalled object wins over waiting input, as on the system.
        DWORD signalled = 0;
        for (DWORD i = 0; i < count; ++i) {
            if (done[i]) {
                ++signalled;
                continue;
            }
            DWORD r = WaitForSingleObject(handles[i], 0);
            if (r == WAIT_FAILED) return WAIT_FAILED;
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
                if (!waitAll) return (r == WAIT_ABANDONED ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
                done[i] = true;
                ++signalled;
            }
        }
        if (waitAll && count > 0 && signalled == count) return WAIT_OBJECT_0;
        ProcessSent(*q);
        if (HIWORD(GetQueueStatus(wakeMask | QS_SENDMESSAGE)) & wakeMask) return WAIT_OBJECT_0 + count;
        if (host::IsHostThread()) host::Pump();
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (milliseconds != INFINITE && elapsed >= static_cast<long long>(milliseconds)) return WAIT_TIMEOUT;
        std::unique_lock lk(q->m);
        q->cv.wait_for(lk, std::chrono::milliseconds(2));
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
