#include "base/Registry.h"

#include "FdIo.h"
#include "base/FileApi.h"
#include "base/PlatformConfig.h"
#include "base/Time.h"
#include "base/WideCrt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr const char* kFileHeader = "Windows Registry Editor Version 5.00";

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::map<std::u16string, std::shared_ptr<Key>> subkeys; // by folded name
    std::vector<Value> values;                               // in the order first set
    Key* parent = nullptr;
    bool deleted = false;
    bool isVolatile = false;
    FILETIME lastWrite{};
};

struct Hive {
    explicit Hive(const char16_t* hiveName) : name(hiveName) {}
    const char16_t* name;
    std::shared_ptr<Key> root;
    bool loaded = false;
    bool dirty = false;
    bool persistent = false; // false: in memory only, or the file could not be read
    std::string file;
};

struct OpenKey {
    std::shared_ptr<Key> key;
    int hive;
};

struct State {
    std::mutex mutex;
    Hive hives[3] = {Hive(u"HKEY_CLASSES_ROOT"), Hive(u"HKEY_CURRENT_USER"), Hive(u"HKEY_LOCAL_MACHINE")};
    std::unordered_map<uintptr_t, OpenKey> handles;
    uintptr_t nextHandle = 0x1000;
    std::vector<std::string> problems;
    bool exitHookInstalled = false;
};

// Never destroyed: the exit hook and late callers still need it.
State& Registry()
{
    static auto* state = new State;
    return *state;
}

std::u16string Fold(std::u16string_view name) { return wcrt::ToLower(name); }

FILETIME Now()
{
    return wintime::FromTicks(PlatformConfig::Instance().Now());
}

bool ValidUtf16(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Names must survive the file: no line breaks, no NUL, no unpaired surrogates.
bool StorableName(std::u16string_view s)
{
    if (!ValidUtf16(s)) return false;
    for (char16_t c : s)
        if (c == 0 || c == u'\n' || c == u'\r') return false;
    return true;
}

void Report(State& state, const std::string& problem)
{
    std::fprintf(stderr, "registry: %s\n", problem.c_str());
    state.problems.push_back(problem);
}

// Text form -------------------------------------------------------------------------------

std::string EscapeString(std::u16string_view s)
{
    std::string out;
    for (char c : wcrt::Utf16ToUtf8(s)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HexList(const std::vector<BYTE>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

std::u16string FromUtf16Le(const std::vector<BYTE>& data)
{
    std::u16string s(data.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return s;
}

std::vector<BYTE> ToUtf16Le(std::u16string_view s, bool terminate)
{
    std::vector<BYTE> out;
    out.reserve(s.size() * 2 + 2);
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminate) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// The quoted form is used for a REG_SZ that is exactly one terminated, printable string;
// anything else keeps its bytes through hex(1).
std::optional<std::u16string> PrintableString(const std::vector<BYTE>& data)
{
    if (data.size() < 2 || data.size() % 2) return std::nullopt;
    std::u16string s = FromUtf16Le(data);
    if (s.back() != 0) return std::nullopt;
    s.pop_back();
    if (!ValidUtf16(s)) return std::nullopt;
    for (char16_t c : s)
        if (c < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') return std::nullopt;
    return s;
}

std::string ValueLine(const Value& v)
{
    std::string line = v.name.empty() ? "@" : "\"" + EscapeString(v.name) + "\"";
    line += '=';
    if (v.type == REG_SZ) {
        if (auto s = PrintableString(v.data)) return line + "\"" + EscapeString(*s) + "\"";
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[16];
        const uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return line + buf;
    }
    if (v.type == REG_BINARY) return line + "hex:" + HexList(v.data);
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    return line + buf + HexList(v.data);
}

void WriteKey(const Key& key, const std::u16string& path, std::string& out)
{
    if (key.isVolatile) return;
    out += "\n[" + wcrt::Utf16ToUtf8(path) + "]\n";
    for (const auto& v : key.values) out += ValueLine(v) + "\n";
    for (const auto& [folded, sub] : key.subkeys) WriteKey(*sub, path + u"\\" + sub->name, out);
}

std::string HiveText(const Hive& hive)
{
    std::string out = kFileHeader;
    out += "\n";
    WriteKey(*hive.root, hive.name, out);
    return out;
}

bool IsValidUtf8(std::string_view s) { return wcrt::Utf16ToUtf8(wcrt::Utf8ToUtf16(s)) == s; }

// Parses the quoted text starting at s[pos] (the opening quote); pos ends after the closing
// quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= s.size()) return false;
            switch (s[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
            }
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseHexList(std::string_view s, std::vector<BYTE>& out)
{
    out.clear();
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skipSpace();
    if (i == s.size()) return true;
    for (;;) {
        skipSpace();
        int value = 0, digits = 0;
        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) && digits < 3) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 2) return false;
        out.push_back(static_cast<BYTE>(value));
        skipSpace();
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
    }
}

bool ParseData(const std::string& text, DWORD& type, std::vector<BYTE>& data)
{
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!ParseQuoted(text, pos, s) || pos != text.size() || !IsValidUtf8(s)) return false;
        type = REG_SZ;
        data = ToUtf16Le(wcrt::Utf8ToUtf16(s), true);
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            return false;
        const uint32_t d = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        type = REG_DWORD;
        data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24)};
        return true;
    }
    if (text.rfind("hex:", 0) == 0) {
        type = REG_BINARY;
        return ParseHexList(std::string_view(text).substr(4), data);
    }
    if (text.rfind("hex(", 0) == 0) {
        const auto close = text.find("):");
        if (close == std::string::npos || close == 4 || close > 12) return false;
        const std::string digits = text.substr(4, close - 4);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        type = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 16));
        return ParseHexList(std::string_view(text).substr(close + 2), data);
    }
    return false;
}

void SetValue(Key& key, const std::u16string& name, DWORD type, std::vector<BYTE> data)
{
    const std::u16string folded = Fold(name);
    for (auto& v : key.values)
        if (Fold(v.name) == folded) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    key.values.push_back(Value{name, type, std::move(data)});
}

std::shared_ptr<Key> ChildOrCreate(Key& parent, const std::u16string& name, bool& created)
{
    auto& slot = parent.subkeys[Fold(name)];
    created = !slot;
    if (!slot) {
        slot = std::make_shared<Key>();
        slot->name = name;
        slot->parent = &parent;
        slot->isVolatile = parent.isVolatile;
        slot->lastWrite = Now();
    }
    return slot;
}

std::vector<std::u16string> SplitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\') {
            if (i > start) parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string TimeStamp()
{
    const std::time_t t = std::time(nullptr);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Keeps the bytes of a file that did not load cleanly, under a name nothing else uses.
// False when no copy could be made.
bool KeepBadCopy(State& state, const std::string& file, const std::string& content)
{
    const std::string base = file + ".bad-" + TimeStamp();
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n ? base + "-" + std::to_string(n) : base;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        size_t done = 0;
        bool ok = win::detail::WriteAll(fd, content.data(), content.size(), done, nullptr);
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (ok) {
            Report(state, "kept the original as " + name);
            return true;
        }
        ::unlink(name.c_str());
        break;
    }
    Report(state, "could not keep a copy of " + file + "; it will not be overwritten");
    return false;
}

void ParseHive(State& state, Hive& hive, const std::string& content, bool& clean)
{
    clean = true;
    const std::string where = hive.file + ": ";
    std::vector<std::string> lines;
    {
        size_t start = 0;
        std::string_view text = content;
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string line(text.substr(start, end - start));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            start = end + 1;
        }
    }
    size_t i = 0;
    while (i < lines.size() && lines[i].empty()) ++i;
    if (i >= lines.size() || lines[i] != kFileHeader) {
        clean = false;
        Report(state, where + "missing header line");
    } else {
        ++i;
    }

    std::shared_ptr<Key> current;
    const std::string hiveName = wcrt::Utf16ToUtf8(hive.name);
    for (; i < lines.size(); ++i) {
        std::string line = lines[i];
        const size_t lineNumber = i + 1;
        if (line.empty() || line[0] == ';') continue;
        auto bad = [&](const char* why) {
            clean = false;
            Report(state, where + "line " + std::to_string(lineNumber) + ": " + why);
        };
        if (!IsValidUtf8(line)) {
            bad("not UTF-8");
            continue;
        }
        if (line[0] == '[') {
            current.reset();
            if (line.back() != ']') {
                bad("broken key line");
                continue;
            }
            const std::u16string path = wcrt::Utf8ToUtf16(line.substr(1, line.size() - 2));
            auto parts = SplitKeyPath(path);
            if (parts.empty() || wcrt::wcsicmp16(parts[0].c_str(), hive.name) != 0) {
                bad("key of another hive");
                continue;
            }
            current = hive.root;
            bool created = false;
            bool ok = true;
            for (size_t k = 1; k < parts.size() && ok; ++k) {
                ok = parts[k].size() <= kMaxKeyNameLength && StorableName(parts[k]);
                if (ok) current = ChildOrCreate(*current, parts[k], created);
            }
            if (!ok) {
                current.reset();
                bad("bad key name");
            }
            continue;
        }
        // Hex lists may continue over several lines ending in a backslash.
        while (line.size() > 1 && line.back() == '\\' && line.find("=hex") != std::string::npos && i + 1 < lines.size()) {
            line.pop_back();
            std::string next = lines[++i];
            next.erase(0, next.find_first_not_of(" \t"));
            line += next;
        }
        if (!current) {
            bad("value outside a key");
            continue;
        }
        std::u16string name;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else {
            std::string quoted;
            if (!ParseQuoted(line, pos, quoted)) {
                bad("broken value name");
                continue;
            }
            name = wcrt::Utf8ToUtf16(quoted);
        }
        if (pos >= line.size() || line[pos] != '=') {
            bad("missing '='");
            continue;
        }
        const std::string data = line.substr(pos + 1);
        if (data == "-") continue; // a deletion mark: nothing to load
        DWORD type = 0;
        std::vector<BYTE> bytes;
        if (!ParseData(data, type, bytes)) {
            bad("unreadable value data");
            continue;
        }
        SetValue(*current, name, type, std::move(bytes));
    }
}

void SaveAtExit();

void LoadHive(State& state, Hive& hive)
{
    hive.loaded = true;
    hive.dirty = false;
    hive.root = std::make_shared<Key>();
    hive.root->name = hive.name;
    hive.root->lastWrite = Now();
    const std::string folder = PlatformConfig::Instance().RegistryFolder();
    hive.persistent = !folder.empty();
    if (!hive.persistent) return;
    hive.file = folder + "/" + wcrt::Utf16ToUtf8(hive.name) + ".reg";
    if (!state.exitHookInstalled) {
        state.exitHookInstalled = true;
        std::atexit(SaveAtExit);
    }

    const int fd = ::open(hive.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            // Never overwrite what could not be read.
            hive.persistent = false;
            Report(state, hive.file + ": cannot be read (" + std::strerror(errno) + "); changes stay in memory");
        }
        return;
    }
    std::string content;
    char buf[65536];
    bool readOk = true;
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { readOk = false; break; }
        if (r == 0) break;
        content.append(buf, static_cast<size_t>(r));
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        hive.root->lastWrite = wintime::TimespecToFileTime(st.st_mtim);
    }
    ::close(fd);
    if (!readOk) {
        hive.persistent = false;
        Report(state, hive.file + ": read error; changes stay in memory");
        return;
    }
    bool clean = true;
    ParseHive(state, hive, content, clean);
    if (!clean) {
        if (KeepBadCopy(state, hive.file, content)) hive.dirty = true; // the readable part, in clean form
        else hive.persistent = false;
    }
}

bool SaveHive(State& state, Hive& hive)
{
    if (!hive.loaded || !hive.dirty) return true;
    if (!hive.persistent) {
        hive.dirty = false;
        return true;
    }
    const std::string folder = hive.file.substr(0, hive.file.rfind('/'));
    // A missing folder shows up as the failure to create the file below.
    win::CreateHostFolders(folder);
    const std::string text = HiveText(hive);
    std::string temp = hive.file + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        Report(state, hive.file + ": cannot write (" + std::strerror(errno) + ")");
        return false;
    }
    size_t done = 0;
    bool ok = win::detail::WriteAll(fd, text.data(), text.size(), done, nullptr);
    ok = ok && ::fchmod(fd, 0600) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), hive.file.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(temp.c_str());
        Report(state, hive.file + ": cannot write (" + std::strerror(err) + ")");
        return false;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    hive.dirty = false;
    return true;
}

void SaveAtExit()
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (auto& hive : state.hives) SaveHive(state, hive);
}

int PredefinedHive(HKEY h)
{
    const auto v = reinterpret_cast<uintptr_t>(h);
    if (v >= 0x80000000u && v <= 0x80000002u) return static_cast<int>(v - 0x80000000u);
    return -1;
}

// Resolves a handle to its key (loading the hive on first use).
LONG Resolve(State& state, HKEY h, std::shared_ptr<Key>& key, int& hiveIndex)
{
    const int predefined = PredefinedHive(h);
    if (predefined >= 0) {
        Hive& hive = state.hives[predefined];
        if (!hive.loaded) LoadHive(state, hive);
        key = hive.root;
        hiveIndex = predefined;
        return ERROR_SUCCESS;
    }
    const auto it = state.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == state.handles.end()) return ERROR_INVALID_HANDLE;
    if (it->second.key->deleted) return ERROR_KEY_DELETED;
    key = it->second.key;
    hiveIndex = it->second.hive;
    return ERROR_SUCCESS;
}

HKEY NewHandle(State& state, std::shared_ptr<Key> key, int hive)
{
    const uintptr_t value = state.nextHandle;
    state.nextHandle += 4;
    state.handles[value] = OpenKey{std::move(key), hive};
    return reinterpret_cast<HKEY>(value);
}

std::shared_ptr<Key> Walk(const std::shared_ptr<Key>& from, const std::vector<std::u16string>& parts)
{
    std::shared_ptr<Key> key = from;
    for (const auto& part : parts) {
        const auto it = key->subkeys.find(Fold(part));
        if (it == key->subkeys.end()) return nullptr;
        key = it->second;
    }
    return key;
}

const Value* FindValue(const Key& key, LPCWSTR name)
{
    const std::u16string folded = Fold(name ? name : u"");
    for (const auto& v : key.values)
        if (Fold(v.name) == folded) return &v;
    return nullptr;
}

void MarkDeleted(Key& key)
{
    key.deleted = true;
    for (auto& [folded, sub] : key.subkeys) MarkDeleted(*sub);
}

void Touch(Hive& hive, Key& key, bool persistentChange = true)
{
    key.lastWrite = Now();
    if (persistentChange) hive.dirty = true;
}

bool CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size)
{
    if (!size) return false;
    if (!buffer || *size < name.size() + 1) return false;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return true;
}

// Copies value data the Windows way; string data gets a terminator when there is room,
// without counting it.
LONG CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type) *type = v.type;
    if (!data) {
        if (size) *size = static_cast<DWORD>(v.data.size());
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    if (*size < v.data.size()) {
        *size = static_cast<DWORD>(v.data.size());
        return ERROR_MORE_DATA;
    }
    std::copy(v.data.begin(), v.data.end(), data);
    const bool stringType = v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ;
    if (stringType && v.data.size() % 2 == 0 && *size >= v.data.size() + 2 &&
        (v.data.size() < 2 || v.data[v.data.size() - 1] || v.data[v.data.size() - 2])) {
        data[v.data.size()] = 0;
        data[v.data.size() + 1] = 0;
    }
    *size = static_cast<DWORD>(v.data.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM, void*,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    const auto parts = SplitKeyPath(lpSubKey ? lpSubKey : u"");
    for (const auto& part : parts)
        if (part.size() > kMaxKeyNameLength || !StorableName(part)) return ERROR_INVALID_PARAMETER;
    Hive& hive = state.hives[hiveIndex];
    bool anyCreated = false;
    for (const auto& part : parts) {
        bool created = false;
        const bool parentVolatile = key->isVolatile;
        key = ChildOrCreate(*key, part, created);
        if (created) {
            key->isVolatile = parentVolatile || (dwOptions & REG_OPTION_VOLATILE);
            Touch(hive, *key->parent, !key->isVolatile);
            anyCreated = true;
        }
    }
    if (lpdwDisposition) *lpdwDisposition = anyCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(state, key, hiveIndex);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    key = Walk(key, SplitKeyPath(lpSubKey ? lpSubKey : u""));
    if (!key) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(state, key, hiveIndex);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (PredefinedHive(hKey) >= 0) return ERROR_SUCCESS;
    const auto it = state.handles.find(reinterpret_cast<uintptr_t>(hKey));
    if (it == state.handles.end()) return ERROR_INVALID_HANDLE;
    const int hiveIndex = it->second.hive;
    state.handles.erase(it);
    // Closing a key is where the program expects its changes to be safe.
    SaveHive(state, state.hives[hiveIndex]);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    const Value* v = FindValue(*key, lpValueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    const std::u16string name = lpValueName ? lpValueName : u"";
    if (name.size() > kMaxValueNameLength || !ValidUtf16(name)) return ERROR_INVALID_PARAMETER;
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    SetValue(*key, name, dwType, std::vector<BYTE>(lpData, lpData + cbData));
    Touch(state.hives[hiveIndex], *key, !key->isVolatile);
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    const std::u16string folded = Fold(lpValueName ? lpValueName : u"");
    const auto it = std::find_if(key->values.begin(), key->values.end(),
                                 [&](const Value& v) { return Fold(v.name) == folded; });
    if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
    key->values.erase(it);
    Touch(state.hives[hiveIndex], *key, !key->isVolatile);
    return ERROR_SUCCESS;
}

namespace {

LONG DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> base;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, base, hiveIndex)) return rc;
    Hive& hive = state.hives[hiveIndex];
    if (tree && !lpSubKey) { // everything below the key, the key itself stays
        for (auto& [folded, sub] : base->subkeys) MarkDeleted(*sub);
        base->subkeys.clear();
        base->values.clear();
        Touch(hive, *base, !base->isVolatile);
        return ERROR_SUCCESS;
    }
    const auto parts = SplitKeyPath(lpSubKey ? lpSubKey : u"");
    std::shared_ptr<Key> key = Walk(base, parts);
    if (!key) return ERROR_FILE_NOT_FOUND;
    if (!key->parent) return ERROR_ACCESS_DENIED; // a hive root cannot go
    if (!tree && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    Key* parent = key->parent;
    MarkDeleted(*key);
    parent->subkeys.erase(Fold(key->name));
    Touch(hive, *parent, !key->isVolatile);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, lpSubKey, false);
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, lpSubKey, true); }

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                   LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    std::advance(it, dwIndex);
    const Key& sub = *it->second;
    if (!CopyName(sub.name, lpName, lpcchName)) return ERROR_MORE_DATA;
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = sub.lastWrite;
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[dwIndex];
    if (!CopyName(v.name, lpValueName, lpcchValueName)) return ERROR_MORE_DATA;
    return CopyData(v, lpType, lpData, lpcbData);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      LPFILETIME lpftLastWriteTime)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen) {
        size_t longest = 0;
        for (const auto& [folded, sub] : key->subkeys) longest = std::max(longest, sub->name.size());
        *lpcbMaxSubKeyLen = static_cast<DWORD>(longest);
    }
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    size_t longestName = 0, largestData = 0;
    for (const auto& v : key->values) {
        longestName = std::max(longestName, v.name.size());
        largestData = std::max(largestData, v.data.size());
    }
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(longestName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(largestData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = key->lastWrite;
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey)
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::shared_ptr<Key> key;
    int hiveIndex = 0;
    if (LONG rc = Resolve(state, hKey, key, hiveIndex)) return rc;
    return SaveHive(state, state.hives[hiveIndex]) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

namespace win {

bool FlushRegistry()
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    bool ok = true;
    for (auto& hive : state.hives) ok = SaveHive(state, hive) && ok;
    return ok;
}

void ResetRegistry()
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (auto& [value, open] : state.handles) MarkDeleted(*open.key);
    state.handles.clear();
    for (auto& hive : state.hives) {
        if (hive.root) MarkDeleted(*hive.root);
        hive.root.reset();
        hive.loaded = false;
        hive.dirty = false;
        hive.persistent = false;
        hive.file.clear();
    }
    state.problems.clear();
}

std::vector<std::string> RegistryLoadProblems()
{
    auto& state = Registry();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.problems;
}

} // namespace win
