// Test stand-ins for the application object, site list, preferences, server-markup
// recognition and entity encoder that the URL, link, text and folder helpers call.
#pragma once

#include "Utility/UtilityServices.h"

#include <map>
#include <string>
#include <vector>

class FakeUtilityServices : public UtilityServices {
public:
    // Installs itself for its lifetime.
    FakeUtilityServices();
    ~FakeUtilityServices() override;

    CString programFolder;
    CString userConfigFolder;            // empty: not available
    CString uiLanguageCode = u"en_US";
    CString interfaceLanguage = u"enu";
    bool activeDocumentIsXsl = false;
    std::vector<CString> messages;       // texts given to the message box
    std::vector<SiteFacts> sites;        // serverPath is derived from the address when empty
    int currentSite = -1;                // index into sites, -1 for none
    std::map<std::u16string, bool> boolPreferences;   // "section|name"
    int boolPreferenceReads = 0;
    int boolPreferenceWrites = 0;
    int urlEncoding = 0;
    bool silkTest = false;

    // Adds a site; the server path is computed from the address the way the site list does.
    void AddSite(const char16_t* rootFolder, const char16_t* httpAddress, int linksRelativeTo = 0);

    CString GetProgramFolder() override { return programFolder; }
    bool GetUserConfigFolder(CString& folder) override;
    CString GetUILanguageCode() override { return uiLanguageCode; }
    CString GetInterfaceLanguage() override { return interfaceLanguage; }
    bool IsActiveDocumentXsl() override { return activeDocumentIsXsl; }
    int AppMessageBox(const char16_t* text, UINT type) override;
    bool GetSiteRootFolderForFile(const char16_t* urlOrPath, CString& rootFolder) override;
    bool FindSiteForPath(const char16_t* localPath, SiteFacts& site) override;
    int GetSiteLinksRelativeTo(const char16_t* localPath) override;
    CString GetSiteHTTPAddressForFile(const char16_t* localPath) override;
    CString GetSiteServerPathForFile(const char16_t* localPath) override;
    bool GetBoolPreference(const char16_t* section, const char16_t* name, bool defaultValue) override;
    void WriteBoolPreference(const char16_t* section, const char16_t* name, bool value) override;
    int GetURLEncodingPreference() override { return urlEncoding; }
    bool IsSilkTestMode() override { return silkTest; }

private:
    int SiteIndexForPath(const char16_t* localPath);
};

// Server markup written as "<?php ... ?>" or "<% ... %>", each region ending at its closing
// delimiter or at the end of the text; installed for its lifetime.
class FakeServerMarkupMatcher : public ServerMarkupMatcher {
public:
    FakeServerMarkupMatcher();
    ~FakeServerMarkupMatcher() override;
    int MatchAt(const char16_t* text, CString& out, int start, int limit,
                const ServerMarkupDefinitions* definitions) override;
};

// A few HTML named entities (amp, lt, gt, quot, nbsp, copy, eacute, euro); installed as the
// encoder factory for its lifetime.
class FakeEntityEncoderScope {
public:
    FakeEntityEncoderScope();
    ~FakeEntityEncoderScope();
};

// A document with fixed facts.
class FakeKorbaDoc : public IKorbaDoc {
public:
    CString siteRootURL;
    CString baseURL;
    CString fileURL;
    int markupKind = 0;
    const char16_t* GetSiteRootURL() override { return siteRootURL; }
    const char16_t* GetBaseURL() override { return baseURL; }
    const char16_t* GetFileURL() override { return fileURL; }
    int GetMarkupKind() override { return markupKind; }
};

// An element or text run with fixed facts.
class FakeMarkupRun : public MarkupRunView {
public:
    CString tagName;
    std::map<std::u16string, CString> attributes;
    std::map<std::u16string, CString> auxStrings;
    CString classAttribute = u"class";
    bool GetAuxString(const char16_t* key, CString& value) const override;
    CString GetTagName() const override { return tagName; }
    bool GetAttribute(const char16_t* name, CString& value) const override;
    CString GetClassAttributeName(IKorbaDoc*) const override { return classAttribute; }
};
