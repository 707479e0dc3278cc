#include "Utility/FileCache.h"

#include "ConfigSupport.h"
#include "Utility/ConfigFileFind.h"
#include "Utility/ConfigFileOps.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FileUtils.h"
#include "Utility/IntlEnvironment.h"
#include "Utility/MellFile.h"
#include "base/FileApi.h"
#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/Profile.h"
#include "base/Time.h"
#include "base/WideCrt.h"
#include "QZLog/QZLog.h"

#include <zlib.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>

using namespace configsupport;

namespace {

constexpr uint32_t kMagic = 0x1234ABD7;
constexpr int kCompressFrom = 128;   // characters
constexpr uint32_t kDefaultEntries = 5000;
constexpr size_t kBufferSize = 64 * 1024;
constexpr time_t kStaleSeconds = 2592000;   // 30 days
const char16_t kTagSeparator = u'\x0001';

struct FileCachedInfo {
    FILETIME time{};
    std::u16string data;
    uint32_t length = 0;   // uncompressed length in characters
};

struct CacheState {
    std::unique_ptr<std::unordered_map<std::u16string, FileCachedInfo>> map;
    bool dirty = false;
};

CacheState& State()
{
    static CacheState* state = new CacheState;
    return *state;
}

std::u16string MakeKey(const char16_t* path, const char16_t* tag)
{
    std::u16string key = path ? path : u"";
    key += kTagSeparator;
    key += tag ? tag : u"";
    return key;
}

// The two-letter code of the interface language (units 4 and 5 of resource string 3063).
std::u16string LanguageCode()
{
    const std::u16string text = GetIntlEnvironment().LoadAppString(3063);
    std::u16string code(2, u'\0');
    if (text.size() > 4)
        code[0] = text[4];
    if (text.size() > 5)
        code[1] = text[5];
    return code;
}

uint32_t HashText(const std::u16string& text)
{
    uint32_t h = 0;
    for (char16_t c : text)
        h = h * 33 + c;
    return h;
}

// Byte buffers in the archive's forms ---------------------------------------------------------

class ByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void WideString(const std::u16string& s)
    {
        U8(0xFF);
        U16(0xFFFE);
        const uint64_t n = s.size();
        if (n < 0xFF) {
            U8(static_cast<uint8_t>(n));
        } else {
            U8(0xFF);
            if (n < 0xFFFE) {
                U16(static_cast<uint16_t>(n));
            } else {
                U16(0xFFFF);
                U32(static_cast<uint32_t>(n));
            }
        }
        for (char16_t c : s)
            U16(c);
    }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads bounded by the buffer: every failure (short data, a length beyond what is left, a
// string that is not in the wide form) makes ok() false for good.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    size_t Remaining() const { return m_size - m_pos; }
    uint8_t U8()
    {
        if (!m_ok || m_pos >= m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t U16()
    {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32()
    {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    bool WideString(std::u16string& s)
    {
        s.clear();
        if (U8() != 0xFF || U16() != 0xFFFE) {
            m_ok = false;
            return false;
        }
        uint64_t n = U8();
        if (n == 0xFF) {
            n = U16();
            if (n == 0xFFFF) {
                n = U32();
                if (n == 0xFFFFFFFFu)
                    m_ok = false;   // lengths that large are never written
            }
        }
        if (!m_ok || n > Remaining() / 2) {
            m_ok = false;
            return false;
        }
        s.resize(static_cast<size_t>(n));
        for (auto& c : s)
            c = static_cast<char16_t>(U16());
        return m_ok;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Host-level file access ------------------------------------------------------------------------

bool ReadWholeDescriptor(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[kBufferSize];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t chunk = std::min(kBufferSize, bytes.size() - done);
        const ssize_t put = ::write(fd, bytes.data() + done, chunk);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// Key prefix coding ------------------------------------------------------------------------------

std::u16string EncodeKey(const std::u16string& key)
{
    const CString shared = GetConfigSharedFolder();
    const CString localized = GetConfigLocalizedFolder();
    CString user;
    GetConfigUserFolder(user);
    auto startsWith = [&](const CString& folder) {
        return !folder.IsEmpty() && key.compare(0, static_cast<size_t>(folder.GetLength()), folder.GetString()) == 0;
    };
    if (startsWith(shared))
        return u'\x0001' + key.substr(static_cast<size_t>(shared.GetLength()));
    if (startsWith(localized))
        return u'\x0002' + key.substr(static_cast<size_t>(localized.GetLength()));
    if (startsWith(user))
        return u'\x0003' + key.substr(static_cast<size_t>(user.GetLength()));
    return key;
}

std::u16string DecodeKey(const std::u16string& key)
{
    if (key.empty())
        return key;
    switch (key[0]) {
    case u'\x0001':
        return std::u16string(GetConfigSharedFolder().GetString()) + key.substr(1);
    case u'\x0002':
        return std::u16string(GetConfigLocalizedFolder().GetString()) + key.substr(1);
    case u'\x0003': {
        CString user;
        if (GetConfigUserFolder(user))
            return std::u16string(user.GetString()) + key.substr(1);
        return key;
    }
    default:
        return key;
    }
}

void DeleteCacheFiles()
{
    CString path;
    GetFileCachePath(path, true);
    ConfigDeleteFile(path);
    GetFileCachePath(path, false);
    ConfigDeleteFile(path);
}

// The entries of a cache file; null when they can be trusted, else why the file is not one to
// trust: another magic or language, a damaged checksum, a truncated or malformed entry.
const char* ParseCacheFile(const std::string& bytes, std::unordered_map<std::u16string, FileCachedInfo>& map)
{
    // The last four bytes hold a CRC-32 of everything before them.
    if (bytes.size() < 16)
        return "too short";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t body = bytes.size() - 4;
    ByteReader trailer(data + body, 4);
    const uint32_t stored = trailer.U32();
    if (static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(body))) != stored)
        return "checksum does not match";
    ByteReader in(data, body);
    if (in.U32() != kMagic)
        return "not a cache file";
    const std::u16string language = LanguageCode();
    char16_t code[2];
    code[0] = static_cast<char16_t>(in.U16());
    code[1] = static_cast<char16_t>(in.U16());
    if (!in.ok() || code[0] != language[0] || code[1] != language[1])
        return "written for another interface language";
    const uint32_t count = in.U32();
    // Each entry takes at least 20 bytes: a bound on the count before anything is sized.
    if (!in.ok() || count > in.Remaining() / 20)
        return "entry count beyond the file";
    map.reserve(std::max<uint32_t>(count * 3 / 2, kDefaultEntries));
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string key;
        FileCachedInfo info;
        in.WideString(key);
        info.time.dwLowDateTime = in.U32();
        info.time.dwHighDateTime = in.U32();
        in.WideString(info.data);
        info.length = in.U32();
        if (!in.ok())
            return "malformed entry";
        map[DecodeKey(key)] = std::move(info);
    }
    return in.Remaining() == 0 ? nullptr : "data after the last entry";
}

std::string BuildCacheFile(const std::unordered_map<std::u16string, FileCachedInfo>& map)
{
    ByteWriter out;
    out.U32(kMagic);
    const std::u16string language = LanguageCode();
    out.U16(language[0]);
    out.U16(language[1]);
    out.U32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, info] : map) {
        out.WideString(EncodeKey(key));
        out.U32(info.time.dwLowDateTime);
        out.U32(info.time.dwHighDateTime);
        out.WideString(info.data);
        out.U32(info.length);
    }
    std::string& bytes = out.Bytes();
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    out.U32(crc);
    return bytes;
}

// Replaces the user copy of the cache file whole: written beside it, flushed to the disk and
// renamed over it, so the previous file stays intact until the new one is complete.
bool WriteCacheFileAtomically(const std::string& bytes)
{
    if (GetConfigSharedFolder().IsEmpty())
        return false;   // no installation folder: the name would be relative
    CString path, target;
    GetFileCachePath(path, true);
    if (!ResolveConfigPath(path, target, nullptr, configWrite))
        target = path;
    if (!CreateParentFolders(target))
        return false;
    std::string host;
    if (!win::WinPathToHost(target.GetString(), host))
        return false;
    const std::string temporary = host + ".partial";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), host.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    InvalidateFileStatus(target);
    return true;
}

bool ReadCacheFile(const CString& path, std::string& bytes)
{
    if (GetConfigSharedFolder().IsEmpty())
        return false;
    const int fd = ConfigOpenFileDescriptor(path, crtOpenBinary, false);
    if (fd < 0)
        return false;
    const bool ok = ReadWholeDescriptor(fd, bytes);
    ::close(fd);
    return ok;
}

bool EnsureCache()
{
    if (!State().map)
        LoadFileCache();
    return State().map != nullptr;
}

} // namespace

void GetFileCachePath(CString& path, bool withHash)
{
    const CString shared = GetConfigSharedFolder();
    path = shared + u"WinFileCache";
    if (withHash) {
        CString suffix;
        suffix.Format(u"-%08X", HashText(std::u16string(path.GetString())));
        path += suffix;
    }
    path += u".dat";
}

void LoadFileCache()
{
    CacheState& state = State();
    if (state.map)
        return;
    state.map = std::make_unique<std::unordered_map<std::u16string, FileCachedInfo>>();
    state.map->reserve(kDefaultEntries);
    state.dirty = false;

    AppProfile& profile = AppProfile::Instance();
    if (profile.GetProfileIntW(u"Settings", u"ClearFileCacheOnNextStartup", 0) != 0) {
        profile.WriteProfileIntW(u"Settings", u"ClearFileCacheOnNextStartup", 0);
        DeleteCacheFiles();
        ExtensionInfoList current;
        current.Scan();
        current.StoreInCache();
        return;
    }
    CString user;
    if (GetConfigUserFolder(user)) {
        const CString marker = user + u"ClearFileCacheOnNextStartup.txt";
        if (PathExists(marker)) {
            DeleteCacheFiles();
            DeleteFileLongPath(marker);
            return;
        }
    }
    CString path;
    std::string bytes;
    GetFileCachePath(path, true);
    if (!ReadCacheFile(path, bytes)) {
        GetFileCachePath(path, false);
        if (!ReadCacheFile(path, bytes))
            return;
    }
    std::unordered_map<std::u16string, FileCachedInfo> entries;
    if (const char* reason = ParseCacheFile(bytes, entries)) {
        // Nothing of a damaged file is kept; the next save writes a sound one.
        QZLOG_INF("FileCache::LoadFileCache", "%s not used: %s", wcrt::Utf16ToUtf8(path.GetString()).c_str(), reason);
        state.dirty = !bytes.empty();
        return;
    }
    *state.map = std::move(entries);

    ExtensionInfoList stored, current;
    stored.LoadFromCache();
    current.Scan();
    if (stored != current) {
        state.map->clear();
        DeleteCacheFiles();
        current.StoreInCache();
    }
}

bool FileCacheLookup(const char16_t* path, const FILETIME& time, const char16_t* tag, CString& data)
{
    if (!EnsureCache())
        return false;
    CacheState& state = State();
    const auto it = state.map->find(MakeKey(path, tag));
    if (it == state.map->end())
        return false;
    FileCachedInfo& info = it->second;
    if (CompareFileTime(&info.time, &time) < 0) {
        state.map->erase(it);
        state.dirty = true;
        return false;
    }
    if (info.length < static_cast<uint32_t>(kCompressFrom)) {
        data = CString(info.data.c_str(), static_cast<int>(info.data.size()));
        return true;
    }
    std::u16string expanded(info.length, u'\0');
    uLongf expandedBytes = static_cast<uLongf>(info.length) * 2;
    std::string packed;
    packed.reserve(info.data.size() * 2);
    for (char16_t c : info.data) {
        packed += static_cast<char>(c & 0xFF);
        packed += static_cast<char>(c >> 8);
    }
    // The packed form may end in one padding byte; zlib stops at the end of its stream.
    std::string raw(expandedBytes, '\0');
    const int rc = uncompress(reinterpret_cast<Bytef*>(raw.data()), &expandedBytes,
                              reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
    if (rc != Z_OK || expandedBytes != static_cast<uLongf>(info.length) * 2) {
        state.map->erase(it);
        state.dirty = true;
        return false;
    }
    for (size_t i = 0; i < expanded.size(); ++i)
        expanded[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    data = CString(expanded.c_str(), static_cast<int>(expanded.size()));
    return true;
}

bool FileCacheLookupTime(const char16_t* path, const char16_t* tag, FILETIME& time)
{
    if (!EnsureCache())
        return false;
    const auto it = State().map->find(MakeKey(path, tag));
    if (it == State().map->end())
        return false;
    time = it->second.time;
    return true;
}

void FileCacheStore(const char16_t* path, const FILETIME& time, const char16_t* tag, const char16_t* data, int length)
{
    // With a length the data may hold any units, NUL included (the extension list's bytes).
    std::u16string text;
    if (data && length >= 0)
        text.assign(data, static_cast<size_t>(length));
    else if (data)
        text = data;
    if (!EnsureCache())
        return;
    FileCachedInfo& info = (*State().map)[MakeKey(path, tag)];
    info.time = time;
    info.length = static_cast<uint32_t>(text.size());
    if (text.size() >= static_cast<size_t>(kCompressFrom)) {
        std::string raw;
        raw.reserve(text.size() * 2);
        for (char16_t c : text) {
            raw += static_cast<char>(c & 0xFF);
            raw += static_cast<char>(c >> 8);
        }
        uLongf packedSize = static_cast<uLongf>(raw.size() + raw.size() / 1000 + 13);
        packedSize = std::max<uLongf>(packedSize, compressBound(static_cast<uLong>(raw.size())));
        std::string packed(packedSize, '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 5);
        packed.resize(packedSize);
        if (packed.size() % 2)
            packed += '\0';
        info.data.assign(packed.size() / 2, u'\0');
        for (size_t i = 0; i < info.data.size(); ++i)
            info.data[i] = static_cast<char16_t>(static_cast<uint8_t>(packed[2 * i])
                                                 | (static_cast<uint8_t>(packed[2 * i + 1]) << 8));
    } else {
        info.data = text;
    }
    State().dirty = true;
}

void SaveFileCache(bool write)
{
    CacheState& state = State();
    if (!state.map)
        return;
    if (write) {
        CString path;
        GetFileCachePath(path, true);
        if (state.dirty) {
            WriteCacheFileAtomically(BuildCacheFile(*state.map));
        } else {
            // Unchanged: renew the file's write time so that it does not count as stale.
            CString user, copy;
            if (GetConfigUserFolder(user) && ResolveConfigPath(path, copy, nullptr, configWrite) && PathExists(copy)) {
                const int fd = ConfigOpenFileDescriptor(copy, crtOpenReadWrite | crtOpenBinary, false);
                if (fd >= 0) {
                    char first = 0;
                    if (::pread(fd, &first, 1, 0) == 1 && ::pwrite(fd, &first, 1, 0) == 1)
                        InvalidateFileStatus(copy);
                    ::close(fd);
                }
            }
        }
    }
    state.map.reset();
    state.dirty = false;
    DeleteStaleFileCaches();
}

void DeleteStaleFileCaches()
{
    const CString shared = GetConfigSharedFolder();
    if (shared.IsEmpty())
        return;
    std::vector<CString> stale;
    const time_t limit = std::time(nullptr) - kStaleSeconds;
    ConfigFileFind find(shared + u"*");
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        const CString name = find.GetFileName();
        const CString lowered = Lowered(name);
        if (lowered.GetLength() < 17 || lowered.Left(13) != u"winfilecache-" || lowered.Right(4) != u".dat")
            continue;
        const FILETIME& written = find.GetFindData().ftLastWriteTime;
        const time_t when = wintime::FileTimeToTimeT(written);
        SYSTEMTIME system{};
        FileTimeToSystemTime(&written, &system);
        if (when < limit || system.wYear < 1900)
            stale.push_back(find.GetFilePath());
    }
    find.Close();
    for (const CString& path : stale)
        ConfigDeleteFile(path);
}

// Encoding of configuration files ------------------------------------------------------------------

namespace {

// The cache's view of one configuration file: consulted when the encoding is not fixed yet
// and the file lies outside the site caches; found when a current entry fixed it.
struct EncodingProbe {
    bool consulted = false;
    bool found = false;
    FILETIME written{};
    CString path;
};

EncodingProbe ProbeCachedEncoding(QZFile& file)
{
    EncodingProbe probe;
    probe.path = file.GetFilePath();
    const CString siteCache = GetConfigSharedFolder() + u"SiteCache\\";
    if (file.GetEncodingState() == QZFile::fixed || probe.path.IsEmpty() || StartsWithNoCase(probe.path, siteCache)
        || !ConfigGetFileTimes(probe.path, nullptr, nullptr, &probe.written))
        return probe;
    probe.consulted = true;
    CString cached;
    if (FileCacheLookup(probe.path, probe.written, u"Encoding", cached)) {
        const int codePage = static_cast<int>(wcrt::wcstol16(cached.GetString(), nullptr, 10));
        if (codePage > 0) {
            file.SetEncoding(codePage);
            probe.found = true;
        }
    }
    return probe;
}

void RememberEncoding(const EncodingProbe& probe, int codePage)
{
    if (!probe.consulted || probe.found)
        return;
    CString text;
    text.Format(u"%d", codePage);
    FileCacheStore(probe.path, probe.written, u"Encoding", text);
}

} // namespace

int EnsureConfigFileEncoding(QZFile& file, bool configurationText)
{
    const EncodingProbe probe = ProbeCachedEncoding(file);
    const int codePage = file.QZFile::EnsureEncoding(configurationText);
    RememberEncoding(probe, codePage);
    return codePage;
}

int ReadConfigFileText(QZFile& file, CString& text, bool configurationText)
{
    const EncodingProbe probe = ProbeCachedEncoding(file);
    const int units = file.QZFile::ReadAllText(text, configurationText);
    RememberEncoding(probe, file.GetCodePage());
    return units;
}

// Extension list -------------------------------------------------------------------------------------

bool ExtensionInfoList::Item::operator==(const Item& other) const
{
    return time.dwLowDateTime == other.time.dwLowDateTime && time.dwHighDateTime == other.time.dwHighDateTime
        && name == other.name;
}

namespace {

void ScanFolder(const CString& folder, std::vector<ExtensionInfoList::Item>& items)
{
    ConfigFileFind find(folder + u"*");
    std::vector<CString> subfolders;
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (find.IsDots())
            continue;
        if (find.IsDirectory()) {
            subfolders.push_back(folder + find.GetFileName() + u"\\");
            continue;
        }
        const CString name = find.GetFileName();
        if (name.GetLength() > 4 && name.Right(4).CompareNoCase(u".mxi") == 0)
            items.push_back({find.GetFindData().ftLastWriteTime, name});
    }
    for (const CString& sub : subfolders)
        ScanFolder(sub, items);
}

CString ExtensionsFolder()
{
    return GetConfigSharedFolder() + u"Extensions";
}

} // namespace

void ExtensionInfoList::Scan()
{
    m_items.clear();
    if (!GetConfigSharedFolder().IsEmpty())
        ScanFolder(ExtensionsFolder() + u"\\", m_items);
}

std::vector<uint8_t> ExtensionInfoList::Serialize() const
{
    ByteWriter out;
    if (m_items.size() <= 0x7FFFFFFEu)
        out.U32(static_cast<uint32_t>(m_items.size()));
    for (const Item& item : m_items) {
        out.U32(item.time.dwHighDateTime);
        out.U32(item.time.dwLowDateTime);
        out.WideString(std::u16string(item.name.GetString(), static_cast<size_t>(item.name.GetLength())));
    }
    const std::string& bytes = out.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ExtensionInfoList::Deserialize(const uint8_t* bytes, size_t count)
{
    m_items.clear();
    ByteReader in(bytes, count);
    const uint32_t n = in.U32();
    if (!in.ok() || n > in.Remaining() / 12)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        Item item;
        item.time.dwHighDateTime = in.U32();
        item.time.dwLowDateTime = in.U32();
        std::u16string name;
        in.WideString(name);
        if (!in.ok()) {
            m_items.clear();
            return false;
        }
        item.name = name.c_str();
        m_items.push_back(std::move(item));
    }
    return true;
}

bool ExtensionInfoList::LoadFromCache()
{
    m_items.clear();
    CString data;
    if (!FileCacheLookup(ExtensionsFolder(), FILETIME{}, u"Extension Info", data))
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(data.GetLength()) * 2);
    for (int i = 0; i < data.GetLength(); ++i) {
        bytes.push_back(static_cast<uint8_t>(data[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(data[i] >> 8));
    }
    return Deserialize(bytes.data(), bytes.size());
}

void ExtensionInfoList::StoreInCache() const
{
    if (!EnsureCache())
        return;
    if (State().map->empty() && m_items.empty())
        return;
    std::vector<uint8_t> bytes = Serialize();
    if (bytes.size() % 2)
        bytes.push_back(0);
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    FileCacheStore(ExtensionsFolder(), FILETIME{}, u"Extension Info", text.c_str(), static_cast<int>(text.size()));
}

int GetFileCacheEntryCountForTesting()
{
    return State().map ? static_cast<int>(State().map->size()) : -1;
}

bool IsFileCacheDirtyForTesting()
{
    return State().dirty;
}
