// What the URL, link, text and folder helpers need from the rest of the program: the
// application object and its site list, the preferences, the document interface, server
// markup recognition and the entity encoder of the tag libraries. The owners install their
// implementations at start-up; until then the defaults answer as a program with no site, no
// open document, no server-markup definitions and no entity table would.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The document interface (the facts the helpers read of an open document).
class IKorbaDoc {
public:
    virtual ~IKorbaDoc() = default;
    // File URL of the site's root folder (ends in '/'), empty outside a site.
    virtual const char16_t* GetSiteRootURL() = 0;
    // File URL of the folder holding the document (ends in '/').
    virtual const char16_t* GetBaseURL() = 0;
    // The document's own file URL.
    virtual const char16_t* GetFileURL() = 0;
    // Kind number of the document's type record; kind 1 keeps original tag names.
    virtual int GetMarkupKind() = 0;
};

// A site definition as the link helpers read it.
struct SiteFacts {
    CString rootFolder;   // local root folder, trailing backslash
    CString httpAddress;  // the URL the root folder is published under, may be empty
    CString serverPath;   // path part of the address without its final '/', may be empty
    int linksRelativeTo = 1;  // 0 site root, 1 document
};

class UtilityServices {
public:
    virtual ~UtilityServices() = default;

    // Application object ------------------------------------------------------------------
    // Program folder with a trailing backslash, empty when unknown.
    virtual CString GetProgramFolder();
    // The user's configuration folder (trailing backslash); false when it is not available.
    virtual bool GetUserConfigFolder(CString& folder);
    // The user-interface language code the folders are named after ("en_US").
    virtual CString GetUILanguageCode();
    // The interface language as a three-letter code ("enu", "jpn").
    virtual CString GetInterfaceLanguage();
    // True when the active document frame shows an XSL document.
    virtual bool IsActiveDocumentXsl();
    // The application's message box; returns the button chosen (IDOK 1).
    virtual int AppMessageBox(const char16_t* text, UINT type);

    // Sites ---------------------------------------------------------------------------------
    // The local root folder of the site holding a URL or path (else of the current site);
    // false when there is none.
    virtual bool GetSiteRootFolderForFile(const char16_t* urlOrPath, CString& rootFolder);
    // The site definition whose local root folder holds the local path; false for none.
    virtual bool FindSiteForPath(const char16_t* localPath, SiteFacts& site);
    // 0 site root, 1 document; 1 when no site holds the path.
    virtual int GetSiteLinksRelativeTo(const char16_t* localPath);
    virtual CString GetSiteHTTPAddressForFile(const char16_t* localPath);
    virtual CString GetSiteServerPathForFile(const char16_t* localPath);

    // Preferences ---------------------------------------------------------------------------
    virtual bool GetBoolPreference(const char16_t* section, const char16_t* name, bool defaultValue);
    virtual void WriteBoolPreference(const char16_t* section, const char16_t* name, bool value);
    // "Encode Special Characters in URLs": 0 none, 1 character references, 2 percent bytes.
    virtual int GetURLEncodingPreference();
    // The test-automation mode ("SilkTest" of "General Preferences" equal to 1).
    virtual bool IsSilkTestMode();

    // Desktop -------------------------------------------------------------------------------
    // The user's short date and time-without-seconds forms of a local time.
    virtual CString FormatShortDate(const std::tm& local);
    virtual CString FormatShortTime(const std::tm& local);

private:
    std::mutex m_userConfigMutex;
    CString m_userConfigFolder;   // built once
};

// The installed services (never null). Passing null restores the defaults; the caller keeps
// ownership.
UtilityServices& GetUtilityServices();
void SetUtilityServices(UtilityServices* services);

// Server markup --------------------------------------------------------------------------------
// A document type's additional tag definitions; null stands for the shared default set.
class ServerMarkupDefinitions;

class ServerMarkupMatcher {
public:
    virtual ~ServerMarkupMatcher() = default;
    // The index just after a server-language region starting at 'start' (the region's text
    // appended to 'out'), or -1 when none starts there. 'limit' -1 means the whole text.
    virtual int MatchAt(const char16_t* text, CString& out, int start, int limit,
                        const ServerMarkupDefinitions* definitions) = 0;
};

// Installed by the tag libraries; without one no server markup is recognised.
void SetServerMarkupMatcher(ServerMarkupMatcher* matcher);
int MatchServerMarkupAt(const char16_t* text, CString& out, int start, int limit = -1,
                        const ServerMarkupDefinitions* definitions = nullptr);

// Entity encoder --------------------------------------------------------------------------------
class EntityEncoder {
public:
    virtual ~EntityEncoder() = default;
    // The entity name of a character (without '&' and ';') in the encoder's code page, or null.
    virtual const char16_t* GetEntityName(char16_t c) = 0;
    // The length of the entity name of a named reference starting at '&' (up to its ';'), or
    // 0 when the encoder does not know the name.
    virtual int FindEntity(const char16_t* reference) = 0;
};

using EntityEncoderFactory = std::function<std::unique_ptr<EntityEncoder>(int codePage)>;
// Installed by the tag libraries; without one no character has an entity name.
void SetEntityEncoderFactory(EntityEncoderFactory factory);
std::unique_ptr<EntityEncoder> CreateEntityEncoder(int codePage);

// Markup runs -------------------------------------------------------------------------------------
// The few facts the text helpers read of a run of the document tree.
class MarkupRunView {
public:
    virtual ~MarkupRunView() = default;
    // An auxiliary string of the run ("{TEXT-ENTITY-NAME}", "{ORIG-START-TAG-NAME}").
    virtual bool GetAuxString(const char16_t* key, CString& value) const = 0;
    // Lower-case tag name of an element run.
    virtual CString GetTagName() const = 0;
    // An attribute value; false when the element has no such attribute.
    virtual bool GetAttribute(const char16_t* name, CString& value) const = 0;
    // The attribute holding the element's classes in the document's type ("class").
    virtual CString GetClassAttributeName(IKorbaDoc* document) const = 0;
};
