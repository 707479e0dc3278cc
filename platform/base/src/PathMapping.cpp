#include "base/PathMapping.h"

#include "PathNames.h"
#include "base/PlatformConfig.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <optional>

namespace win {

bool IsForbiddenNameChar(char16_t c)
{
    switch (c) {
    case u'\\': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return true;
    default:
        return false;
    }
}

namespace detail {

namespace {

constexpr char16_t kEscapeBase = 0xF000;   // forbidden character c <-> U+F000+c
constexpr char16_t kByteEscapeBase = 0xDC00; // stray byte b (>= 0x80) <-> U+DC00+b

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t UpperDrive(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

std::vector<std::u16string_view> SplitParts(std::u16string_view s)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || IsSeparator(s[i])) {
            if (i > start) parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void Fold(std::vector<std::u16string>& out, std::u16string_view part)
{
    if (part == u".") return;
    if (part == u"..") {
        if (!out.empty()) out.pop_back();
        return;
    }
    out.emplace_back(part);
}

} // namespace

std::u16string HostNameToWin(std::string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const size_t len = Utf8SequenceAt(name, i, cp);
        if (len == 0) {
            out += static_cast<char16_t>(kByteEscapeBase + static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        if (cp < 0x80 && IsForbiddenNameChar(static_cast<char16_t>(cp)))
            out += static_cast<char16_t>(kEscapeBase + cp);
        else
            AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

bool WinNameToHost(std::u16string_view name, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == 0 || c == u'/' || IsForbiddenNameChar(c)) return false;
        if (c >= kEscapeBase && c < kEscapeBase + 0x80 && IsForbiddenNameChar(c - kEscapeBase)) {
            out += static_cast<char>(c - kEscapeBase);
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            if (c < kByteEscapeBase + 0x80 || c > kByteEscapeBase + 0xFF) return false;
            out += static_cast<char>(c - kByteEscapeBase);
        } else {
            AppendUtf8(out, c);
        }
    }
    return true;
}

std::u16string ParsedWinPath::Root() const
{
    if (!unc) return std::u16string{drive, u':', u'\\'};
    std::u16string r = u"\\\\" + server;
    if (!share.empty()) r += u"\\" + share;
    return r + u"\\";
}

std::u16string ParsedWinPath::Compose() const
{
    std::u16string r = Root();
    if (unc && parts.empty() && !trailingSeparator) r.pop_back(); // "\\server\share" as typed
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) r += u'\\';
        r += parts[i];
    }
    if (trailingSeparator && !parts.empty()) r += u'\\';
    return r;
}

namespace {

// Internal current folder. Guarded: the file API is called from every thread.
std::mutex g_currentMutex;
std::optional<std::u16string> g_current;

std::u16string HostWorkingFolderAsWin()
{
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) {
        std::u16string w = HostPathToWin(buf);
        if (!w.empty()) {
            if (w.size() > 3 && w.back() == u'\\') w.pop_back();
            return w;
        }
    }
    return u"C:\\";
}

// Everything after the optional \\?\ or \\?\UNC\ prefix, in one separator style.
std::u16string StripLongPrefix(std::u16string_view path, bool& isUnc, bool& isDevice)
{
    std::u16string s(path);
    for (auto& c : s)
        if (c == u'/') c = u'\\';
    isUnc = false;
    isDevice = false;
    if (s.rfind(u"\\\\?\\", 0) == 0) {
        auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
        if (s.size() >= 8 && upper(s[4]) == u'U' && upper(s[5]) == u'N' && upper(s[6]) == u'C' && s[7] == u'\\') {
            isUnc = true;
            return s.substr(8);
        }
        return s.substr(4);
    }
    if (s.rfind(u"\\\\.\\", 0) == 0) {
        isDevice = true;
        return s;
    }
    if (s.rfind(u"\\\\", 0) == 0) {
        isUnc = true;
        return s.substr(2);
    }
    return s;
}

} // namespace

bool ParseFullWinPath(std::u16string_view path, ParsedWinPath& out, DWORD& error)
{
    out = ParsedWinPath{};
    if (path.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    bool isUnc = false, isDevice = false;
    const std::u16string s = StripLongPrefix(path, isUnc, isDevice);
    if (isDevice) { // devices and pipes have no host counterpart
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    out.trailingSeparator = !s.empty() && s.back() == u'\\';

    if (isUnc) {
        auto parts = SplitParts(s);
        if (parts.empty() || parts[0] == u"." || parts[0] == u".." ||
            (parts.size() > 1 && (parts[1] == u"." || parts[1] == u".."))) {
            error = ERROR_BAD_NETPATH;
            return false;
        }
        out.unc = true;
        out.server = parts[0];
        if (parts.size() > 1) out.share = parts[1];
        for (size_t i = 2; i < parts.size(); ++i) Fold(out.parts, parts[i]);
        return true;
    }

    std::u16string_view rest = s;
    if (s.size() >= 2 && s[1] == u':' && IsDriveLetter(s[0])) {
        out.drive = s[0];
        rest = std::u16string_view(s).substr(2);
        if (rest.empty() || rest[0] != u'\\') {
            // Drive-relative: against the current folder when it is on that drive.
            ParsedWinPath cur;
            DWORD ignored = 0;
            if (ParseFullWinPath(GetCurrentWinFolder(), cur, ignored) && !cur.unc &&
                UpperDrive(cur.drive) == UpperDrive(out.drive))
                out.parts = cur.parts;
        }
    } else {
        ParsedWinPath cur;
        DWORD ignored = 0;
        if (!ParseFullWinPath(GetCurrentWinFolder(), cur, ignored)) {
            cur = ParsedWinPath{};
            cur.drive = u'C';
        }
        out.unc = cur.unc;
        out.drive = cur.drive;
        out.server = cur.server;
        out.share = cur.share;
        if (rest.empty() || rest[0] != u'\\') out.parts = cur.parts; // relative; rooted keeps none
    }
    for (auto part : SplitParts(rest)) Fold(out.parts, part);
    return true;
}

} // namespace detail

using detail::ParsedWinPath;

bool GetFullWinPath(std::u16string_view path, std::u16string& full, DWORD* error)
{
    ParsedWinPath p;
    DWORD err = 0;
    if (!detail::ParseFullWinPath(path, p, err)) {
        full.clear();
        if (error) *error = err;
        return false;
    }
    full = p.Compose();
    return true;
}

namespace {

std::string StripTrailingSlashes(std::string s)
{
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

} // namespace

bool WinPathToHost(std::u16string_view winPath, std::string& hostPath, DWORD* error)
{
    hostPath.clear();
    auto fail = [&](DWORD e) {
        hostPath.clear();
        if (error) *error = e;
        return false;
    };
    ParsedWinPath p;
    DWORD err = 0;
    if (!detail::ParseFullWinPath(winPath, p, err)) return fail(err);

    std::string out;
    if (p.unc) {
        const std::string root = StripTrailingSlashes(PlatformConfig::Instance().UncRoot());
        if (PlatformConfig::Instance().UncRoot().empty()) return fail(ERROR_PATH_NOT_FOUND);
        std::string name;
        if (!detail::WinNameToHost(p.server, name)) return fail(ERROR_INVALID_NAME);
        out = root + "/" + name;
        if (!p.share.empty()) {
            if (!detail::WinNameToHost(p.share, name)) return fail(ERROR_INVALID_NAME);
            out += "/" + name;
        }
    } else {
        const auto drives = PlatformConfig::Instance().Drives();
        const auto it = drives.find(detail::UpperDrive(p.drive));
        if (it == drives.end()) return fail(ERROR_PATH_NOT_FOUND);
        out = StripTrailingSlashes(it->second);
    }
    for (const auto& part : p.parts) {
        std::string name;
        if (!detail::WinNameToHost(part, name)) return fail(ERROR_INVALID_NAME);
        out += "/" + name;
    }
    if (out.empty() || (p.trailingSeparator && !p.parts.empty())) out += '/';
    hostPath = std::move(out);
    return true;
}

std::u16string HostPathToWin(std::string_view hostPath)
{
    std::string absolute;
    if (hostPath.empty() || hostPath[0] != '/') {
        std::string base;
        if (!WinPathToHost(GetCurrentWinFolder(), base)) base = "/";
        absolute = StripTrailingSlashes(base) + "/" + std::string(hostPath);
    } else {
        absolute = hostPath;
    }

    // Lexical folding of the host path; the host resolves symbolic links itself later.
    std::vector<std::string> parts;
    {
        size_t start = 0;
        for (size_t i = 0; i <= absolute.size(); ++i) {
            if (i == absolute.size() || absolute[i] == '/') {
                std::string part = absolute.substr(start, i - start);
                start = i + 1;
                if (part.empty() || part == ".") continue;
                if (part == "..") {
                    if (!parts.empty()) parts.pop_back();
                    continue;
                }
                parts.push_back(std::move(part));
            }
        }
    }
    const bool trailing = absolute.size() > 1 && absolute.back() == '/';

    auto splitHost = [](const std::string& folder) {
        std::vector<std::string> v;
        size_t start = 0;
        for (size_t i = 0; i <= folder.size(); ++i) {
            if (i == folder.size() || folder[i] == '/') {
                if (i > start) {
                    std::string part = folder.substr(start, i - start);
                    if (part != ".") v.push_back(part);
                }
                start = i + 1;
            }
        }
        return v;
    };
    auto isPrefix = [&parts](const std::vector<std::string>& prefix) {
        if (prefix.size() > parts.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (prefix[i] != parts[i]) return false;
        return true;
    };

    // Longest prefix wins; the UNC root only counts when a server name follows it.
    int bestLength = -1;
    char16_t bestDrive = 0;
    bool bestUnc = false;
    const std::string uncRoot = PlatformConfig::Instance().UncRoot();
    if (!uncRoot.empty()) {
        const auto prefix = splitHost(uncRoot);
        if (isPrefix(prefix) && parts.size() > prefix.size()) {
            bestLength = static_cast<int>(prefix.size());
            bestUnc = true;
        }
    }
    for (const auto& [letter, folder] : PlatformConfig::Instance().Drives()) {
        const auto prefix = splitHost(folder);
        if (isPrefix(prefix) && static_cast<int>(prefix.size()) > bestLength) {
            bestLength = static_cast<int>(prefix.size());
            bestDrive = letter;
            bestUnc = false;
        }
    }
    if (bestLength < 0) return {};

    ParsedWinPath p;
    size_t next = static_cast<size_t>(bestLength);
    if (bestUnc) {
        p.unc = true;
        p.server = detail::HostNameToWin(parts[next++]);
        if (next < parts.size()) p.share = detail::HostNameToWin(parts[next++]);
    } else {
        p.drive = bestDrive;
    }
    for (; next < parts.size(); ++next) p.parts.push_back(detail::HostNameToWin(parts[next]));
    p.trailingSeparator = trailing;
    if (p.unc && p.parts.empty()) p.trailingSeparator = trailing;
    return p.Compose();
}

std::u16string GetCurrentWinFolder()
{
    {
        std::lock_guard<std::mutex> lock(detail::g_currentMutex);
        if (detail::g_current) return *detail::g_current;
    }
    // Computed outside the lock: the mapping itself asks for the current folder when the
    // host working folder is relative, which it never is, but the call must not deadlock.
    std::u16string initial = detail::HostWorkingFolderAsWin();
    std::lock_guard<std::mutex> lock(detail::g_currentMutex);
    if (!detail::g_current) detail::g_current = std::move(initial);
    return *detail::g_current;
}

void SetCurrentWinFolder(std::u16string_view folder)
{
    std::u16string f(folder);
    // Roots keep their backslash ("C:\"); other folders drop it.
    const bool driveRoot = f.size() == 3 && f[1] == u':';
    if (!driveRoot && f.size() > 1 && f.back() == u'\\') {
        ParsedWinPath p;
        DWORD err = 0;
        if (!(detail::ParseFullWinPath(f, p, err) && p.unc && p.parts.empty())) f.pop_back();
    }
    std::lock_guard<std::mutex> lock(detail::g_currentMutex);
    detail::g_current = std::move(f);
}

} // namespace win
