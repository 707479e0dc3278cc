#include "winfw/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Global memory

namespace {
struct Block {
    std::vector<unsigned char> bytes;
    int locks = 0;
};
std::mutex g_memMutex;
std::map<HGLOBAL, std::unique_ptr<Block>>& Blocks()
{
    static std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
    return blocks;
}
Block* FindBlock(HGLOBAL h)
{
    auto it = Blocks().find(h);
    return it == Blocks().end() ? nullptr : it->second.get();
}
} // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    auto b = std::make_unique<Block>();
    try {
        b->bytes.assign(bytes, 0); // zeroed whether asked or not: no stale bytes ever leak out
    } catch (const std::bad_alloc&) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_memMutex);
    // The handle is the block's own address: unique while it lives.
    HGLOBAL h = b.get();
    Blocks()[h] = std::move(b);
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT)
{
    std::lock_guard lock(g_memMutex);
    Block* b = FindBlock(mem);
    if (!b || b->locks > 0) return nullptr;
    b->bytes.resize(bytes, 0);
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    std::lock_guard lock(g_memMutex);
    Block* b = FindBlock(mem);
    if (!b) return nullptr;
    ++b->locks;
    // A zero-length block still locks to a valid pointer.
    return b->bytes.empty() ? static_cast<void*>(b) : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    std::lock_guard lock(g_memMutex);
    Block* b = FindBlock(mem);
    if (!b || b->locks == 0) return FALSE;
    return --b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    std::lock_guard lock(g_memMutex);
    Block* b = FindBlock(mem);
    return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    std::lock_guard lock(g_memMutex);
    return Blocks().erase(mem) ? nullptr : mem;
}

static std::vector<unsigned char> BlockBytes(HGLOBAL mem)
{
    std::lock_guard lock(g_memMutex);
    Block* b = FindBlock(mem);
    return b ? b->bytes : std::vector<unsigned char>();
}

static HGLOBAL NewBlock(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (size) std::memcpy(p, data, size);
    GlobalUnlock(h);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

namespace {

constexpr UINT kFirstRegistered = 0xC000;
const char16_t kHtmlFormat[] = u"HTML Format";
const char kPrivateMime[] = "application/x-wz-format;name=";

struct Store {
    std::mutex m;
    HWND openBy = nullptr;
    bool isOpen = false;
    bool changed = false;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> items; // in the order set
    std::vector<std::u16string> names;           // registered formats from 0xC000
    std::atomic<bool> ownsDesktop{false};        // the desktop clipboard holds what we put there
};

Store& S()
{
    static Store s;
    return s;
}

bool SameName(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

std::u16string FormatName(UINT format)
{
    Store& s = S();
    if (format >= kFirstRegistered && format - kFirstRegistered < s.names.size())
        return s.names[format - kFirstRegistered];
    return {};
}

UINT RegisterLocked(const std::u16string& name)
{
    Store& s = S();
    for (size_t i = 0; i < s.names.size(); ++i)
        if (SameName(s.names[i], name)) return static_cast<UINT>(kFirstRegistered + i);
    if (s.names.size() >= 0x3FFF) return 0;
    s.names.push_back(name);
    return static_cast<UINT>(kFirstRegistered + s.names.size() - 1);
}

void FreeItems()
{
    for (auto& [f, h] : S().items) GlobalFree(h);
    S().items.clear();
}

void SetItemLocked(UINT format, HGLOBAL data)
{
    auto& items = S().items;
    for (auto& it : items) {
        if (it.first == format) {
            if (it.second != data) GlobalFree(it.second);
            it.second = data;
            return;
        }
    }
    items.emplace_back(format, data);
}

QClipboard* Desktop()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::clipboard() : nullptr;
}

// What another program left on the desktop clipboard becomes our data when we do not own it.
void ImportLocked()
{
    Store& s = S();
    QClipboard* cb = Desktop();
    if (!cb || s.ownsDesktop) return;
    const QMimeData* mime = cb->mimeData();
    if (!mime) return;
    FreeItems();
    s.owner = nullptr;
    if (mime->hasText()) {
        std::u16string text = mime->text().toStdU16String();
        SetItemLocked(CF_UNICODETEXT, NewBlock(text.c_str(), (text.size() + 1) * sizeof(char16_t)));
    }
    if (mime->hasHtml()) {
        std::string html = wz::MakeHtmlClipboard(mime->html().toStdString());
        SetItemLocked(RegisterLocked(kHtmlFormat), NewBlock(html.c_str(), html.size() + 1));
    }
    for (const QString& f : mime->formats()) {
        if (!f.startsWith(QLatin1String(kPrivateMime))) continue;
        std::u16string name = f.mid(static_cast<int>(std::strlen(kPrivateMime))).toStdU16String();
        if (name.empty()) continue;
        QByteArray bytes = mime->data(f);
        SetItemLocked(RegisterLocked(name), NewBlock(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
}

void ExportLocked()
{
    Store& s = S();
    QClipboard* cb = Desktop();
    if (!cb) return;
    auto* mime = new QMimeData;
    for (auto& [format, h] : s.items) {
        std::vector<unsigned char> bytes = BlockBytes(h);
        if (format == CF_UNICODETEXT) {
            size_t units = bytes.size() / sizeof(char16_t);
            std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), units);
            text = text.substr(0, text.find(u'\0'));
            mime->setText(QString::fromStdU16String(text));
        } else if (format == CF_TEXT && !mime->hasText()) {
            std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            mime->setText(QString::fromUtf8(text.c_str()));
        } else if (format >= kFirstRegistered) {
            std::u16string name = FormatName(format);
            if (SameName(name, kHtmlFormat)) {
                std::string fragment;
                std::string data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                if (wz::ParseHtmlClipboard(data, fragment)) mime->setHtml(QString::fromUtf8(fragment.c_str()));
            } else {
                mime->setData(QLatin1String(kPrivateMime) + QString::fromStdU16String(name),
                              QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
            }
        }
    }
    cb->setMimeData(mime);
    s.ownsDesktop = true;
    QObject::connect(cb, &QClipboard::dataChanged, cb, [] {
        // Someone else wrote the desktop clipboard: our copy is no longer current. (This may
        // run inside setMimeData while the store is locked: only the flag is touched.)
        S().ownsDesktop = false;
    }, Qt::SingleShotConnection);
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (s.isOpen && s.openBy != owner) {
        ::SetLastError(5); // ERROR_ACCESS_DENIED
        return FALSE;
    }
    if (!s.isOpen) ImportLocked();
    s.isOpen = true;
    s.openBy = owner;
    s.changed = false;
    return TRUE;
}

BOOL CloseClipboard()
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen) return FALSE;
    s.isOpen = false;
    s.openBy = nullptr;
    if (s.changed) ExportLocked();
    s.changed = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen) return FALSE;
    FreeItems();
    s.owner = s.openBy;
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen || format == 0 || !data) return nullptr; // delayed rendering is not offered
    {
        std::lock_guard memLock(g_memMutex);
        if (!FindBlock(data)) return nullptr;
    }
    SetItemLocked(format, data);
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen) return nullptr;
    for (auto& [f, h] : s.items)
        if (f == format) return h;
    // Text converts between the two encodings on request, as the system does.
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
        for (auto& [f, h] : s.items) {
            if (f != other) continue;
            std::vector<unsigned char> bytes = BlockBytes(h);
            HGLOBAL converted;
            if (format == CF_TEXT) {
                std::u16string t(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
                std::string u = QString::fromStdU16String(t.substr(0, t.find(u'\0'))).toStdString();
                converted = NewBlock(u.c_str(), u.size() + 1);
            } else {
                std::string t(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                std::u16string u = QString::fromUtf8(t.c_str()).toStdU16String();
                converted = NewBlock(u.c_str(), (u.size() + 1) * sizeof(char16_t));
            }
            if (converted) s.items.emplace_back(format, converted);
            return converted;
        }
    }
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen) ImportLocked();
    for (auto& [f, h] : s.items)
        if (f == format || ((format == CF_TEXT || format == CF_UNICODETEXT) && (f == CF_TEXT || f == CF_UNICODETEXT)))
            return TRUE;
    return FALSE;
}

UINT EnumClipboardFormats(UINT format)
{
    Store& s = S();
    std::lock_guard lock(s.m);
    if (!s.isOpen) return 0;
    auto& items = s.items;
    if (format == 0) return items.empty() ? 0 : items.front().first;
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].first == format) return items[i + 1].first;
    return 0;
}

int CountClipboardFormats()
{
    Store& s = S();
    std::lock_guard lock(s.m);
    return static_cast<int>(s.items.size());
}

UINT RegisterClipboardFormat(LPCWSTR name)
{
    if (!name || !*name) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(S().m);
    return RegisterLocked(name);
}

int GetClipboardFormatName(UINT format, LPWSTR buffer, int maxCount)
{
    std::lock_guard lock(S().m);
    std::u16string name = FormatName(format);
    if (name.empty() || !buffer || maxCount <= 0) return 0;
    size_t n = std::min(name.size(), static_cast<size_t>(maxCount - 1));
    name.copy(buffer, n);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

HWND GetClipboardOwner()
{
    std::lock_guard lock(S().m);
    return S().owner;
}

HWND GetOpenClipboardWindow()
{
    std::lock_guard lock(S().m);
    return S().isOpen ? S().openBy : nullptr;
}

// ---------------------------------------------------------------------------------------------
// "HTML Format"

namespace wz {

std::string MakeHtmlClipboard(const std::string& fragment)
{
    static const char kHeader[] =
        "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
    const std::string before = "<html><body>\r\n<!--StartFragment-->";
    const std::string after = "<!--EndFragment-->\r\n</body></html>";
    char header[200];
    // The header has a fixed length whatever the numbers: measure it once with zeros.
    size_t headerLength = static_cast<size_t>(std::snprintf(header, sizeof header, kHeader, size_t{0}, size_t{0},
                                                            size_t{0}, size_t{0}));
    size_t startHtml = headerLength;
    size_t startFragment = startHtml + before.size();
    size_t endFragment = startFragment + fragment.size();
    size_t endHtml = endFragment + after.size();
    std::snprintf(header, sizeof header, kHeader, startHtml, endHtml, startFragment, endFragment);
    return std::string(header) + before + fragment + after;
}

static bool ReadOffset(const std::string& data, const char* key, size_t& value)
{
    size_t at = data.find(key);
    if (at == std::string::npos) return false;
    at += std::strlen(key);
    size_t v = 0;
    size_t digits = 0;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9' && digits < 10) {
        v = v * 10 + static_cast<size_t>(data[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0) return false;
    value = v;
    return true;
}

bool ParseHtmlClipboard(const std::string& raw, std::string& fragment)
{
    // A trailing terminator is not part of the document.
    std::string data = raw.substr(0, raw.find('\0'));
    size_t start = 0, end = 0;
    if (!ReadOffset(data, "StartFragment:", start) || !ReadOffset(data, "EndFragment:", end)) return false;
    if (start > end || end > data.size()) return false;
    fragment = data.substr(start, end - start);
    return true;
}

} // namespace wz
