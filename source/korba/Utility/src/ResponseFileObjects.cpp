#include "Utility/ResponseFileObjects.h"

#include "Utility/LinkUtil.h"
#include "Utility/MellFile.h"
#include "Utility/URLHelpers.h"

#include "base/FileApi.h"

void ExternalEditServices::RegisterTemporaryFile(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}
void ExternalEditServices::DeleteTemporaryFile(const std::u16string& path) { DeleteFileW(path.c_str()); }
void ExternalEditServices::DropInPlaceImageSession(KorbaDoc*, const std::u16string&) {}
bool ExternalEditServices::ConfirmReplaceChangedDocument() { return false; }
void ExternalEditServices::ReplaceDocumentSource(KorbaDoc*, const std::u16string&) {}
void ExternalEditServices::RestartPlayingPlugin(KorbaDoc*) {}
std::u16string ExternalEditServices::FindSiteForPath(const std::u16string&) { return {}; }
bool ExternalEditServices::SiteUsesServerConnections(const std::u16string&) { return false; }
void ExternalEditServices::RefreshFileInSite(const std::u16string&, const std::u16string&) {}
void ExternalEditServices::RecordSiteLinkChange(const std::u16string&) {}
void ExternalEditServices::ApplyFileMoves(const std::vector<FileMove>&) {}

namespace {
ExternalEditServices*& Installed()
{
    static ExternalEditServices* installed = nullptr;
    return installed;
}

std::u16string Str(const CString& s) { return static_cast<const char16_t*>(s); }

std::u16string FileUrlOf(const char16_t* path)
{
    CString url;
    LocalPathToFileURL(path, url);
    return Str(url);
}
} // namespace

ExternalEditServices& GetExternalEditServices()
{
    static ExternalEditServices defaults;
    return Installed() ? *Installed() : defaults;
}
void SetExternalEditServices(ExternalEditServices* services) { Installed() = services; }

KorbaQFResponseFile::KorbaQFResponseFile(KorbaDoc* document, const char16_t* documentFileUrl,
                                         const char16_t* documentBaseUrl, const char16_t* siteRootUrl,
                                         const char16_t* link, const char16_t* responsePath,
                                         const char16_t* tempDocumentPath)
    : KorbaURLObject(FileUrlOf(responsePath).c_str(), responsePath, false, true, 0, nullptr, true, false),
      m_session(documentBaseUrl ? documentBaseUrl : u"", siteRootUrl ? siteRootUrl : u"", link ? link : u""),
      m_documentFileUrl(documentFileUrl ? documentFileUrl : u""),
      m_document(document)
{
    AddRef();   // given back when the edit ends
    SetType(kType);
    m_mimeType = u"*/*";
    m_fileSignature = FileSignature::Read(responsePath);
    if (tempDocumentPath && *tempDocumentPath) {
        m_tempDocumentPath = tempDocumentPath;
        m_tempDocumentSignature = FileSignature::Read(tempDocumentPath);
        GetExternalEditServices().RegisterTemporaryFile(m_tempDocumentPath);
    }
}

KorbaQFResponseFile::~KorbaQFResponseFile() = default;

int32_t KorbaQFResponseFile::GetSize(SIZE& out)
{
    out = SIZE{0, 0};
    return E_FAIL;
}

void KorbaQFResponseFile::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_tempDocumentPath.empty()) {
        GetExternalEditServices().DeleteTemporaryFile(m_tempDocumentPath);
        m_tempDocumentPath.clear();
    }
    Release();
}

void KorbaQFResponseFile::DetachDocument()
{
    m_document = nullptr;
    if (!m_tempDocumentPath.empty()) {
        GetExternalEditServices().DeleteTemporaryFile(m_tempDocumentPath);
        m_tempDocumentPath.clear();
    }
}

bool KorbaQFResponseFile::ReadResponse()
{
    return m_session.ReadResponse(m_path.c_str(), *this);
}

void KorbaQFResponseFile::DropInPlaceImageSession(const CString& link)
{
    GetExternalEditServices().DropInPlaceImageSession(m_document, Str(link));
}

void KorbaQFResponseFile::TakeBackTemporaryDocument()
{
    if (m_tempDocumentPath.empty() || !m_document)
        return;
    const FileSignature now = FileSignature::Read(m_tempDocumentPath.c_str());
    if (now == m_tempDocumentSignature)
        return;
    if (GetFileAttributesW(m_tempDocumentPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        m_tempDocumentPath.clear();
    } else if (!m_documentChanged || GetExternalEditServices().ConfirmReplaceChangedDocument()) {
        CString text;
        ReadTextFile(m_tempDocumentPath.c_str(), text);
        if (!text.IsEmpty()) {
            GetExternalEditServices().ReplaceDocumentSource(m_document, Str(text));
            m_documentChanged = false;
        }
    }
    // Stored even when declined, so the same copy is not offered again.
    m_tempDocumentSignature = now;
}

int32_t KorbaQFResponseFile::RefreshResponse(int force)
{
    if (!force && FileSignature::Read(m_path.c_str()) == m_fileSignature)
        return 1;
    const bool goesOn = ReadResponse();
    m_fileSignature = FileSignature::Read(m_path.c_str());
    return (goesOn || force) ? 0 : 1;
}

int32_t KorbaQFResponseFile::Refresh(int force) { return RefreshResponse(force); }

KorbaStrobixResponseFile::KorbaStrobixResponseFile(KorbaDoc* document, const char16_t* documentFileUrl,
                                                   const char16_t* documentBaseUrl, const char16_t* siteRootUrl,
                                                   const char16_t* link, const char16_t* responsePath,
                                                   const char16_t* tempDocumentPath)
    : KorbaQFResponseFile(document, documentFileUrl, documentBaseUrl, siteRootUrl, link, responsePath,
                          tempDocumentPath)
{
    SetType(kType);
}

int32_t KorbaStrobixResponseFile::Refresh(int force)
{
    const int32_t result = RefreshResponse(force);
    if (result == 0 && Document())
        GetExternalEditServices().RestartPlayingPlugin(Document());
    return result;
}

// ---------------------------------------------------------------------------------------------
// The store's side

int KorbaURLObjectStore::AddQFResponseFile(KorbaDoc* document, const char16_t* documentFileUrl,
                                           const char16_t* documentBaseUrl, const char16_t* siteRootUrl,
                                           const char16_t* link, const char16_t* responsePath,
                                           const char16_t* tempDocumentPath)
{
    auto* object = new KorbaQFResponseFile(document, documentFileUrl, documentBaseUrl, siteRootUrl, link,
                                           responsePath, tempDocumentPath);
    Insert(FileUrlOf(responsePath), 0, object);
    return 1;
}

int KorbaURLObjectStore::AddStrobixResponseFile(KorbaDoc* document, const char16_t* documentFileUrl,
                                                const char16_t* documentBaseUrl, const char16_t* siteRootUrl,
                                                const char16_t* link, const char16_t* responsePath,
                                                const char16_t* tempDocumentPath)
{
    auto* object = new KorbaStrobixResponseFile(document, documentFileUrl, documentBaseUrl, siteRootUrl, link,
                                                responsePath, tempDocumentPath);
    Insert(FileUrlOf(responsePath), 0, object);
    return 1;
}

int KorbaURLObjectStore::ApplyExternalEdits()
{
    ExternalEditServices& services = GetExternalEditServices();
    std::vector<FileMove> moves;
    int result = 0;
    auto tellSite = [&](const std::u16string& site, const std::u16string& path) {
        if (!site.empty() && !path.empty() && services.SiteUsesServerConnections(site))
            services.RefreshFileInSite(site, path);
    };
    for (auto& key : m_objects) {
        auto entry = key.second.find(0);
        if (entry == key.second.end() || !entry->second || entry->second->GetRefCount() == 0)
            continue;
        KorbaURLObject* object = entry->second;
        const int type = object->GetType();
        const bool configuration = (object->GetSourceFlags() & KorbaURLObject::kConfigurationFile) != 0;
        if (type == KorbaQFResponseFile::kType) {
            auto* response = static_cast<KorbaQFResponseFile*>(object);
            if (response->Refresh(0) != 0)
                continue;
            CString local;
            FileURLToPathOrEmpty(response->Session().CurrentLink(), local);
            std::u16string path = Str(local);
            std::u16string site = services.FindSiteForPath(path);
            CString oldPath, newPath;
            if (response->Session().TakeNewLink(oldPath, newPath)) {
                if (!oldPath.IsEmpty())
                    moves.push_back(FileMove{Str(oldPath), Str(newPath), response->DocumentFileUrl(),
                                             Str(response->Session().SiteRootUrl())});
                if (!newPath.IsEmpty()) {
                    path = Str(newPath);
                    site = services.FindSiteForPath(path);
                }
            }
            result = 1;
            tellSite(site, path);
        } else if (type == KorbaStrobixResponseFile::kType) {
            auto* response = static_cast<KorbaQFResponseFile*>(object);
            if (response->Refresh(0) != 0)
                continue;
            services.RecordSiteLinkChange(Str(response->Session().CurrentLink()));
            result = 1;
            CString local;
            FileURLToPathOrEmpty(response->Session().CurrentLink(), local);
            tellSite(services.FindSiteForPath(Str(local)), Str(local));
        } else if (type >= 0 && type <= 2) {
            if (configuration || object->Refresh(0) != 0)
                continue;
            result = 1;
            tellSite(services.FindSiteForPath(object->Path()), object->Path());
        } else if (type != KorbaURLObject::kTypeResource && !configuration && object->HasChanged(false)) {
            tellSite(services.FindSiteForPath(object->Path()), object->Path());
        }
    }
    if (!moves.empty())
        services.ApplyFileMoves(moves);
    return result;
}
