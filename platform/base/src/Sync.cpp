#include "base/Sync.h"

#include "base/LastError.h"
#include "base/WideCrt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Object names are case-sensitive; the session prefixes mean nothing on this host.
std::u16string StripNamespace(std::u16string_view name)
{
    for (std::u16string_view prefix : {std::u16string_view(u"Local\\"), std::u16string_view(u"Global\\")}) {
        if (name.substr(0, prefix.size()) == prefix) return std::u16string(name.substr(prefix.size()));
    }
    return std::u16string(name);
}

// A file-name-safe, collision-free spelling of an object name.
std::string EncodeName(std::u16string_view name)
{
    const std::string utf8 = wcrt::Utf16ToUtf8(name);
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += char(c);
        } else {
            char buf[4];
            snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    if (out.size() > 160) {
        uint64_t h = 1469598103934665603ULL;
        for (unsigned char c : utf8) h = (h ^ c) * 1099511628211ULL;
        char buf[24];
        snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
        out = out.substr(0, 140) + buf;
    }
    return out;
}

bool SafeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat: a symbolic link planted in a shared folder must not redirect our lock files, and
    // nobody else may be able to add or replace files in it.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && (st.st_mode & 022) == 0;
}

// Opens (creating) a lock file in the runtime folder; -1 with the last error set.
int OpenLockFile(const std::string& fileName)
{
    const std::string folder = win::RuntimeFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    const std::string path = folder + "/" + fileName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) SetLastError(win::ErrnoToWin32(errno));
    return fd;
}

// Byte-range locks that belong to the open file (not to the process), so two descriptors of
// one process exclude each other just as two processes do, and the host drops them when the
// process dies.
bool RangeLock(int fd, off_t start, short type, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Byte offsets in a mutex lock file.
constexpr off_t kGuardByte = 0;     // held briefly while opening: makes "did it exist?" atomic
constexpr off_t kPresenceByte = 1;  // shared by every process that has the mutex open
constexpr off_t kOwnerByte = 2;     // exclusive while a thread of some process owns the mutex
constexpr off_t kMarkerOffset = 0;  // data byte: '1' while owned, to detect an owner that died

// Events --------------------------------------------------------------------------------------

class EventObject : public win::WaitableObject {
public:
    EventObject(bool manual, bool initial) : m_manual(manual), m_signalled(initial) {}

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        if (m_manual) {
            m_cv.notify_all();
        } else {
            m_cv.notify_one();
        }
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
    }

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto ready = [this] { return m_signalled; };
        if (ms == INFINITE) {
            m_cv.wait(lock, ready);
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
            return WAIT_TIMEOUT;
        }
        if (!m_manual) m_signalled = false;
        return WAIT_OBJECT_0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const bool m_manual;
    bool m_signalled;
};

struct EventRegistry {
    std::mutex mutex;
    std::map<std::u16string, std::weak_ptr<EventObject>> named;
};

EventRegistry& Events()
{
    static EventRegistry* registry = new EventRegistry();
    return *registry;
}

// Mutexes -------------------------------------------------------------------------------------

// One per mutex per process; every handle to the mutex in this process shares it.
class MutexState;
void NoteOwned(const std::shared_ptr<MutexState>& state);
void NoteReleased(const MutexState* state);

class MutexState : public std::enable_shared_from_this<MutexState> {
public:
    explicit MutexState(int fd) : m_fd(fd) {}
    ~MutexState()
    {
        if (m_fd >= 0) close(m_fd);  // drops this process's presence and any ownership
    }

    DWORD Acquire(DWORD ms)
    {
        const auto me = std::this_thread::get_id();
        const auto deadline = ms == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_owner == me) {
            ++m_count;
            return WAIT_OBJECT_0;
        }
        auto free = [this] { return m_owner == std::thread::id(); };
        if (ms == INFINITE) {
            m_cv.wait(lock, free);
        } else if (!m_cv.wait_until(lock, deadline, free)) {
            return WAIT_TIMEOUT;
        }
        // This thread now holds the claim inside the process; other processes are next.
        m_owner = me;
        m_count = 0;
        if (m_fd < 0) {
            m_count = 1;
            const bool abandoned = m_abandoned;
            m_abandoned = false;
            lock.unlock();
            NoteOwned(shared_from_this());
            return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        }
        lock.unlock();
        const bool got = LockOwnerByte(deadline, ms == INFINITE);
        bool abandoned = false;
        if (got) {
            char marker = 0;
            abandoned = pread(m_fd, &marker, 1, kMarkerOffset) == 1 && marker == '1';
            const char owned = '1';
            (void)!pwrite(m_fd, &owned, 1, kMarkerOffset);
        }
        lock.lock();
        if (!got) {
            m_owner = std::thread::id();
            lock.unlock();
            m_cv.notify_one();
            return WAIT_TIMEOUT;
        }
        m_count = 1;
        abandoned = abandoned || m_abandoned;
        m_abandoned = false;
        lock.unlock();
        NoteOwned(shared_from_this());
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    bool Release()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_owner != std::this_thread::get_id() || m_count == 0) return false;
        if (--m_count > 0) return true;
        if (m_fd >= 0) {
            const char free = '0';
            (void)!pwrite(m_fd, &free, 1, kMarkerOffset);
            RangeLock(m_fd, kOwnerByte, F_UNLCK, false);
        }
        m_owner = std::thread::id();
        lock.unlock();
        m_cv.notify_one();
        NoteReleased(this);
        return true;
    }

    // The owning thread is ending without having released the mutex: the next thread or
    // process to get it is told so (WAIT_ABANDONED) instead of waiting for ever.
    void Abandon()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_owner != std::this_thread::get_id()) return;
        m_count = 0;
        m_abandoned = true;
        if (m_fd >= 0) RangeLock(m_fd, kOwnerByte, F_UNLCK, false);  // the marker stays '1'
        m_owner = std::thread::id();
        lock.unlock();
        m_cv.notify_one();
    }

private:
    bool LockOwnerByte(Clock::time_point deadline, bool forever)
    {
        if (forever) return RangeLock(m_fd, kOwnerByte, F_WRLCK, true);
        // The host has no timed lock; poll with a short, growing pause.
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (RangeLock(m_fd, kOwnerByte, F_WRLCK, false)) return true;
            if (errno != EAGAIN && errno != EACCES) return false;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    unsigned m_count = 0;
    bool m_abandoned = false;
};

// The mutexes the current thread owns, abandoned when the thread ends.
struct OwnedMutexes {
    std::vector<std::weak_ptr<MutexState>> states;
    ~OwnedMutexes()
    {
        for (auto& weak : states)
            if (auto state = weak.lock()) state->Abandon();
    }
};

OwnedMutexes& Owned()
{
    thread_local OwnedMutexes owned;
    return owned;
}

void NoteOwned(const std::shared_ptr<MutexState>& state) { Owned().states.push_back(state); }

void NoteReleased(const MutexState* state)
{
    auto& states = Owned().states;
    bool removed = false;
    states.erase(std::remove_if(states.begin(), states.end(),
                                [&](const std::weak_ptr<MutexState>& weak) {
                                    const auto locked = weak.lock();
                                    if (!locked) return true;
                                    if (removed || locked.get() != state) return false;
                                    removed = true;
                                    return true;
                                }),
                 states.end());
}

class MutexObject : public win::WaitableObject {
public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : m_state(std::move(state)) {}
    DWORD Wait(DWORD ms) override { return m_state->Acquire(ms); }
    bool Release() { return m_state->Release(); }

private:
    std::shared_ptr<MutexState> m_state;
};

struct MutexRegistry {
    std::mutex mutex;
    std::map<std::u16string, std::weak_ptr<MutexState>> named;
};

MutexRegistry& Mutexes()
{
    static MutexRegistry* registry = new MutexRegistry();
    return *registry;
}

// Opens the per-process state of a named mutex. 'existed' tells whether any process
// (this one included) had it open before.
std::shared_ptr<MutexState> OpenNamedMutex(const std::u16string& name, bool& existed)
{
    MutexRegistry& reg = Mutexes();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (auto state = reg.named[name].lock()) {
        existed = true;
        return state;
    }
    const int fd = OpenLockFile("mutex-" + EncodeName(name) + ".lock");
    if (fd < 0) return nullptr;
    // Under the guard byte nobody else is between "test" and "join", so the answer holds.
    if (!RangeLock(fd, kGuardByte, F_WRLCK, true)) {
        SetLastError(win::ErrnoToWin32(errno));
        close(fd);
        return nullptr;
    }
    existed = !RangeLock(fd, kPresenceByte, F_WRLCK, false);
    const bool joined = RangeLock(fd, kPresenceByte, F_RDLCK, true);
    RangeLock(fd, kGuardByte, F_UNLCK, false);
    if (!joined) {
        SetLastError(win::ErrnoToWin32(errno));
        close(fd);
        return nullptr;
    }
    auto state = std::make_shared<MutexState>(fd);
    reg.named[name] = state;
    return state;
}

} // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    std::shared_ptr<EventObject> event;
    bool existed = false;
    if (name && *name) {
        EventRegistry& reg = Events();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto& slot = reg.named[StripNamespace(name)];
        event = slot.lock();
        existed = event != nullptr;
        if (!event) {
            event = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
            slot = event;
        }
    } else {
        event = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    }
    HANDLE h = win::InsertHandle(event);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL SetEvent(HANDLE event)
{
    auto e = win::LookupHandleAs<EventObject>(event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto e = win::LookupHandleAs<EventObject>(event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    e->Reset();
    return TRUE;
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name)
{
    std::shared_ptr<MutexState> state;
    bool existed = false;
    if (name && *name) {
        state = OpenNamedMutex(StripNamespace(name), existed);
        if (!state) return nullptr;
    } else {
        state = std::make_shared<MutexState>(-1);
    }
    auto object = std::make_shared<MutexObject>(state);
    // The creator may take it at once; a caller that merely opened an existing one may not.
    if (initialOwner && !existed) object->Wait(INFINITE);
    HANDLE h = win::InsertHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto m = win::LookupHandleAs<MutexObject>(mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!m->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto w = win::LookupHandleAs<win::WaitableObject>(handle);
    if (!w) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return w->Wait(milliseconds);
}

namespace win {

std::string RuntimeFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/webzell";
        if (SafeFolder(folder)) return folder;
    }
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string folder = base + "/webzell-" + std::to_string(getuid());
    return SafeFolder(folder) ? folder : std::string();
}

SingleInstance::SingleInstance(const std::u16string& name)
{
    m_fd = OpenLockFile("instance-" + EncodeName(StripNamespace(name)) + ".lock");
    if (m_fd < 0) {
        // Without a lock folder we cannot know; let this copy run rather than none.
        m_first = true;
        return;
    }
    m_first = RangeLock(m_fd, 0, F_WRLCK, false);
    if (!m_first && errno != EAGAIN && errno != EACCES) {
        m_first = true;  // the lock itself failed: as above
        return;
    }
    if (!m_first) {
        close(m_fd);
        m_fd = -1;
    }
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0) close(m_fd);
}

} // namespace win
