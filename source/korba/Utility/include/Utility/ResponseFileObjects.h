// The URL-object store's side of external edits: a response-file object per launch of the
// external bitmap or animation editor, watched like any URL object, and the periodic step
// that applies what the editors reported (renamed files, reloaded images, sites told).
#pragma once

#include "Utility/ExternalEditResponse.h"
#include "Utility/KorbaURLObject.h"

#include <string>
#include <vector>

class KorbaDoc;   // the document that started an edit (opaque here)

// One recorded move of an edited file, whose links the site fixes when the list is applied.
struct FileMove {
    std::u16string oldPath;
    std::u16string newPath;
    std::u16string documentFileUrl;
    std::u16string siteRootUrl;
};

// What the response files and ApplyExternalEdits need from the documents, the sites and the
// in-place image editor. The defaults answer as a program without sites and documents.
class ExternalEditServices {
public:
    virtual ~ExternalEditServices() = default;
    // Enters a temporary document copy in the persistent list of files to delete and hides it.
    virtual void RegisterTemporaryFile(const std::u16string& path);
    virtual void DeleteTemporaryFile(const std::u16string& path);
    virtual void DropInPlaceImageSession(KorbaDoc* document, const std::u16string& link);
    // Asks the user (message 2181, OK and Cancel) whether the changed document may be
    // replaced; true for OK.
    virtual bool ConfirmReplaceChangedDocument();
    virtual void ReplaceDocumentSource(KorbaDoc* document, const std::u16string& text);
    // Animation editor: restarts the selected playing plug-in item of the document's design
    // view so that it shows the new movie.
    virtual void RestartPlayingPlugin(KorbaDoc* document);
    // The site whose local root holds the path; empty when none.
    virtual std::u16string FindSiteForPath(const std::u16string& path);
    virtual bool SiteUsesServerConnections(const std::u16string& site);
    // Refreshes the changed file in the site (inside the site list's suspend/resume pair).
    virtual void RefreshFileInSite(const std::u16string& site, const std::u16string& path);
    // Animation editor: flags the site window for an update and records the link change.
    virtual void RecordSiteLinkChange(const std::u16string& link);
    virtual void ApplyFileMoves(const std::vector<FileMove>& moves);
};

ExternalEditServices& GetExternalEditServices();
// Null restores the defaults; the caller keeps ownership.
void SetExternalEditServices(ExternalEditServices* services);

class KorbaQFResponseFile : public KorbaURLObject, protected ExternalEditSession::Owner {
public:
    static constexpr int kType = 6;

    KorbaQFResponseFile(KorbaDoc* document, const char16_t* documentFileUrl, const char16_t* documentBaseUrl,
                        const char16_t* siteRootUrl, const char16_t* link, const char16_t* responsePath,
                        const char16_t* tempDocumentPath);
    ~KorbaQFResponseFile() override;

    int32_t Refresh(int force) override;
    int32_t GetSize(SIZE& out) override;
    virtual int32_t Reserved30() { return E_FAIL; }
    virtual int32_t Reserved31() { return E_FAIL; }
    void Finish() override;
    virtual bool ReadResponse();

    // The document's view closed: the object forgets the document and its copy but the edit
    // goes on.
    void DetachDocument();
    // The document changed after the launch (its watcher reports it).
    void SetDocumentChanged() { m_documentChanged = true; }

    ExternalEditSession& Session() { return m_session; }
    const std::u16string& DocumentFileUrl() const { return m_documentFileUrl; }
    const std::u16string& TempDocumentPath() const { return m_tempDocumentPath; }
    KorbaDoc* Document() const { return m_document; }
    bool IsFinished() const { return m_finished; }

protected:
    void DropInPlaceImageSession(const CString& link) override;
    void TakeBackTemporaryDocument() override;
    int32_t RefreshResponse(int force);

private:
    ExternalEditSession m_session;
    std::u16string m_documentFileUrl;
    KorbaDoc* m_document;
    std::u16string m_tempDocumentPath;
    FileSignature m_tempDocumentSignature;
    bool m_documentChanged = false;
    bool m_finished = false;
};

class KorbaStrobixResponseFile : public KorbaQFResponseFile {
public:
    static constexpr int kType = 7;
    KorbaStrobixResponseFile(KorbaDoc* document, const char16_t* documentFileUrl,
                             const char16_t* documentBaseUrl, const char16_t* siteRootUrl, const char16_t* link,
                             const char16_t* responsePath, const char16_t* tempDocumentPath);
    int32_t Refresh(int force) override;
};
