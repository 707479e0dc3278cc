// The POSIX-style thread layer on POSIX threads.
//
// It keeps its own algorithms rather than passing through to pthread_cond_*: waiters are
// woken strictly first in, first out, a waiter that times out while a wake-up is on its way
// reports being woken, and the result codes (60 for a time-out) are the layer's own.
#include "Fundament/mell_pthread.h"

#include "base/Time.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer does not see through sem_clockwait; tell it that a successful wait
// pairs with the sem_post that ended it.
extern "C" void __tsan_acquire(void* address);
#define MELL_WAIT_ACQUIRED(sem) __tsan_acquire(sem)
#else
#define MELL_WAIT_ACQUIRED(sem) ((void)(sem))
#endif

namespace {

constexpr int kOk = 0;
constexpr int kFailed = -1;

// A lock created on first use by whoever finds a static initialiser in the handle.
void* const kStaticInitialiser = reinterpret_cast<void*>(~uintptr_t(0));

// Every mutex is recursive. A condition record starts with the same lock type, so one
// routine destroys both.
struct LockObject {
    pthread_mutex_t lock;
};

struct Waiter {
    Waiter* previous;
    Waiter* next;
    sem_t* wake;
    bool signalled;
};

struct ConditionRecord {
    pthread_mutex_t lock;
    Waiter* first;
    Waiter* last;
    uint32_t generation;
};

pthread_mutex_t g_threadTableLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t g_lazyInitLock = PTHREAD_MUTEX_INITIALIZER;

std::map<mell_pthread_t, pthread_t>& ThreadTable()
{
    // Never destroyed: threads may still be joined while the process unwinds.
    static auto* table = new std::map<mell_pthread_t, pthread_t>();
    return *table;
}

bool InitRecursiveLock(pthread_mutex_t* lock)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const bool ok = pthread_mutex_init(lock, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

void* LoadHandle(void* const* handle)
{
    return __atomic_load_n(handle, __ATOMIC_ACQUIRE);
}

void StoreHandle(void** handle, void* value)
{
    __atomic_store_n(handle, value, __ATOMIC_RELEASE);
}

// Creates the object behind a statically initialised handle, once, under the
// lazy-initialisation lock.
template <typename Init>
void* LiveHandle(void** handle, Init init)
{
    void* current = LoadHandle(handle);
    if (current != kStaticInitialiser)
        return current;
    pthread_mutex_lock(&g_lazyInitLock);
    if (LoadHandle(handle) == kStaticInitialiser) {
        void* created = nullptr;
        if (init(&created) == kOk)
            StoreHandle(handle, created);
    }
    current = LoadHandle(handle);
    pthread_mutex_unlock(&g_lazyInitLock);
    return current == kStaticInitialiser ? nullptr : current;
}

// ---- per-thread wake semaphores -----------------------------------------------------------

mell_pthread_once_t g_wakeSlotOnce = MELL_PTHREAD_ONCE_INIT;
pthread_key_t g_wakeSlot;
bool g_wakeSlotAllocated = false;

void DestroyWakeSemaphore(void* value)
{
    auto* sem = static_cast<sem_t*>(value);
    sem_destroy(sem);
    delete sem;
}

void AllocateWakeSlot()
{
    // A thread that was not started by this layer releases its semaphore when it ends.
    g_wakeSlotAllocated = pthread_key_create(&g_wakeSlot, DestroyWakeSemaphore) == 0;
}

bool WakeSlotAllocated()
{
    return __atomic_load_n(&g_wakeSlotOnce.done, __ATOMIC_ACQUIRE) != 0 && g_wakeSlotAllocated;
}

sem_t* ThreadWakeSemaphore()
{
    mell_pthread_once(&g_wakeSlotOnce, AllocateWakeSlot);
    if (!g_wakeSlotAllocated)
        return nullptr;
    auto* sem = static_cast<sem_t*>(pthread_getspecific(g_wakeSlot));
    if (sem)
        return sem;
    sem = new (std::nothrow) sem_t;
    if (!sem)
        return nullptr;
    if (sem_init(sem, 0, 0) != 0) {
        delete sem;
        return nullptr;
    }
    if (pthread_setspecific(g_wakeSlot, sem) != 0) {
        DestroyWakeSemaphore(sem);
        return nullptr;
    }
    return sem;
}

void CloseThreadWakeSemaphore()
{
    if (!WakeSlotAllocated())
        return;
    if (auto* sem = static_cast<sem_t*>(pthread_getspecific(g_wakeSlot))) {
        pthread_setspecific(g_wakeSlot, nullptr);
        DestroyWakeSemaphore(sem);
    }
}

void WaitForever(sem_t* sem)
{
    while (sem_wait(sem) != 0 && errno == EINTR) {
    }
}

// Waits up to 'milliseconds' on the monotonic clock; false when the time ran out.
bool WaitFor(sem_t* sem, int64_t milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>((milliseconds % 1000) * 1000000);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) == 0) {
            MELL_WAIT_ACQUIRED(sem);
            return true;
        }
        if (errno == ETIMEDOUT)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Wall-clock time in 100-ns units since 1601-01-01.
int64_t NowAsFileTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(wintime::ToTicks(wintime::TimespecToFileTime(now)));
}

// Milliseconds from now until the absolute time, rounded to the nearest; 0 when past.
// Kept in 64 bits: a deadline more than 24 days away must not wrap into a time-out.
int64_t MillisecondsUntil(const mell_timespec& abstime)
{
    const int64_t target =
        int64_t(abstime.tv_sec) * int64_t(wintime::kTicksPerSecond) + int64_t(wintime::kUnixEpochTicks);
    const int64_t difference = target - NowAsFileTime();
    const int64_t limit = (difference * 100 + abstime.tv_nsec + 500000) / 1000000;
    return limit < 0 ? 0 : limit;
}

// ---- threads ------------------------------------------------------------------------------

struct StartRecord {
    void* (*routine)(void*);
    void* argument;
    mell_pthread_t id;
    sem_t started;   // the new thread has written its id
    sem_t go;        // the creator has entered the thread in the table
    sem_t copied;    // the new thread no longer needs the record
};

mell_pthread_t CurrentThreadId()
{
    return static_cast<mell_pthread_t>(syscall(SYS_gettid));
}

void* ExitCode(void* value)
{
    // Exit codes are 32-bit; a joiner sees them zero-extended.
    return reinterpret_cast<void*>(uintptr_t(uint32_t(reinterpret_cast<uintptr_t>(value))));
}

void* Trampoline(void* raw)
{
    auto* record = static_cast<StartRecord*>(raw);
    record->id = CurrentThreadId();
    sem_post(&record->started);
    WaitForever(&record->go);
    void* (*routine)(void*) = record->routine;
    void* argument = record->argument;
    sem_post(&record->copied);

    ThreadWakeSemaphore();
    void* result = routine(argument);
    CloseThreadWakeSemaphore();
    return ExitCode(result);
}

} // namespace

extern "C" {

int mell_pthread_create(mell_pthread_t* thread, const mell_pthread_attr_t*, void* (*start)(void*), void* arg)
{
    if (!thread || !start)
        return kFailed;
    auto* record = new (std::nothrow) StartRecord{start, arg, 0, {}, {}, {}};
    if (!record)
        return kFailed;
    sem_init(&record->started, 0, 0);
    sem_init(&record->go, 0, 0);
    sem_init(&record->copied, 0, 0);
    const auto release = [record] {
        sem_destroy(&record->started);
        sem_destroy(&record->go);
        sem_destroy(&record->copied);
        delete record;
    };

    pthread_t handle;
    if (pthread_create(&handle, nullptr, Trampoline, record) != 0) {
        release();
        return kFailed;
    }
    // The new thread holds until its table entry exists, as if it had been started
    // suspended.
    WaitForever(&record->started);
    const mell_pthread_t id = record->id;
    pthread_mutex_lock(&g_threadTableLock);
    try {
        ThreadTable().emplace(id, handle);   // an existing entry is kept
    } catch (const std::bad_alloc&) {
    }
    pthread_mutex_unlock(&g_threadTableLock);
    sem_post(&record->go);
    WaitForever(&record->copied);
    release();
    *thread = id;
    return kOk;
}

void mell_pthread_exit(void* value)
{
    CloseThreadWakeSemaphore();
    pthread_exit(ExitCode(value));
}

int mell_pthread_join(mell_pthread_t thread, void** value)
{
    pthread_mutex_lock(&g_threadTableLock);
    auto& table = ThreadTable();
    auto it = table.find(thread);
    const bool found = it != table.end();
    pthread_t handle{};
    if (found) {
        handle = it->second;
        table.erase(it);
    }
    pthread_mutex_unlock(&g_threadTableLock);
    // A thread that is not in the table cannot be opened by its id here.
    if (!found)
        return kFailed;
    void* result = nullptr;
    if (pthread_join(handle, &result) != 0)
        return kFailed;
    if (value)
        *value = ExitCode(result);
    return kOk;
}

int mell_pthread_detach(mell_pthread_t thread)
{
    pthread_mutex_lock(&g_threadTableLock);
    auto& table = ThreadTable();
    auto it = table.find(thread);
    if (it == table.end()) {
        pthread_mutex_unlock(&g_threadTableLock);
        return kFailed;
    }
    const pthread_t handle = it->second;
    table.erase(it);
    pthread_mutex_unlock(&g_threadTableLock);
    return pthread_detach(handle) == 0 ? kOk : kFailed;
}

mell_pthread_t mell_pthread_self(void)
{
    return CurrentThreadId();
}

// ---- mutexes ------------------------------------------------------------------------------

int mell_pthread_mutex_init(mell_pthread_mutex_t* mutex, const mell_pthread_mutexattr_t*)
{
    if (!mutex)
        return kFailed;
    auto* object = static_cast<LockObject*>(std::malloc(sizeof(LockObject)));
    if (!object)
        return kFailed;
    if (!InitRecursiveLock(&object->lock)) {
        std::free(object);
        return kFailed;
    }
    *mutex = object;
    return kOk;
}

int mell_pthread_mutex_destroy(mell_pthread_mutex_t* mutex)
{
    if (!mutex)
        return kOk;
    void* object = *mutex;
    if (object && object != kStaticInitialiser) {
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(object));
        std::free(object);
    }
    *mutex = nullptr;
    return kOk;
}

// The lock behind a handle, created on first use for a statically initialised one.
static LockObject* LiveMutex(mell_pthread_mutex_t* mutex)
{
    if (!mutex)
        return nullptr;
    return static_cast<LockObject*>(
        LiveHandle(mutex, [](void** out) { return mell_pthread_mutex_init(out, nullptr); }));
}

int mell_pthread_mutex_lock(mell_pthread_mutex_t* mutex)
{
    LockObject* object = LiveMutex(mutex);
    if (!object)
        return kFailed;
    pthread_mutex_lock(&object->lock);
    return kOk;
}

int mell_pthread_mutex_unlock(mell_pthread_mutex_t* mutex)
{
    LockObject* object = LiveMutex(mutex);
    if (!object)
        return kFailed;
    pthread_mutex_unlock(&object->lock);
    return kOk;
}

int mell_pthread_mutexattr_init(mell_pthread_mutexattr_t*)
{
    return kOk;
}

int mell_pthread_mutexattr_settype(mell_pthread_mutexattr_t*, int)
{
    return kOk;
}

// ---- condition variables ------------------------------------------------------------------

int mell_pthread_cond_init(mell_pthread_cond_t* cond, const mell_pthread_condattr_t*)
{
    if (!cond)
        return kFailed;
    auto* record = static_cast<ConditionRecord*>(std::malloc(sizeof(ConditionRecord)));
    if (!record)
        return kFailed;
    if (!InitRecursiveLock(&record->lock)) {
        std::free(record);
        return kFailed;
    }
    record->first = nullptr;
    record->last = nullptr;
    record->generation = 0;
    *cond = record;
    return kOk;
}

int mell_pthread_cond_destroy(mell_pthread_cond_t* cond)
{
    return mell_pthread_mutex_destroy(cond);
}

static ConditionRecord* LiveCondition(mell_pthread_cond_t* cond)
{
    if (!cond)
        return nullptr;
    return static_cast<ConditionRecord*>(
        LiveHandle(cond, [](void** out) { return mell_pthread_cond_init(out, nullptr); }));
}

// limit < 0 waits without a time limit.
static int WaitOnCondition(ConditionRecord* record, mell_pthread_mutex_t* mutex, const mell_timespec* abstime)
{
    sem_t* wake = ThreadWakeSemaphore();
    if (!wake)
        return kFailed;
    auto* lock = static_cast<LockObject*>(mutex ? LoadHandle(mutex) : nullptr);
    if (!lock || lock == kStaticInitialiser)
        return kFailed;

    Waiter self{nullptr, nullptr, wake, false};
    pthread_mutex_lock(&record->lock);
    self.previous = record->last;
    if (record->last)
        record->last->next = &self;
    else
        record->first = &self;
    record->last = &self;
    const uint32_t generation = record->generation;
    pthread_mutex_unlock(&record->lock);
    pthread_mutex_unlock(&lock->lock);

    bool timedOut = false;
    if (!abstime) {
        WaitForever(wake);
    } else if (!WaitFor(wake, MillisecondsUntil(*abstime))) {
        pthread_mutex_lock(&record->lock);
        if (!self.signalled && generation == record->generation) {
            if (self.previous)
                self.previous->next = self.next;
            else
                record->first = self.next;
            if (self.next)
                self.next->previous = self.previous;
            else
                record->last = self.previous;
            timedOut = true;
        }
        pthread_mutex_unlock(&record->lock);
        // A wake-up is already on its way to this waiter: take it, so that the semaphore
        // is clear for the next wait, and report being woken.
        if (!timedOut)
            WaitForever(wake);
    }

    pthread_mutex_lock(&lock->lock);
    return timedOut ? MELL_PTHREAD_TIMEDOUT : kOk;
}

int mell_pthread_cond_wait(mell_pthread_cond_t* cond, mell_pthread_mutex_t* mutex)
{
    ConditionRecord* record = LiveCondition(cond);
    if (!record)
        return kFailed;
    return WaitOnCondition(record, mutex, nullptr);
}

int mell_pthread_cond_timedwait(mell_pthread_cond_t* cond, mell_pthread_mutex_t* mutex, const mell_timespec* abstime)
{
    ConditionRecord* record = LiveCondition(cond);
    if (!record || !abstime)
        return kFailed;
    return WaitOnCondition(record, mutex, abstime);
}

int mell_pthread_cond_signal(mell_pthread_cond_t* cond)
{
    ConditionRecord* record = LiveCondition(cond);
    if (!record)
        return kFailed;
    pthread_mutex_lock(&record->lock);
    Waiter* waiter = record->first;
    sem_t* wake = nullptr;
    if (waiter) {
        record->first = waiter->next;
        if (record->first)
            record->first->previous = nullptr;
        else
            record->last = nullptr;
        waiter->signalled = true;
        // Read before the lock goes: the record lives on the waiter's stack.
        wake = waiter->wake;
    }
    pthread_mutex_unlock(&record->lock);
    if (wake)
        sem_post(wake);
    return kOk;
}

int mell_pthread_cond_broadcast(mell_pthread_cond_t* cond)
{
    ConditionRecord* record = LiveCondition(cond);
    if (!record)
        return kFailed;
    pthread_mutex_lock(&record->lock);
    Waiter* waiter = record->first;
    record->first = nullptr;
    record->last = nullptr;
    ++record->generation;
    pthread_mutex_unlock(&record->lock);
    while (waiter) {
        Waiter* next = waiter->next;   // the record disappears once its thread resumes
        sem_post(waiter->wake);
        waiter = next;
    }
    return kOk;
}

// ---- keys and once ------------------------------------------------------------------------

int mell_pthread_key_create(mell_pthread_key_t* key, void (*destructor)(void*))
{
    if (!key || destructor)
        return kFailed;
    pthread_key_t index;
    if (pthread_key_create(&index, nullptr) != 0)
        return kFailed;
    *key = static_cast<mell_pthread_key_t>(index);
    return kOk;
}

int mell_pthread_key_delete(mell_pthread_key_t key)
{
    return pthread_key_delete(static_cast<pthread_key_t>(key)) == 0 ? kOk : kFailed;
}

void* mell_pthread_getspecific(mell_pthread_key_t key)
{
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}

int mell_pthread_setspecific(mell_pthread_key_t key, const void* value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0 ? kOk : kFailed;
}

int mell_pthread_once(mell_pthread_once_t* once, void (*init)(void))
{
    if (!once || !init)
        return MELL_PTHREAD_EINVAL;
    if (__atomic_load_n(&once->done, __ATOMIC_ACQUIRE))
        return kOk;
    if (__atomic_add_fetch(&once->counter, 1, __ATOMIC_ACQ_REL) == 0) {
        init();
        __atomic_store_n(&once->done, 1, __ATOMIC_RELEASE);
    } else {
        while (!__atomic_load_n(&once->done, __ATOMIC_ACQUIRE))
            sched_yield();
    }
    return kOk;
}

} // extern "C"
