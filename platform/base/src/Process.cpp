#include "base/Process.h"

#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/Sync.h"
#include "base/WideCrt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

extern char** environ;

namespace {

// setenv and getenv are not safe against each other; every environment access of ours
// goes through this lock.
std::mutex& EnvMutex()
{
    static std::mutex* m = new std::mutex();
    return *m;
}

void ReapInBackground(pid_t pid)
{
    // Someone must collect the exit status, or the ended child lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

class ProcessObject : public win::WaitableObject {
public:
    explicit ProcessObject(pid_t pid) : m_pid(pid), m_pidfd(OpenPidFd(pid)) {}

    ~ProcessObject() override
    {
        if (!TryReap()) ReapInBackground(m_pid);
        if (m_pidfd >= 0) close(m_pidfd);
    }

    pid_t Pid() const { return m_pid; }

    DWORD Wait(DWORD ms) override
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
        for (;;) {
            if (TryReap()) return WAIT_OBJECT_0;
            int slice = 50;
            if (ms != INFINITE) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return WAIT_TIMEOUT;
                slice = int(std::min<long long>(left, 50));
            }
            if (m_pidfd >= 0) {
                // Readable once the child has ended; the slice bounds each sleep so a reap by
                // another waiting thread is noticed too.
                pollfd p{m_pidfd, POLLIN, 0};
                poll(&p, 1, slice);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 5)));
            }
        }
    }

    // True once the child has ended and its status is known.
    bool TryReap()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reaped) return true;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(m_pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        m_reaped = true;
        if (r < 0) {
            m_exitCode = 0;  // collected elsewhere: the status is lost
        } else if (WIFEXITED(status)) {
            m_exitCode = DWORD(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            m_exitCode = m_terminateCode ? *m_terminateCode : DWORD(128 + WTERMSIG(status));
        }
        return true;
    }

    DWORD ExitCode()
    {
        if (!TryReap()) return STILL_ACTIVE;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_exitCode;
    }

    bool Terminate(UINT code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reaped) return false;
        m_terminateCode = code;
        // Not reaped yet, so the id cannot have passed to another process.
        return kill(m_pid, SIGKILL) == 0;
    }

private:
    const pid_t m_pid;
    const int m_pidfd;
    std::mutex m_mutex;
    bool m_reaped = false;
    DWORD m_exitCode = STILL_ACTIVE;
    std::optional<DWORD> m_terminateCode;
};

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool HasFolder(std::u16string_view program)
{
    return program.find_first_of(u"\\/:") != std::u16string_view::npos;
}

// Finds the host file to run; false with the last error set.
bool ResolveProgram(std::u16string_view program, std::string& host)
{
    if (program.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (HasFolder(program)) {
        DWORD error = ERROR_FILE_NOT_FOUND;
        if (!win::WinPathToHost(program, host, &error)) {
            SetLastError(error == ERROR_INVALID_NAME ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND);
            return false;
        }
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) {
            SetLastError(win::ErrnoToWin32(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    std::vector<std::string> names{wcrt::Utf16ToUtf8(program)};
    if (program.size() > 4 && wcrt::wcsnicmp16(program.data() + program.size() - 4, u".exe", 4) == 0)
        names.push_back(wcrt::Utf16ToUtf8(program.substr(0, program.size() - 4)));
    std::string path;
    {
        std::lock_guard<std::mutex> lock(EnvMutex());
        const char* p = getenv("PATH");
        path = p ? p : "/usr/local/bin:/usr/bin:/bin";
    }
    for (const std::string& name : names) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            const std::string folder = path.substr(start, end - start);
            start = end + 1;
            // Empty and relative entries would mean the current folder: never searched.
            if (folder.empty() || folder[0] != '/') continue;
            const std::string candidate = folder + "/" + name;
            if (IsExecutableFile(candidate)) {
                host = candidate;
                return true;
            }
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

bool SameName(std::string_view a, std::string_view b, bool ignoreCase)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (ignoreCase) {
            if (x >= 'a' && x <= 'z') x = char(x - 32);
            if (y >= 'a' && y <= 'z') y = char(y - 32);
        }
        if (x != y) return false;
    }
    return true;
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Index of the entry for 'name': exact match first, then ignoring case; -1 when absent.
long FindEntry(const std::vector<std::string>& env, std::string_view name)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < env.size(); ++i)
            if (SameName(NameOf(env[i]), name, pass == 1)) return long(i);
    }
    return -1;
}

std::vector<std::string> ChildEnvironment(const win::ProcessOptions& options)
{
    std::vector<std::string> env;
    {
        std::lock_guard<std::mutex> lock(EnvMutex());
        for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    }
    for (const auto& v : options.environment) {
        const std::string name = wcrt::Utf16ToUtf8(v.name);
        if (name.empty() || name.find('=') != std::string::npos) continue;
        const long i = FindEntry(env, name);
        if (v.remove) {
            if (i >= 0) env.erase(env.begin() + i);
        } else if (i >= 0) {
            env[size_t(i)] = std::string(NameOf(env[size_t(i)])) + "=" + wcrt::Utf16ToUtf8(v.value);
        } else {
            env.push_back(name + "=" + wcrt::Utf16ToUtf8(v.value));
        }
    }
    return env;
}

DWORD SpawnError(int err)
{
    switch (err) {
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOTDIR: return ERROR_DIRECTORY;
    default: return win::ErrnoToWin32(err);
    }
}

// Starts the child; its pid, or -1 with the last error set.
pid_t Spawn(std::u16string_view program, const std::vector<std::u16string>& arguments,
            const win::ProcessOptions& options)
{
    std::string host;
    if (!ResolveProgram(program, host)) return -1;

    std::string folder;
    if (!options.workingFolder.empty()) {
        struct stat st {};
        if (!win::WinPathToHost(options.workingFolder, folder) || stat(folder.c_str(), &st) != 0
            || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return -1;
        }
    } else {
        // The program's current folder is kept in internal form, not in the host's.
        win::WinPathToHost(win::GetCurrentWinFolder(), folder);
    }

    // argv[0] as a host program would see it: the host path, or the bare name as given.
    std::vector<std::string> args{HasFolder(program) ? host : wcrt::Utf16ToUtf8(program)};
    for (const auto& a : arguments) args.push_back(wcrt::Utf16ToUtf8(a));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (options.discardOutput || options.detached) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (options.discardOutput) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
    }
    const int wanted[3] = {options.stdInput, options.stdOutput, options.stdError};
    for (int target = 0; target < 3; ++target) {
        if (wanted[target] >= 0) posix_spawn_file_actions_adddup2(&actions, wanted[target], target);
    }
    // Descriptors opened without close-on-exec elsewhere in the program stay here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Signal dispositions this process ignores (the GUI toolkit ignores SIGPIPE) and its mask
    // would otherwise be inherited; the child starts clean.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.detached) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, host.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(SpawnError(rc));
        return -1;
    }
    return pid;
}

// Windows variables the host lacks, answered from the configuration.
bool PseudoVariable(std::u16string_view name, std::u16string& value)
{
    auto is = [&](const char16_t* n) {
        return name.size() == wcrt::wcslen16(n) && wcrt::wcsnicmp16(name.data(), n, name.size()) == 0;
    };
    auto folder = [](std::u16string f) {
        if (f.size() > 3 && f.back() == u'\\') f.pop_back();
        return f;
    };
    PlatformConfig& c = PlatformConfig::Instance();
    if (is(u"APPDATA")) value = folder(c.RoamingAppDataFolder());
    else if (is(u"TEMP") || is(u"TMP")) value = folder(c.TempFolder());
    else if (is(u"USERPROFILE")) value = folder(c.HomeFolder());
    else if (is(u"ALLUSERSPROFILE") || is(u"PROGRAMDATA")) value = folder(c.AllUsersAppDataFolder());
    else if (is(u"SystemDrive")) value = u"C:";
    else return false;
    return true;
}

} // namespace

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

DWORD GetProcessId(HANDLE process)
{
    auto p = win::LookupHandleAs<ProcessObject>(process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(p->Pid());
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto p = win::LookupHandleAs<ProcessObject>(process);
    if (!p || !exitCode) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = p->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto p = win::LookupHandleAs<ProcessObject>(process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!p->Terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    std::u16string value;
    if (!name || !win::GetEnvironmentVariable(name, value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    if (!buffer || value.size() >= size) return DWORD(value.size() + 1);
    std::memcpy(buffer, value.data(), value.size() * sizeof(char16_t));
    buffer[value.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(value.size());
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    if (!name || !*name || wcrt::wcschr16(name, u'=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string n = wcrt::Utf16ToUtf8(name);
    std::lock_guard<std::mutex> lock(EnvMutex());
    // An existing variable keeps its spelling, as one variable whatever the case.
    std::string target = n;
    if (!getenv(n.c_str())) {
        for (char** e = environ; e && *e; ++e) {
            std::string_view entry(*e);
            if (SameName(NameOf(entry), n, true)) {
                target = std::string(NameOf(entry));
                break;
            }
        }
    }
    const int rc = value ? setenv(target.c_str(), wcrt::Utf16ToUtf8(value).c_str(), 1) : unsetenv(target.c_str());
    if (rc != 0) {
        SetLastError(win::ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string out = win::ExpandEnvironmentStrings(source);
    const DWORD needed = DWORD(out.size() + 1);
    if (destination && size >= needed) {
        std::memcpy(destination, out.data(), out.size() * sizeof(char16_t));
        destination[out.size()] = 0;
    } else if (destination && size > 0) {
        destination[0] = 0;
    }
    return needed;
}

namespace win {

bool GetEnvironmentVariable(std::u16string_view name, std::u16string& value)
{
    value.clear();
    if (name.empty() || name.find(u'=') != std::u16string_view::npos) return false;
    const std::string n = wcrt::Utf16ToUtf8(name);
    {
        std::lock_guard<std::mutex> lock(EnvMutex());
        const char* exact = getenv(n.c_str());
        if (exact) {
            value = wcrt::Utf8ToUtf16(exact);
            return true;
        }
        for (char** e = environ; e && *e; ++e) {
            std::string_view entry(*e);
            if (SameName(NameOf(entry), n, true) && entry.size() > NameOf(entry).size()) {
                value = wcrt::Utf8ToUtf16(entry.substr(NameOf(entry).size() + 1));
                return true;
            }
        }
    }
    return PseudoVariable(name, value);
}

std::u16string ExpandEnvironmentStrings(std::u16string_view source)
{
    std::u16string out;
    size_t i = 0;
    while (i < source.size()) {
        const size_t open = source.find(u'%', i);
        if (open == std::u16string_view::npos) {
            out.append(source.substr(i));
            break;
        }
        out.append(source.substr(i, open - i));
        const size_t close = source.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(source.substr(open));
            break;
        }
        std::u16string value;
        const std::u16string_view name = source.substr(open + 1, close - open - 1);
        if (!name.empty() && GetEnvironmentVariable(name, value)) {
            out += value;
            i = close + 1;
        } else {
            // Not a variable: the first '%' stays text and the second may open a name.
            out.push_back(u'%');
            i = open + 1;
        }
    }
    return out;
}

HANDLE StartProcess(std::u16string_view program, const std::vector<std::u16string>& arguments,
                    const ProcessOptions& options, DWORD* processId)
{
    if (processId) *processId = 0;
    const pid_t pid = Spawn(program, arguments, options);
    if (pid < 0) return nullptr;
    if (processId) *processId = DWORD(pid);
    if (options.detached) {
        ReapInBackground(pid);
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    return InsertHandle(std::make_shared<ProcessObject>(pid));
}

std::u16string QuoteArgument(std::u16string_view argument)
{
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

std::u16string BuildCommandLine(const std::vector<std::u16string>& arguments)
{
    std::u16string out;
    for (const auto& a : arguments) {
        if (!out.empty()) out.push_back(u' ');
        out += QuoteArgument(a);
    }
    return out;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view text, bool firstIsProgram)
{
    std::vector<std::u16string> out;
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    if (firstIsProgram) {
        while (i < n && blank(text[i])) ++i;
        if (i < n) {
            std::u16string program;
            if (text[i] == u'"') {
                ++i;
                while (i < n && text[i] != u'"') program.push_back(text[i++]);
                if (i < n) ++i;
            } else {
                while (i < n && !blank(text[i])) program.push_back(text[i++]);
            }
            out.push_back(program);
        }
    }
    for (;;) {
        while (i < n && blank(text[i])) ++i;
        if (i >= n) break;
        std::u16string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(text[i]))) {
            if (text[i] == u'\\') {
                size_t count = 0;
                while (i < n && text[i] == u'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg.push_back(u'"');
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
                continue;
            }
            if (text[i] == u'"') {
                if (quoted && i + 1 < n && text[i + 1] == u'"') {
                    arg.push_back(u'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(text[i++]);
        }
        out.push_back(arg);
    }
    return out;
}

bool StartDetachedProcess(std::u16string_view program, const std::vector<std::u16string>& arguments,
                          const ProcessOptions& options, DWORD* processId)
{
    ProcessOptions detached = options;
    detached.detached = true;
    if (processId) *processId = 0;
    const pid_t pid = Spawn(program, arguments, detached);
    if (pid < 0) return false;
    if (processId) *processId = DWORD(pid);
    ReapInBackground(pid);
    return true;
}

} // namespace win
