// Synchronisation objects in the shape of the Win32 calls: events, mutexes (named ones work
// across the user's processes), waiting with a time-out, and a single-instance guard.
//
// Handles live in the common handle table (base/FileApi.h), so CloseHandle closes them.
#pragma once

#include "base/FileApi.h"
#include "base/WinTypes.h"

#include <memory>
#include <string>

namespace win {

// A handle that WaitForSingleObject can wait on.
class WaitableObject : public KernelObject {
public:
    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (with the last error set).
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

} // namespace win

// Events. A named event is shared by every CreateEventW of that name in this process: the
// later calls get a new handle to the same event and ERROR_ALREADY_EXISTS (their manual-reset
// and initial-state arguments are ignored, as Win32 does).
HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes: recursive, owned by a thread. A named mutex is shared by the user's processes
// through lock files in the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder in
// /tmp); "Local\" and "Global\" prefixes are accepted and ignored. GetLastError is
// ERROR_ALREADY_EXISTS after CreateMutexW when any process had the name open already; the
// initial ownership is then not taken. A mutex whose owning thread ended, or whose owning
// process died, is acquired with WAIT_ABANDONED.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// INFINITE waits for ever. Processes (base/Process.h) are signalled when they end.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

namespace win {

// "Is another copy of the program already running for this user?" The first instance to
// claim a name keeps it until it is destroyed or the process ends (even by a crash); every
// later claimant learns that it is not first.
class SingleInstance {
public:
    explicit SingleInstance(const std::u16string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool IsFirst() const { return m_first; }

private:
    int m_fd = -1;
    bool m_first = false;
};

// The folder holding the lock files of named objects (host path, created on first use with
// access for the user alone); empty when no safe folder could be made.
std::string RuntimeFolder();

} // namespace win
