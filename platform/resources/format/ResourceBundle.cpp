#include "resources/ResourceBundle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace res {

namespace {

constexpr char kMagic[4] = {'W', 'Z', 'R', 'B'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 24;
constexpr size_t kIndexEntrySize = 16;
// A bundle is authored text plus pictures; anything far larger is not one of ours.
constexpr size_t kMaxBundleSize = size_t(1) << 30;

uint64_t Fnv1a64(const uint8_t* data, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put64(std::vector<uint8_t>& out, size_t at, uint64_t v)
{
    Put32(out, at, static_cast<uint32_t>(v));
    Put32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

bool IsImageType(uint32_t type)
{
    return type == kTypeBitmap || type == kTypeIcon || type == kTypeCursor || type == kTypePng;
}

} // namespace

std::shared_ptr<ResourceBundle> ResourceBundle::OpenFile(const std::string& hostPath, std::string* error)
{
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, "cannot open " + hostPath + ": " + std::strerror(errno));
        return nullptr;
    }
    struct stat sb {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || static_cast<size_t>(sb.st_size) > kMaxBundleSize) {
        ::close(fd);
        Fail(error, hostPath + " is not a resource bundle file");
        return nullptr;
    }
    auto bundle = std::shared_ptr<ResourceBundle>(new ResourceBundle);
    bundle->m_bytes.resize(static_cast<size_t>(sb.st_size));
    size_t got = 0;
    while (got < bundle->m_bytes.size()) {
        ssize_t n = ::read(fd, bundle->m_bytes.data() + got, bundle->m_bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bundle->m_bytes.resize(got);
    if (!bundle->Parse(error)) {
        if (error)
            *error = hostPath + ": " + *error;
        return nullptr;
    }
    bundle->m_hostPath = hostPath;
    return bundle;
}

std::shared_ptr<ResourceBundle> ResourceBundle::OpenMemory(const uint8_t* data, size_t size, std::string* error)
{
    auto bundle = std::shared_ptr<ResourceBundle>(new ResourceBundle);
    if (data && size)
        bundle->m_bytes.assign(data, data + size);
    if (!bundle->Parse(error))
        return nullptr;
    return bundle;
}

bool ResourceBundle::Parse(std::string* error)
{
    const std::vector<uint8_t>& b = m_bytes;
    if (b.size() < kHeaderSize || std::memcmp(b.data(), kMagic, 4) != 0)
        return Fail(error, "not a resource bundle");
    uint16_t version = static_cast<uint16_t>(b[4] | (b[5] << 8));
    if (version != kVersion)
        return Fail(error, "unsupported bundle version " + std::to_string(version));
    uint32_t count = Get32(&b[8]);
    uint32_t fileSize = Get32(&b[12]);
    if (fileSize != b.size())
        return Fail(error, "bundle size is " + std::to_string(b.size()) + ", header says " + std::to_string(fileSize));
    if (Get64(&b[16]) != Fnv1a64(b.data() + kHeaderSize, b.size() - kHeaderSize))
        return Fail(error, "bundle content does not match its hash");
    if (count > (b.size() - kHeaderSize) / kIndexEntrySize)
        return Fail(error, "bundle index is larger than the file");
    size_t dataStart = kHeaderSize + size_t(count) * kIndexEntrySize;
    m_entries.clear();
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = &b[kHeaderSize + size_t(i) * kIndexEntrySize];
        Entry e{Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12)};
        if (e.offset < dataStart || e.offset > b.size() || e.size > b.size() - e.offset)
            return Fail(error, "bundle entry " + std::to_string(i) + " lies outside the file");
        if (!m_entries.empty()) {
            const Entry& prev = m_entries.back();
            if (std::make_pair(prev.type, prev.id) >= std::make_pair(e.type, e.id))
                return Fail(error, "bundle index is not sorted");
        }
        if (e.type == kTypeString && e.size % 2 != 0)
            return Fail(error, "string " + std::to_string(e.id) + " has an odd byte count");
        m_entries.push_back(e);
    }
    m_strings.clear();
    for (const Entry& e : m_entries) {
        if (e.type != kTypeString)
            continue;
        std::u16string s(e.size / 2, u'\0');
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = static_cast<char16_t>(b[e.offset + 2 * k] | (b[e.offset + 2 * k + 1] << 8));
        m_strings.emplace(e.id, std::move(s));
    }
    return true;
}

ResourceBytes ResourceBundle::Find(uint32_t type, uint32_t id) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(type, id),
                               [](const Entry& e, const std::pair<uint32_t, uint32_t>& key) {
                                   return std::make_pair(e.type, e.id) < key;
                               });
    if (it == m_entries.end() || it->type != type || it->id != id)
        return {};
    // An empty payload still exists: point at the (valid) offset with size 0.
    return {m_bytes.data() + it->offset, it->size};
}

std::vector<uint32_t> ResourceBundle::Ids(uint32_t type) const
{
    std::vector<uint32_t> ids;
    for (const Entry& e : m_entries)
        if (e.type == type)
            ids.push_back(e.id);
    return ids;
}

bool ResourceBundle::LoadString(uint32_t id, std::u16string& text) const
{
    auto it = m_strings.find(id);
    if (it == m_strings.end() || it->second.empty())
        return false;
    text = it->second;
    return true;
}

int ResourceBundle::LoadStringW(uint32_t id, char16_t* buffer, int bufferMax) const
{
    if (!buffer)
        return 0;
    auto it = m_strings.find(id);
    const std::u16string* s = (it == m_strings.end() || it->second.empty()) ? nullptr : &it->second;
    if (bufferMax == 0) {
        *reinterpret_cast<const char16_t**>(buffer) = s ? s->data() : nullptr;
        return s ? static_cast<int>(s->size()) : 0;
    }
    if (bufferMax < 0)
        return 0;
    if (!s) {
        buffer[0] = u'\0';
        return 0;
    }
    size_t n = std::min(s->size(), static_cast<size_t>(bufferMax) - 1);
    std::copy_n(s->data(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

bool ResourceBundle::LoadMenu(uint32_t id, ResMenu& menu) const
{
    ResourceBytes raw = Find(kTypeMenu, id);
    return raw && DecodeMenu(raw.data, raw.size, menu);
}

bool ResourceBundle::LoadDialog(uint32_t id, ResDialog& dialog) const
{
    ResourceBytes raw = Find(kTypeDialog, id);
    return raw && DecodeDialog(raw.data, raw.size, dialog);
}

ResourceBytes ResourceBundle::LoadImage(uint32_t type, uint32_t id) const
{
    if (!IsImageType(type))
        return {};
    return Find(type, id);
}

// ---- writer ---------------------------------------------------------------------------------

void ResourceBundleWriter::Add(uint32_t type, uint32_t id, std::vector<uint8_t> payload)
{
    m_entries[{type, id}] = std::move(payload);
}

void ResourceBundleWriter::AddString(uint32_t id, const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    Add(kTypeString, id, std::move(bytes));
}

void ResourceBundleWriter::AddMenu(uint32_t id, const ResMenu& menu) { Add(kTypeMenu, id, EncodeMenu(menu)); }

void ResourceBundleWriter::AddDialog(uint32_t id, const ResDialog& dialog)
{
    Add(kTypeDialog, id, EncodeDialog(dialog));
}

std::vector<uint8_t> ResourceBundleWriter::Build() const
{
    size_t dataStart = kHeaderSize + m_entries.size() * kIndexEntrySize;
    std::vector<uint8_t> out(dataStart, 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = static_cast<uint8_t>(kVersion);
    out[5] = static_cast<uint8_t>(kVersion >> 8);
    Put32(out, 8, static_cast<uint32_t>(m_entries.size()));
    size_t slot = kHeaderSize;
    for (const auto& [key, payload] : m_entries) {
        Put32(out, slot, key.first);
        Put32(out, slot + 4, key.second);
        Put32(out, slot + 8, static_cast<uint32_t>(out.size()));
        Put32(out, slot + 12, static_cast<uint32_t>(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
        slot += kIndexEntrySize;
    }
    Put32(out, 12, static_cast<uint32_t>(out.size()));
    Put64(out, 16, Fnv1a64(out.data() + kHeaderSize, out.size() - kHeaderSize));
    return out;
}

bool ResourceBundleWriter::WriteFile(const std::string& hostPath, std::string* error) const
{
    std::vector<uint8_t> bytes = Build();
    std::string temp = hostPath + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return Fail(error, "cannot create " + temp + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), hostPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return Fail(error, "cannot write " + hostPath + ": " + std::strerror(errno));
    }
    return true;
}

} // namespace res
