#include "Utility/KorbaURLObject.h"

#include "Utility/ApplicationHost.h"
#include "Utility/ColorValues.h"
#include "Utility/ConfigFolder.h"
#include "Utility/Download.h"
#include "Utility/FileUtils.h"
#include "Utility/LinkUtil.h"
#include "Utility/UrlTempFileCache.h"

#include "base/FileApi.h"
#include "base/Time.h"
#include "resources/ResourceLoader.h"
#include "win/WinUser.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// ---------------------------------------------------------------------------------------------
// Signatures and services

FileSignature FileSignature::Read(const char16_t* path)
{
    FileSignature signature;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path || !*path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return signature;
    auto join = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    signature.creationTime = join(data.ftCreationTime);
    signature.lastWriteTime = join(data.ftLastWriteTime);
    signature.size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : data.nFileSizeLow;
    return signature;
}

std::unique_ptr<ImageData> URLObjectServices::CreateImage() { return nullptr; }
int URLObjectServices::ClassifyImageFile(const char16_t*, bool) { return 4; }
std::u16string URLObjectServices::GetLinkedOriginalPath(const char16_t*) { return {}; }
bool URLObjectServices::IsRemoteDownloadAllowed() { return true; }
int URLObjectServices::GetIconType() { return 0; }
std::u16string URLObjectServices::GetThemeSpecificResourceName(UINT) { return {}; }
void URLObjectServices::RegisterIdleHandler(IdleHandler&) {}
void URLObjectServices::UnregisterIdleHandler(IdleHandler&) {}
bool URLObjectServices::ReliablePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(window, message, wParam, lParam) != FALSE;
}

namespace {

URLObjectServices*& InstalledServices()
{
    static URLObjectServices* installed = nullptr;
    return installed;
}

std::atomic<bool> g_recheckAll{false};

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix)
{
    const size_t n = std::char_traits<char16_t>::length(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

bool IsNetworkPath(const std::u16string& path)
{
    return path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
}

const char16_t* MimeTypeFor(int type)
{
    switch (type) {
    case 0: return u"image/gif";
    case 1: return u"image/jpeg";
    case 2: return u"image/png";
    default: return u"*/*";
    }
}

} // namespace

URLObjectServices& GetURLObjectServices()
{
    static URLObjectServices defaults;
    return InstalledServices() ? *InstalledServices() : defaults;
}

void SetURLObjectServices(URLObjectServices* services) { InstalledServices() = services; }

namespace {
UrlTempFileCache* g_objectCache = nullptr;
}
void SetURLObjectTempFileCache(UrlTempFileCache* cache) { g_objectCache = cache; }
UrlTempFileCache& GetURLObjectTempFileCache() { return g_objectCache ? *g_objectCache : GetUrlTempFileCache(); }
void SetURLObjectRecheckAll(bool on) { g_recheckAll = on; }
bool GetURLObjectRecheckAll() { return g_recheckAll; }

// ---------------------------------------------------------------------------------------------
// Background jobs

struct RemoteDownloadJob {
    mell_pthread_t thread{};
    bool started = false;
    HWND mainWindow = nullptr;
    VX::URI source;
    VX::URI target;
};

struct OriginalExistsCheckJob {
    mell_pthread_t thread{};
    bool started = false;
    HWND mainWindow = nullptr;
    std::u16string imagePath;
};

namespace {

void* RunRemoteDownload(void* argument)
{
    auto* job = static_cast<RemoteDownloadJob*>(argument);
    download::File(job->source, job->target).Download();
    if (job->mainWindow) {
        const UINT message = RegisterWindowMessage(KorbaURLObjectStore::RemoteDownloadCompleteMessageName());
        auto* copy = new VX::URI(job->source);
        bool posted = false;
        for (unsigned sleepMs = 50;;) {
            if (PostMessage(job->mainWindow, message, 0, reinterpret_cast<LPARAM>(copy))) {
                posted = true;
                break;
            }
            if (sleepMs >= 6000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            sleepMs *= 2;
        }
        if (!posted)
            delete copy;
    }
    return nullptr;
}

void* RunOriginalExistsCheck(void* argument)
{
    auto* job = static_cast<OriginalExistsCheckJob*>(argument);
    const std::u16string original = GetURLObjectServices().GetLinkedOriginalPath(job->imagePath.c_str());
    const bool exists = !original.empty() && PathExists(original.c_str());
    if (job->mainWindow) {
        auto* record = new OriginalExistsResult;
        record->imageUri.LocalPathToURI(job->imagePath);
        record->exists = exists ? 1 : 0;
        const UINT message = RegisterWindowMessage(KorbaURLObjectStore::OriginalExistsMessageName());
        if (!GetURLObjectServices().ReliablePostMessage(job->mainWindow, message, 0,
                                                        reinterpret_cast<LPARAM>(record)))
            delete record;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// URL objects

void KorbaURLObject::Init()
{
    m_typeAndState = 4;
    m_colour = -1;
}

KorbaURLObject::KorbaURLObject(UINT resourceId, COLORREF colour)
{
    Init();
    m_url = ResourceKey(resourceId);
    LoadThemedResourceImage(resourceId, static_cast<int32_t>(colour));
}

KorbaURLObject::KorbaURLObject(const char16_t* url, const char16_t* path, bool configuration,
                               bool loadNow, int loadValue, const char16_t* referenceUrl,
                               bool allowAsync, bool noThemeVariant)
{
    Init();
    m_noThemeVariant = noThemeVariant;
    if (referenceUrl)
        m_referenceUrl = referenceUrl;
    SetSourceFlag(kConfigurationFile, configuration);
    if (url && *url)
        m_url = url;
    m_url = ApplyResourceAlias(m_url);
    UINT id = 0;
    int32_t colour = -1;
    if (!ParseResourceKey(m_url, id, colour)) {
        if (path && *path)
            m_path = path;
        if (loadNow)
            Load(loadValue, allowAsync, 0);
    } else {
        LoadThemedResourceImage(id, colour);
    }
}

KorbaURLObject::~KorbaURLObject()
{
    m_image.reset();
    JoinJobs();
}

void KorbaURLObject::JoinJobs()
{
    if (m_downloadJob) {
        if (m_downloadJob->started)
            mell_pthread_join(m_downloadJob->thread, nullptr);
        delete m_downloadJob;
        m_downloadJob = nullptr;
    }
    if (m_originalCheckJob) {
        if (m_originalCheckJob->started)
            mell_pthread_join(m_originalCheckJob->thread, nullptr);
        delete m_originalCheckJob;
        m_originalCheckJob = nullptr;
    }
}

uint32_t KorbaURLObject::AddRef() { return ++m_refCount; }
uint32_t KorbaURLObject::Release()
{
    // Never below zero: a surplus release must not make the object look referenced.
    if (m_refCount)
        --m_refCount;
    return m_refCount;
}

int32_t KorbaURLObject::GetURL(std::u16string& out) { out = m_url; return 0; }
int32_t KorbaURLObject::GetPath(std::u16string& out) { out = m_path; return 0; }
int32_t KorbaURLObject::GetMimeType(std::u16string& out) { out = m_mimeType; return 0; }

int32_t KorbaURLObject::GetThemedPath(std::u16string& out)
{
    GetPath(out);
    if (out.empty() || GetURLObjectServices().GetIconType() != 2)
        return 0;
    std::u16string candidate;
    const size_t dot = out.rfind(u'.');
    if (dot == std::u16string::npos)
        candidate = out + u"_D";
    else
        candidate = out.substr(0, dot) + u"_D" + out.substr(dot);
    if (PathExists(candidate.c_str()) ||
        ((m_sourceFlags & kConfigurationFile) && ConfigPathExists(candidate.c_str())))
        out = candidate;
    return 0;
}

int32_t KorbaURLObject::GetFileSize(int64_t& out)
{
    if (m_fileSignature.creationTime != 0) {
        out = m_fileSignature.size;
        return 0;
    }
    out = -1;
    return E_FAIL;
}

int32_t KorbaURLObject::Refresh(int force) { return ReloadIfChanged(force != 0, 0); }

int32_t KorbaURLObject::SetPath(const char16_t* path, bool configuration)
{
    m_path = path ? path : u"";
    SetSourceFlag(kConfigurationFile, configuration);
    return 0;
}

int32_t KorbaURLObject::SetConfigurationFlag(int flag)
{
    SetSourceFlag(kConfigurationFile, (flag & 1) != 0);
    return 0;
}

int32_t KorbaURLObject::RequestRecheck() { m_flags |= kRecheck; return 0; }
int32_t KorbaURLObject::SetFlags(uint8_t flags) { m_flags = flags; return 0; }

int32_t KorbaURLObject::GetSize(SIZE& out)
{
    if (m_flags & kLoadFailed) {
        out = SIZE{32, 32};
        return 1;
    }
    out = SIZE{m_width, m_height};
    return 0;
}

int KorbaURLObject::GetType() const
{
    const int low = static_cast<int>(m_typeAndState & 0x1F);
    return low >= 16 ? low - 32 : low;
}

void KorbaURLObject::SetType(int type)
{
    m_typeAndState = (m_typeAndState & ~0x1Fu) | (static_cast<uint32_t>(type) & 0x1F);
    m_mimeType = MimeTypeFor(GetType());
}

void KorbaURLObject::SetDownloadState(int state)
{
    m_typeAndState = (m_typeAndState & ~0xE0u) | ((static_cast<uint32_t>(state) & 7) << 5);
}

void KorbaURLObject::SetSourceFlag(uint8_t flag, bool on)
{
    if (on)
        m_sourceFlags |= flag;
    else
        m_sourceFlags &= static_cast<uint8_t>(~flag);
}

void KorbaURLObject::DropImage() { m_image.reset(); }

std::u16string KorbaURLObject::ResourceKey(UINT id)
{
    const std::string text = "qzres:" + std::to_string(static_cast<long>(id));
    return std::u16string(text.begin(), text.end());
}

bool KorbaURLObject::ParseResourceKey(const std::u16string& url, UINT& id, int32_t& colour)
{
    if (url.compare(0, 5, u"qzres") != 0 || url.size() < 5)
        return false;
    id = 0;
    colour = -1;
    size_t i = 6;
    uint64_t value = 0;
    while (i < url.size() && url[i] >= u'0' && url[i] <= u'9') {
        value = value * 10 + static_cast<uint64_t>(url[i] - u'0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
        ++i;
    }
    id = static_cast<UINT>(value);
    if (i < url.size() && url[i] == u'/') {
        ColorBytes parsed;
        ParseColorString(url.c_str() + i + 1, parsed);
        if (parsed.IsSet())
            colour = static_cast<int32_t>(parsed.red | (parsed.green << 8) | (parsed.blue << 16));
    }
    return true;
}

std::u16string KorbaURLObject::ApplyResourceAlias(const std::u16string& url)
{
    static const struct {
        const char16_t* name;
        const char16_t* key;
    } kAliases[] = {{u"fileicon_img_small.gif", u"qzres:6195"}};
    if (!StartsWithNoCase(url, u"vxres://"))
        return url;
    const std::u16string name = url.substr(8);
    for (const auto& alias : kAliases) {
        if (name.size() == std::char_traits<char16_t>::length(alias.name) && StartsWithNoCase(name, alias.name))
            return alias.key;
    }
    return url;
}

int KorbaURLObject::GetImageFileType(const std::u16string& path, bool configuration)
{
    if (path.size() >= 4) {
        const std::u16string tail = path.substr(path.size() - 4);
        if (StartsWithNoCase(tail, u".png"))
            return 2;
        if (StartsWithNoCase(tail, u".gif"))
            return 0;
        if (StartsWithNoCase(tail, u".jpg"))
            return 1;
    }
    const int kind = GetURLObjectServices().ClassifyImageFile(path.c_str(), configuration);
    return (kind >= 0 && kind <= 2) ? kind : 4;
}

int KorbaURLObject::LoadImageFile(const std::u16string& path, ImageData& image, int& type)
{
    const bool configuration = (m_sourceFlags & kConfigurationFile) != 0;
    type = GetImageFileType(path, configuration);
    if (type < 0 || type == 4)
        return 3;
    return image.LoadFile(path.c_str(), 2 | (configuration ? 16 : 0));
}

int KorbaURLObject::ApplyLoadResult(int result, int type, int32_t colour)
{
    SetType(type);
    m_flags &= static_cast<uint8_t>(~(kHasMask | kAllTransparent | kNoImageObject));
    if (result == 1)
        m_flags |= kNoImageObject;
    if (result == 0 && m_image) {
        m_width = m_image->GetWidth();
        m_height = m_image->GetHeight();
        m_bitDepth = static_cast<uint8_t>(m_image->GetBitDepth());
        m_colour = colour;
        if (colour != -1)
            m_image->SetTransparentColor(static_cast<COLORREF>(colour));
        if (m_image->HasMask())
            m_flags |= kHasMask;
        if (m_image->IsAllTransparent()) {
            m_flags |= kAllTransparent;
            m_image.reset();
        }
    } else if (result == 3 && m_image) {
        m_width = m_image->GetWidth();
        m_height = m_image->GetHeight();
        m_bitDepth = static_cast<uint8_t>(m_image->GetBitDepth());
    }
    return result;
}

int KorbaURLObject::LoadResourceImage(UINT id, const std::u16string& name, int32_t colour)
{
    m_flags &= static_cast<uint8_t>(~kLoadFailed);
    m_image = GetURLObjectServices().CreateImage();
    int result = 1;
    if (m_image) {
        result = 3;
        // Resources are numbered; a theme-specific name selects its own numbered entry.
        (void)name;
        const auto bundle = res::CurrentResources();
        if (bundle) {
            const uint32_t key = id & 0xFFFF;
            for (uint32_t type : {uint32_t(res::kTypeBitmap), kResourceTypeVXPG, uint32_t(res::kTypePng)}) {
                const res::ResourceBytes bytes = bundle->Find(type, key);
                if (bytes) {
                    result = m_image->LoadPng(bytes.data, bytes.size);
                    break;
                }
            }
        }
    }
    if (ApplyLoadResult(result, 3, colour) != 0) {
        m_image.reset();
        m_flags |= kLoadFailed;
    }
    return result;
}

int KorbaURLObject::LoadThemedResourceImage(UINT id, int32_t colour)
{
    const std::u16string name = GetURLObjectServices().GetThemeSpecificResourceName(id);
    LoadResourceImage(id, name, colour);
    return 1;
}

int KorbaURLObject::Load(int, bool allowAsync, int loadResource)
{
    std::u16string file;
    if ((m_sourceFlags & kConfigurationFile) && !m_noThemeVariant)
        GetThemedPath(file);
    else
        file = m_path;

    UINT id = 0;
    int32_t keyColour = -1;
    if (m_path.empty() && loadResource == 1 && ParseResourceKey(m_url, id, keyColour)) {
        LoadThemedResourceImage(id, keyColour);
        return 1;
    }

    if (!(m_sourceFlags & kConfigurationFile) &&
        (m_path.empty() || GetFileAttributesLongPath(m_path.c_str(), false) == INVALID_FILE_ATTRIBUTES)) {
        const std::u16string& text = m_referenceUrl.empty() ? m_url : m_referenceUrl;
        const VX::URI address{VX::URI::StringProxy(text)};
        const std::string scheme = address.GetScheme().str();
        const bool fileScheme = StartsWithNoCase(VX::Transcoder::asUTF16(scheme), u"file") && scheme.size() == 4;
        if (address.IsAbsolute() && (!fileScheme || StartsWithNoCase(text, u"file://///"))) {
            m_sourceFlags |= kRemoteUrl;
            m_flags |= kRemote;
        }
        if ((m_sourceFlags & kRemoteUrl) && !fileScheme && GetURLObjectServices().IsRemoteDownloadAllowed()) {
            UrlTempFileCache& cache = GetURLObjectTempFileCache();
            switch (GetDownloadState()) {
            case kDownloadNone:
                SetDownloadState(kDownloadPending);
                if (!m_downloadJob) {
                    const VX::URI cached = cache.Lookup(address);
                    if (cached.IsValidURI()) {
                        SetDownloadState(kDownloaded);
                        file = cached.ToLocalPath().wstr();
                    } else if (allowAsync) {
                        const VX::URI target = cache.Allocate(address, true, false, true);
                        download::Registry::Instance();
                        m_downloadJob = new RemoteDownloadJob;
                        m_downloadJob->mainWindow = apphost::GetMainWindow();
                        m_downloadJob->source = address;
                        m_downloadJob->target = target;
                        m_downloadJob->started =
                            mell_pthread_create(&m_downloadJob->thread, nullptr, RunRemoteDownload, m_downloadJob) == 0;
                    } else {
                        const VX::URI local = download::File(address).Download();
                        file = local.IsValidURI() ? local.ToLocalPath().wstr() : std::u16string();
                        SetDownloadState(kDownloaded);
                    }
                }
                break;
            case kDownloaded: {
                const VX::URI cached = cache.Lookup(address);
                if (cached.IsValidURI())
                    file = cached.ToLocalPath().wstr();
                else
                    SetDownloadState(kDownloadFailed);
                break;
            }
            default:
                break;
            }
        }
    }

    SetType(4);
    if (file.empty()) {
        m_width = m_height = 0;
        m_bitDepth = 0;
        m_colour = -1;
        m_image.reset();
        m_flags |= kLoadFailed;
        return 1;
    }

    m_flags &= static_cast<uint8_t>(~kLoadFailed);
    m_fileSignature = FileSignature::Read(file.c_str());
    const std::u16string original = GetURLObjectServices().GetLinkedOriginalPath(file.c_str());
    if (original.empty()) {
        if (m_sourceFlags & kLinkedToOriginal)
            m_flags |= kOriginalChanged;
        m_sourceFlags &= static_cast<uint8_t>(~kLinkedToOriginal);
    } else {
        m_sourceFlags |= kLinkedToOriginal;
    }
    if ((m_sourceFlags & kLinkedToOriginal) && !IsNetworkPath(original) && PathExists(original.c_str())) {
        UpdateOriginalSignature(original);
        m_originalState = 1;
    }

    m_width = m_height = 0;
    m_bitDepth = 0;
    m_colour = -1;
    m_image = GetURLObjectServices().CreateImage();
    int type = 4;
    int result = 1;
    if (m_image)
        result = LoadImageFile(file, *m_image, type);
    if (ApplyLoadResult(result, type, -1) != 0) {
        m_image.reset();
        m_flags |= kLoadFailed;
    }
    return 1;
}

bool KorbaURLObject::HasChanged(bool force)
{
    if (force)
        return true;
    if (m_sourceFlags & kConfigurationFile)
        return false;
    if (m_path.empty() || (m_sourceFlags & kRemoteUrl))
        return false;
    const FileSignature now = FileSignature::Read(m_path.c_str());
    if (m_sourceFlags & kLinkedToOriginal) {
        std::u16string original;
        CheckOriginal(m_path, original);
    }
    return now != m_fileSignature ||
           ((m_sourceFlags & kLinkedToOriginal) && (m_flags & kOriginalChanged));
}

int KorbaURLObject::ReloadIfChanged(bool force, int value, int)
{
    if (!HasChanged(force))
        return 1;
    m_image.reset();
    Load(0, true, value);
    if (m_sourceFlags & kLinkedToOriginal)
        m_flags |= kOriginalChanged;
    m_flags &= static_cast<uint8_t>(~kRecheck);
    return 0;
}

bool KorbaURLObject::CheckForChanges()
{
    if ((m_sourceFlags & kRemoteUrl) || m_path.empty() || (m_sourceFlags & kConfigurationFile))
        return false;
    const uint32_t now = GetTickCount();
    if (!(now - m_lastCheckTick > 10000u || (m_flags & kRecheck) || GetURLObjectRecheckAll()))
        return false;
    m_lastCheckTick = now;
    const FileSignature signature = FileSignature::Read(m_path.c_str());
    if (m_sourceFlags & kLinkedToOriginal) {
        std::u16string original;
        CheckOriginal(m_path, original);
    }
    if (signature != m_fileSignature)
        return Refresh(1) == 0;
    return false;
}

bool KorbaURLObject::CheckOriginal(const std::u16string& imagePath, std::u16string& originalPath)
{
    originalPath = GetURLObjectServices().GetLinkedOriginalPath(imagePath.c_str());
    if (originalPath.empty())
        return false;
    if (!IsNetworkPath(originalPath)) {
        if (PathExists(originalPath.c_str())) {
            UpdateOriginalSignature(originalPath);
            m_originalState = 1;
            return true;
        }
        m_originalState = 2;
        return false;
    }
    // Network paths can block for long: never tested on the user-interface thread.
    if (m_originalState != 0 || m_originalCheckJob)
        return m_originalState == 1;
    m_originalCheckJob = new OriginalExistsCheckJob;
    m_originalCheckJob->mainWindow = apphost::GetMainWindow();
    m_originalCheckJob->imagePath = imagePath;
    m_originalCheckJob->started =
        mell_pthread_create(&m_originalCheckJob->thread, nullptr, RunOriginalExistsCheck, m_originalCheckJob) == 0;
    return false;
}

void KorbaURLObject::UpdateOriginalSignature(const std::u16string& originalPath)
{
    const FileSignature signature = FileSignature::Read(originalPath.c_str());
    if (signature != m_originalSignature)
        m_flags |= kOriginalChanged;
    m_originalSignature = signature;
}

// ---------------------------------------------------------------------------------------------
// The store

const UINT KorbaURLObjectStore::kBuiltInImages[][2] = {
    {6102, 0x0000FF}, {6137, 0x0000FF}, {6000, 0x0000FF}, {6025, 0x0000FF}, {6027, 0x0000FF},
    {6001, 0x0000FF}, {6248, 0xC0C0C0}, {6249, 0xC0C0C0}, {6256, 0xC0C0C0}, {6250, 0x0000FF},
    {6251, 0xC0C0C0}, {6263, 0xC0C0C0}, {6252, 0xC0C0C0}, {6254, 0xC0C0C0}, {6262, 0x000080},
    {6257, 0xC0C0C0}, {6136, 0xC0C0C0}, {6258, 0xC0C0C0}, {6259, 0xC0C0C0}, {6260, 0xC0C0C0},
    {6261, 0xC0C0C0}, {6051, 0x0000FF}, {6052, 0x0000FF}, {6053, 0x0000FF}, {6074, 0x0000FF},
    {6077, 0x0000FF}, {6056, 0x0000FF}, {6073, 0x0000FF}, {6050, 0x0000FF}, {6078, 0x0000FF},
    {6079, 0x0000FF}, {6080, 0x0000FF}, {6087, 0x0000FF}, {6090, 0x0000FF}, {6101, 0x0000FF},
    {6327, 0x0000FF}, {6328, 0x0000FF}, {6329, 0x0000FF}, {6330, 0x0000FF}, {6331, 0x0000FF},
    {6332, 0x0000FF}, {6333, 0x0000FF}, {6338, 0x0000FF}, {6339, 0x0000FF}, {6340, 0x0000FF},
    {6346, 0x0000FF}, {6345, 0x0000FF}, {6341, 0x0000FF}, {6342, 0x0000FF}, {6343, 0x0000FF},
    {6344, 0x0000FF}, {6334, 0x0000FF}, {6347, 0x0000FF}, {6081, 0x0000FF}, {6082, 0x0000FF},
    {6083, 0x0000FF}, {6086, 0x0000FF}, {6084, 0x0000FF}, {6085, 0x0000FF}, {6089, 0x0000FF},
    {6091, 0x0000FF}, {6092, 0x0000FF}, {6093, 0x0000FF}, {6075, 0x0000FF}, {6076, 0x0000FF},
    {6055, 0x0000FF}, {6139, 0x0000FF}, {6140, 0x0000FF}, {0, 0},
};

const char16_t* KorbaURLObjectStore::RemoteDownloadCompleteMessageName()
{
    return u"KorbaURLObject_RemoteDownloadComplete";
}

const char16_t* KorbaURLObjectStore::OriginalExistsMessageName()
{
    return u"KorbaURLObject_OriginalFileExistsEvaluationComplete";
}

KorbaURLObjectStore::KorbaURLObjectStore()
    : IdleHandler("KorbaURLObjectStore", 0x80000001u, 1000, 60000, 0)
{
    for (size_t i = 0; kBuiltInImages[i][0] != 0; ++i) {
        auto* object = new KorbaURLObject(kBuiltInImages[i][0], kBuiltInImages[i][1]);
        object->AddRef();
        Insert(KorbaURLObject::ResourceKey(kBuiltInImages[i][0]), 0, object);
    }
}

KorbaURLObjectStore::~KorbaURLObjectStore()
{
    if (m_registered)
        GetURLObjectServices().UnregisterIdleHandler(*this);
    for (size_t i = 0; kBuiltInImages[i][0] != 0; ++i) {
        auto it = m_objects.find(KorbaURLObject::ResourceKey(kBuiltInImages[i][0]));
        if (it == m_objects.end())
            continue;
        for (int style = 0; style <= 4; ++style) {
            auto found = it->second.find(style);
            if (found != it->second.end() && found->second)
                found->second->Release();
        }
    }
    for (auto& key : m_objects)
        for (auto& entry : key.second)
            delete entry.second;
    m_objects.clear();
}

KorbaURLObject* KorbaURLObjectStore::Find(const std::u16string& key, int style) const
{
    auto it = m_objects.find(key);
    if (it == m_objects.end())
        return nullptr;
    auto found = it->second.find(style);
    return found == it->second.end() ? nullptr : found->second;
}

void KorbaURLObjectStore::Insert(const std::u16string& key, int style, KorbaURLObject* object)
{
    KorbaURLObject*& slot = m_objects[key][style];
    if (slot != object)
        delete slot;
    slot = object;
}

KorbaURLObject* KorbaURLObjectStore::GetResourceImage(UINT id, COLORREF colour)
{
    const std::u16string key = KorbaURLObject::ResourceKey(id);
    auto it = m_objects.find(key);
    if (it == m_objects.end()) {
        const auto bundle = res::CurrentResources();
        const uint32_t resource = id & 0xFFFF;
        if (!bundle || !(bundle->Has(res::kTypeBitmap, resource) || bundle->Has(kResourceTypeVXPG, resource) ||
                         bundle->Has(res::kTypePng, resource)))
            return nullptr;
        auto* object = new KorbaURLObject(id, colour);
        Insert(key, 0, object);
        object->AddRef();
        return object;
    }
    KorbaURLObject* object = Find(key, 0);
    if (object)
        object->AddRef();
    return object;
}

KorbaURLObject* KorbaURLObjectStore::AddAndCheck(KorbaURLObject* object)
{
    if (!object)
        return nullptr;
    object->AddRef();
    object->CheckForChanges();
    return object;
}

KorbaURLObject* KorbaURLObjectStore::GetForURL(const char16_t* pathOrUrl, bool configuration, int loadValue)
{
    const std::u16string key = pathOrUrl ? pathOrUrl : u"";
    if (m_objects.count(key))
        return AddAndCheck(Find(key, 0));
    auto* object = new KorbaURLObject(nullptr, key.c_str(), configuration, true, loadValue, nullptr, true, false);
    if (!GetURLObjectServices().GetLinkedOriginalPath(key.c_str()).empty())
        object->SetSourceFlag(KorbaURLObject::kLinkedToOriginal, true);
    Insert(key, 0, object);
    return AddAndCheck(object);
}

KorbaURLObject* KorbaURLObjectStore::GetURLObjectForLink(const char16_t* baseUrl, const char16_t* siteRootUrl,
                                                         const char16_t* link, bool configuration, int loadValue,
                                                         int asyncMode, bool noThemeVariant)
{
    std::u16string key;
    if (link && *link) {
        CString resolved;
        ResolveLinkURL(baseUrl, siteRootUrl, link, resolved);
        key = static_cast<const char16_t*>(resolved);
    }
    if (m_objects.count(key))
        return AddAndCheck(Find(key, 0));

    std::u16string path;
    const VX::URI uri{VX::URI::StringProxy(key)};
    if (StartsWithNoCase(key, u"file:"))
        path = uri.ToLocalPath().wstr();
    if (!path.empty()) {
        const CString shared = GetConfigSharedFolder();
        const std::u16string sharedFolder = static_cast<const char16_t*>(shared);
        if (!sharedFolder.empty() && StartsWithNoCase(path, sharedFolder.c_str()))
            configuration = true;
    }
    auto* object = new KorbaURLObject(key.c_str(), path.c_str(), configuration, true, loadValue, nullptr,
                                      asyncMode == 1, noThemeVariant);
    if (!path.empty() && !GetURLObjectServices().GetLinkedOriginalPath(path.c_str()).empty())
        object->SetSourceFlag(KorbaURLObject::kLinkedToOriginal, true);
    Insert(key, 0, object);
    return AddAndCheck(object);
}

void KorbaURLObjectStore::GetLinkImageSize(SIZE& out, const char16_t* baseUrl, const char16_t* siteRootUrl,
                                           const char16_t* link, bool configuration, bool always)
{
    out = SIZE{-1, -1};
    KorbaURLObject* object = GetURLObjectForLink(baseUrl, siteRootUrl, link, configuration, 0, 0, false);
    if (!object)
        return;
    if (!(object->GetFlags() & KorbaURLObject::kLoadFailed) || always)
        object->GetSize(out);
    object->Release();
}

int KorbaURLObjectStore::RequestRefresh(int flags)
{
    if (flags & 2)
        return static_cast<int>(Prune(flags));
    if ((flags & 1) && !m_registered) {
        m_pendingFlags = flags;
        m_registered = true;
        GetURLObjectServices().RegisterIdleHandler(*this);
    }
    return 0;
}

void KorbaURLObjectStore::ReloadResourceImages()
{
    for (auto& key : m_objects) {
        auto it = key.second.find(0);
        if (it != key.second.end() && it->second && it->second->GetRefCount() != 0)
            it->second->ReloadIfChanged(true, 1);
    }
    Prune(2);
}

int64_t KorbaURLObjectStore::Prune(int flags)
{
    int64_t freed = 0;
    for (auto key = m_objects.begin(); key != m_objects.end();) {
        for (int style = 0; style <= 4; ++style) {
            auto entry = key->second.find(style);
            if (entry == key->second.end())
                continue;
            KorbaURLObject* object = entry->second;
            if (!object || object->GetRefCount() != 0 ||
                ((object->GetSourceFlags() & KorbaURLObject::kRemoteUrl) &&
                 object->GetDownloadState() == KorbaURLObject::kDownloadPending))
                continue;
            key->second.erase(entry);
            freed += object->GetImage()
                         ? static_cast<int64_t>(object->BitDepth()) * object->Height() * object->Width() / 8 + 51
                         : 1;
            delete object;
        }
        key = key->second.empty() ? m_objects.erase(key) : std::next(key);
        if ((flags & 4) && freed != 0)
            break;
    }
    return freed;
}

int KorbaURLObjectStore::OnIdle()
{
    const int64_t freed = Prune(m_pendingFlags);
    if (freed == 0) {
        GetURLObjectServices().UnregisterIdleHandler(*this);
        m_registered = false;
        m_pendingFlags = 0;
        return 0;
    }
    return 1;
}

bool KorbaURLObjectStore::OnRemoteDownloadComplete(const VX::URI& uri)
{
    const std::u16string key = uri.ToString().wstr();
    if (!m_objects.count(key))
        return false;
    KorbaURLObject* object = Find(key, 0);
    if (object && object->m_downloadJob) {
        if (object->m_downloadJob->started)
            mell_pthread_join(object->m_downloadJob->thread, nullptr);
        delete object->m_downloadJob;
        object->m_downloadJob = nullptr;
    }
    if (!object)
        return false;
    if (!GetURLObjectTempFileCache().Contains(uri)) {
        object->SetDownloadState(KorbaURLObject::kDownloadFailed);
        return false;
    }
    object->SetDownloadState(KorbaURLObject::kDownloaded);
    object->Load(0, true, 0);
    return true;
}

bool KorbaURLObjectStore::OnOriginalExistsEvaluated(const VX::URI& uri, bool exists)
{
    const std::u16string key = uri.ToString().wstr();
    KorbaURLObject* object = Find(key, 0);
    if (!object) {
        // Objects made from a bare path are stored under the path.
        object = Find(uri.ToLocalPath().wstr(), 0);
        if (!object)
            return false;
    }
    if (object->m_originalCheckJob) {
        if (object->m_originalCheckJob->started)
            mell_pthread_join(object->m_originalCheckJob->thread, nullptr);
        delete object->m_originalCheckJob;
        object->m_originalCheckJob = nullptr;
    }
    if (exists) {
        const std::u16string original = GetURLObjectServices().GetLinkedOriginalPath(object->m_path.c_str());
        if (!original.empty()) {
            object->UpdateOriginalSignature(original);
            object->m_originalState = 1;
        }
    } else {
        object->m_originalState = 2;
    }
    object->Load(0, true, 0);
    return true;
}
