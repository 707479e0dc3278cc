#include "Utility/CrashReport.h"

#include "Utility/ConfigFolder.h"
#include "Utility/UtilityServices.h"
#include "base/PathMapping.h"

#include <boost/filesystem.hpp>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kNamePrefix[] = "Webzell crash log (";
constexpr char kNameSuffix[] = ").mdmp";
constexpr int kKeptReports = 5;

// Filled before any crash; read by the handler without locks.
char g_folder[PATH_MAX];
char g_version[64] = "0.0.0.0";
std::atomic<bool> g_prepared{false};
std::atomic<bool> g_armed{true};
alignas(16) char g_alternateStack[64 * 1024];

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (Lower(*text) != Lower(*prefix))
            return false;
    }
    return true;
}

// The number after the first '(' of a name that fits "Webzell crash log (*).mdmp"; 0 when the
// name does not fit or holds no positive number.
long ReportNumber(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t prefix = sizeof kNamePrefix - 1, suffix = sizeof kNameSuffix - 1;
    if (length < prefix + suffix || !StartsWithNoCase(name, kNamePrefix) ||
        !StartsWithNoCase(name + length - suffix, kNameSuffix))
        return 0;
    const char* p = std::strchr(name, '(') + 1;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value > (LONG_MAX - 9) / 10)
            return 0;
        value = value * 10 + (*p - '0');
    }
    return negative ? 0 : value;
}

size_t AppendText(char* buffer, size_t used, size_t size, const char* text)
{
    while (*text && used + 1 < size)
        buffer[used++] = *text++;
    buffer[used] = '\0';
    return used;
}

size_t AppendNumber(char* buffer, size_t used, size_t size, unsigned long long value, int base = 10)
{
    char digits[32];
    int count = 0;
    do {
        const int digit = static_cast<int>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value && count < 31);
    while (count > 0 && used + 1 < size)
        buffer[used++] = digits[--count];
    buffer[used] = '\0';
    return used;
}

bool WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t done = write(fd, text, length);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        text += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

const char* SignalName(int number)
{
    switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void CrashHandler(int number, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    CrashContext context;
    context.signalNumber = number;
    context.faultAddress = info ? info->si_addr : nullptr;
    WriteCrashDump(&context);
    errno = savedErrno;
    // SA_RESETHAND put the default action back: raising again ends the process with this
    // signal, as it would have ended without us.
    raise(number);
}

} // namespace

bool GetCrashLogFolder(CString& path)
{
    CString folder;
    if (!GetUtilityServices().GetUserConfigFolder(folder) || folder.IsEmpty())
        folder = GetConfigSharedFolder();
    if (folder.IsEmpty()) {
        path.Empty();
        return false;
    }
    std::u16string text(static_cast<const char16_t*>(folder));
    while (!text.empty() && text.back() == u'\\')
        text.pop_back();
    text += u"\\CrashLogs";
    std::string host;
    if (win::WinPathToHost(text, host)) {
        boost::system::error_code ec;
        boost::filesystem::create_directories(host, ec);
    }
    path = text.c_str();
    return true;
}

void PrepareCrashReports(const char* version)
{
    g_prepared = false;
    CString folder;
    std::string host;
    g_folder[0] = '\0';
    if (GetCrashLogFolder(folder) && win::WinPathToHost(static_cast<const char16_t*>(folder), host) &&
        host.size() < sizeof g_folder)
        std::memcpy(g_folder, host.c_str(), host.size() + 1);

    std::string text = version && *version ? version : "0.0.0.0";
    int dots = 0;
    for (char c : text)
        dots += c == '.';
    for (; dots < 3; ++dots)
        text += ".0";
    std::strncpy(g_version, text.c_str(), sizeof g_version - 1);
    g_version[sizeof g_version - 1] = '\0';

    // The first backtrace call loads the unwinder, which must not happen inside a handler.
    void* frames[4];
    backtrace(frames, 4);
    g_prepared = true;
}

bool InstallCrashHandlers(const char* version)
{
    PrepareCrashReports(version);
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = &CrashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ok = sigaction(number, &action, nullptr) == 0 && ok;
    return ok;
}

bool WriteCrashDump(const CrashContext* context)
{
    if (!g_armed.exchange(false))
        return false;
    if (!g_prepared || g_folder[0] == '\0')
        return false;
    const int folder = open(g_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;

    int count = 0;
    long smallest = 0, largest = 0;
    char smallestName[256] = {};
    char listing[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(listing + offset);
            offset += entry->d_reclen;
            const long number = ReportNumber(entry->d_name);
            if (number <= 0)
                continue;
            ++count;
            if (count == 1 || number < smallest) {
                smallest = number;
                std::strncpy(smallestName, entry->d_name, sizeof smallestName - 1);
            }
            if (number > largest)
                largest = number;
        }
    }
    if (count >= kKeptReports)
        unlinkat(folder, smallestName, 0);

    char name[256];
    size_t used = AppendText(name, 0, sizeof name, "Webzell crash log (");
    used = AppendNumber(name, used, sizeof name, static_cast<unsigned long long>(largest + 1));
    AppendText(name, used, sizeof name, ").mdmp");
    const int file = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        close(folder);
        return false;
    }

    char text[1024];
    used = AppendText(text, 0, sizeof text, "Webzell crash report\nWebzell version ");
    used = AppendText(text, used, sizeof text, g_version);
    used = AppendText(text, used, sizeof text, "\nSignal: ");
    const int number = context ? context->signalNumber : 0;
    used = AppendNumber(text, used, sizeof text, static_cast<unsigned long long>(number));
    used = AppendText(text, used, sizeof text, " (");
    used = AppendText(text, used, sizeof text, SignalName(number));
    used = AppendText(text, used, sizeof text, ")\nAddress: 0x");
    used = AppendNumber(text, used, sizeof text,
                        reinterpret_cast<uintptr_t>(context ? context->faultAddress : nullptr), 16);
    used = AppendText(text, used, sizeof text, "\nProcess: ");
    used = AppendNumber(text, used, sizeof text, static_cast<unsigned long long>(getpid()));
    used = AppendText(text, used, sizeof text, "\nThread: ");
    used = AppendNumber(text, used, sizeof text, static_cast<unsigned long long>(syscall(SYS_gettid)));
    used = AppendText(text, used, sizeof text, "\nStack:\n");
    bool ok = WriteAll(file, text, used);
    if (ok) {
        void* frames[64];
        const int depth = backtrace(frames, 64);
        backtrace_symbols_fd(frames, depth, file);
        ok = fsync(file) == 0 || errno == EINVAL;
    }
    if (close(file) != 0)
        ok = false;
    if (!ok)
        unlinkat(folder, name, 0);
    close(folder);
    return ok;
}
