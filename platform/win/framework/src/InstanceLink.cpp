#include "winfw/InstanceLink.h"

#include "base/Sync.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Atoms

namespace {
struct AtomTable {
    std::mutex m;
    std::map<ATOM, std::pair<std::u16string, int>> byAtom; // text, reference count
    ATOM next = MAXINTATOM;
};
AtomTable& Atoms()
{
    static AtomTable t;
    return t;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}
} // namespace

ATOM GlobalAddAtom(LPCWSTR text)
{
    if (!text) return 0;
    std::u16string t(text);
    if (t.empty() || t.size() > 255) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    AtomTable& a = Atoms();
    std::lock_guard lock(a.m);
    for (auto& [atom, entry] : a.byAtom) {
        if (SameNoCase(entry.first, t)) {
            ++entry.second;
            return atom;
        }
    }
    if (a.next == 0xFFFF) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ATOM atom = a.next++;
    a.byAtom[atom] = {t, 1};
    return atom;
}

ATOM GlobalFindAtom(LPCWSTR text)
{
    if (!text) return 0;
    AtomTable& a = Atoms();
    std::lock_guard lock(a.m);
    for (auto& [atom, entry] : a.byAtom)
        if (SameNoCase(entry.first, text)) return atom;
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPWSTR buffer, int size)
{
    AtomTable& a = Atoms();
    std::lock_guard lock(a.m);
    auto it = a.byAtom.find(atom);
    if (it == a.byAtom.end() || !buffer || size <= 0) return 0;
    size_t n = std::min(it->second.first.size(), static_cast<size_t>(size - 1));
    it->second.first.copy(buffer, n);
    buffer[n] = u'\0';
    return static_cast<UINT>(n);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    AtomTable& a = Atoms();
    std::lock_guard lock(a.m);
    auto it = a.byAtom.find(atom);
    if (it == a.byAtom.end()) return 0;
    if (--it->second.second <= 0) a.byAtom.erase(it);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The link

namespace wz {
namespace {

constexpr uint32_t kMagic = 0x575A4831; // "WZH1"
constexpr size_t kMaxName = 255;

std::string SocketPathFor(LPCWSTR className)
{
    std::string folder = win::RuntimeFolder();
    if (folder.empty() || !className) return {};
    // A file name from the class name: letters and digits kept, the rest hex-escaped.
    std::string name = "wnd-";
    for (const char16_t* p = className; *p; ++p) {
        char16_t c = *p;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            name += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_%04x", static_cast<unsigned>(c));
            name += buf;
        }
    }
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    auto* p = static_cast<char*>(data);
    while (size) {
        pollfd pfd{fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

struct Request {
    uint32_t magic;
    uint32_t flags;    // 1: atom text present, 2: atom goes in wParam (else lParam)
    uint64_t wParam;
    int64_t lParam;
    uint32_t timeoutMs;
    uint16_t nameLength; // UTF-16 units, then the name
    uint16_t atomLength; // UTF-16 units, then the atom text
};

struct Reply {
    uint32_t magic;
    uint32_t ok;
    int64_t result;
};

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

class Listener {
public:
    Listener(HWND hwnd, std::string path, int fd) : m_hwnd(hwnd), m_path(std::move(path)), m_fd(fd)
    {
        if (::pipe(m_wake) != 0) m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { Serve(); });
    }
    ~Listener()
    {
        if (m_wake[1] >= 0) {
            char c = 0;
            (void)::write(m_wake[1], &c, 1);
        }
        if (m_thread.joinable()) m_thread.join();
        ::close(m_fd);
        ::unlink(m_path.c_str());
        if (m_wake[0] >= 0) ::close(m_wake[0]);
        if (m_wake[1] >= 0) ::close(m_wake[1]);
    }

private:
    void Serve()
    {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            int r = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (fds[1].revents & POLLIN)) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) continue;
            Handle(client);
            ::close(client);
        }
    }

    void Handle(int client)
    {
        // Only the same user may hand anything over.
        if (!PeerIsSameUser(client)) return;
        Request req{};
        if (!ReadAll(client, &req, sizeof req, 2000) || req.magic != kMagic) return;
        if (req.nameLength == 0 || req.nameLength > kMaxName || req.atomLength > 255) return;
        std::u16string name(req.nameLength, u'\0');
        std::u16string atom(req.atomLength, u'\0');
        if (!ReadAll(client, name.data(), name.size() * sizeof(char16_t), 2000)) return;
        if (req.atomLength && !ReadAll(client, atom.data(), atom.size() * sizeof(char16_t), 2000)) return;
        Reply reply{kMagic, 0, 0};
        UINT msg = ::RegisterWindowMessage(name.c_str());
        if (msg && ::IsWindow(m_hwnd)) {
            WPARAM w = static_cast<WPARAM>(req.wParam);
            LPARAM l = static_cast<LPARAM>(req.lParam);
            ATOM local = 0;
            if ((req.flags & 1) && !atom.empty()) {
                local = GlobalAddAtom(atom.c_str());
                if (req.flags & 2) w = local;
                else l = local;
            }
            DWORD_PTR result = 0;
            if (::SendMessageTimeout(m_hwnd, msg, w, l, 0, std::min<uint32_t>(req.timeoutMs, 60000), &result)) {
                reply.ok = 1;
                reply.result = static_cast<int64_t>(result);
            }
            if (local) GlobalDeleteAtom(local);
        }
        WriteAll(client, &reply, sizeof reply);
    }

    HWND m_hwnd;
    std::string m_path;
    int m_fd;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

std::mutex g_mutex;
std::unordered_map<std::u16string, std::unique_ptr<Listener>>& Listeners()
{
    static std::unordered_map<std::u16string, std::unique_ptr<Listener>> l;
    return l;
}

int Connect(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool PublishWindow(HWND hwnd, LPCWSTR className)
{
    std::string path = SocketPathFor(className);
    if (path.empty() || !::IsWindow(hwnd)) return false;
    std::lock_guard lock(g_mutex);
    if (Listeners().count(className)) return false;
    // A live listener means another instance; a socket file nobody answers is stale.
    if (int probe = Connect(path); probe >= 0) {
        ::close(probe);
        return false;
    }
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    mode_t old = ::umask(0077);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    Listeners()[className] = std::make_unique<Listener>(hwnd, path, fd);
    return true;
}

void UnpublishWindow(LPCWSTR className)
{
    std::unique_ptr<Listener> gone;
    {
        std::lock_guard lock(g_mutex);
        auto it = Listeners().find(className);
        if (it == Listeners().end()) return;
        gone = std::move(it->second);
        Listeners().erase(it);
    }
}

std::optional<RemoteWindow> RemoteWindow::Find(LPCWSTR className)
{
    std::string path = SocketPathFor(className);
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return std::nullopt;
    int fd = Connect(path);
    if (fd < 0) return std::nullopt; // a stale file: nobody is listening
    ::close(fd);
    RemoteWindow w;
    w.m_path = path;
    return w;
}

bool RemoteWindow::Send(LPCWSTR messageName, WPARAM wParam, LPARAM lParam, LRESULT* result,
                        const std::u16string* atomText, bool atomInWParam, DWORD timeoutMs) const
{
    std::u16string name = messageName ? messageName : u"";
    if (name.empty() || name.size() > kMaxName) return false;
    std::u16string atom = atomText ? atomText->substr(0, 255) : std::u16string();
    int fd = Connect(m_path);
    if (fd < 0) return false;
    Request req{kMagic, 0, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam), timeoutMs,
                static_cast<uint16_t>(name.size()), static_cast<uint16_t>(atom.size())};
    if (atomText) req.flags |= 1;
    if (atomInWParam) req.flags |= 2;
    bool ok = WriteAll(fd, &req, sizeof req) && WriteAll(fd, name.data(), name.size() * sizeof(char16_t)) &&
              (atom.empty() || WriteAll(fd, atom.data(), atom.size() * sizeof(char16_t)));
    Reply reply{};
    ok = ok && ReadAll(fd, &reply, sizeof reply, static_cast<int>(std::min<DWORD>(timeoutMs, 60000)) + 1000) &&
         reply.magic == kMagic && reply.ok;
    ::close(fd);
    if (ok && result) *result = static_cast<LRESULT>(reply.result);
    return ok;
}

} // namespace wz
