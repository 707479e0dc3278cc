// VX::URI: the value type for every file or server location (local files, site folders,
// FTP, SFTP, WebDAV and HTTP addresses).
//
// Components are kept percent-escaped: setters escape what they are given, getters return
// unescaped text, and parsing keeps each component as written. All text crossing this
// interface is UTF-8; wide (UTF-16) text is accepted and produced through StringProxy.
#pragma once

#include "Fundament/FundamentExport.h"
#include "Fundament/Transcoder.h"

#include <list>
#include <map>
#include <string>
#include <utility>

namespace VX {

class URIResolver;

// Bytes 0x01-0x1F, 0x7F and a terminating zero.
FUNDAMENT_API extern const char controlchars[33];

class FUNDAMENT_API URI {
public:
    // Text parameter and result: UTF-8 inside, built from narrow or wide text.
    class StringProxy {
    public:
        StringProxy() = default;
        StringProxy(const char* text) : m_text(text ? text : "") {}
        StringProxy(const std::string& text) : m_text(text) {}
        StringProxy(std::string&& text) : m_text(std::move(text)) {}
        StringProxy(const char16_t* text)
            : m_text(text ? Transcoder::asUTF8(std::u16string(text)) : std::string()) {}
        StringProxy(const std::u16string& text) : m_text(Transcoder::asUTF8(text)) {}

        const std::string& str() const { return m_text; }
        const char* c_str() const { return m_text.c_str(); }
        std::u16string wstr() const { return Transcoder::asUTF16(m_text); }
        operator const std::string&() const { return m_text; }
        bool empty() const { return m_text.empty(); }
        size_t size() const { return m_text.size(); }

        friend bool operator==(const StringProxy& a, const StringProxy& b) { return a.m_text == b.m_text; }

    private:
        std::string m_text;
    };

    // Output reference to a caller's narrow (UTF-8) or wide (UTF-16) string.
    class StringRefProxy {
    public:
        StringRefProxy(std::string& target) : m_wide(false), m_narrow(&target), m_wideTarget(nullptr) {}
        StringRefProxy(std::u16string& target) : m_wide(true), m_narrow(nullptr), m_wideTarget(&target) {}
        StringRefProxy& operator=(const std::string& utf8)
        {
            if (m_wide)
                *m_wideTarget = Transcoder::asUTF16(utf8);
            else
                *m_narrow = utf8;
            return *this;
        }
        StringRefProxy& operator=(const StringProxy& utf8) { return *this = utf8.str(); }

    private:
        bool m_wide;
        std::string* m_narrow;
        std::u16string* m_wideTarget;
    };

    enum RELATION {
        RELATION_NONE = 0,
        RELATION_CHILD = 1,
        RELATION_SAME = 2,
        RELATION_PARENT = 3,
    };

    URI();
    URI(const char* text);
    URI(const StringProxy& text);
    URI(const URI& other);
    URI& operator=(const URI& other);
    URI& operator=(const char* text);
    URI& operator=(const StringProxy& text);

    // Virtual operations. Other deliverables call through these slots: keep their order.
    virtual ~URI();
    virtual bool IsValidURI() const;
    virtual bool IsAbsolute() const;
    virtual bool IsRelative() const;
    virtual bool IsDirectory() const;
    virtual bool IsHierarchical() const;
    virtual bool IsOfType(const StringProxy& type) const;
    virtual bool IsOfFileType(const StringProxy& fileType) const;
    virtual bool IsLocalhostURI() const;
    virtual StringProxy ToString(bool unescape = false, bool ensureSlash = false, bool third = false) const;
    virtual StringProxy ToStringUTF8() const;
    virtual StringProxy ToStringUTF8Escaped() const;
    virtual bool FromEncodedString(const StringProxy& text, const StringProxy& encoding);
    virtual StringProxy ToEncodedString(const StringProxy& encoding) const;
    virtual bool MakeAbsoluteURI(const URI& base);
    virtual bool MakeRelativeURI(const URI& base, bool caseSensitive = true);
    virtual bool ChDir(const StringProxy& reference, bool escape = false);
    virtual StringProxy ToLocalPath() const;
    virtual StringProxy ToLocalPathMac() const;
    virtual StringProxy ToLocalPathUnix() const;
    virtual StringProxy ToLocalPathWin() const;
    virtual void LocalPathToURI(const StringProxy& path);
    virtual void LocalPathToURIMac(const StringProxy& path);
    virtual void LocalPathToURIUnix(const StringProxy& path);
    virtual void LocalPathToURIWin(const StringProxy& path);

    bool IsPasswordDefaultAuthMethod() const;

    // Getters: unescaped UTF-8.
    StringProxy GetScheme() const;
    StringProxy GetServerPort() const;
    StringProxy GetPath() const;
    StringProxy GetFragment() const;
    StringProxy GetUsername() const;
    StringProxy GetPassword() const;
    StringProxy GetPassphrase() const;
    StringProxy GetIdentityFile() const;
    StringProxy GetNonHierarchical() const;
    StringProxy GetQuery(bool unescape = true) const;
    // With flag false, a bracketed IPv6 host comes back without its brackets.
    StringProxy GetAuthority(bool flag = false) const;
    std::u16string GetIdentityFileAbsolutePath() const;
    std::string getPath();   // the stored, escaped path
    StringProxy GetDefaultPort() const;
    void GetParts(StringRefProxy scheme, StringRefProxy host, StringRefProxy port,
                  StringRefProxy path, StringRefProxy query, StringRefProxy fragment) const;

    // Setters: escape what they are given.
    void SetScheme(const StringProxy& scheme);
    void SetAuthority(const StringProxy& host);
    void SetServerPort(const StringProxy& port);
    void SetPath(const StringProxy& path);
    void SetQuery(const StringProxy& query, bool escape = true);
    void SetFragment(const StringProxy& fragment);
    void SetNonHierarchical(const StringProxy& text);
    void SetUsername(const StringProxy& user);
    void SetPassword(const StringProxy& password);
    void setPassphrase(const StringProxy& passphrase);
    void setIdentityFile(const StringProxy& file);
    void setIdentityFileAbsolutePath(const char16_t* path);
    void setDefaultAuthMethod(bool passwordIsDefault);
    void SetParts(const StringProxy& scheme, const StringProxy& host, const StringProxy& port,
                  const StringProxy& path, const StringProxy& query, const StringProxy& fragment);

    // Query strings.
    void GetQueryByMap(std::map<std::string, std::string>& map) const;
    void SetQueryByMap(const std::map<std::string, std::string>& map);
    bool GetQueryValue(const StringProxy& name, StringRefProxy value) const;
    void SetQueryValue(const StringProxy& name, const StringProxy& value);
    // Escapes the components that a hand-written text left unescaped.
    void ForceEscape();

    // Free-form text typed or stored by users: a Windows or Unix path, a URI or a host name.
    bool UnknownToURI(const StringProxy& text, const StringProxy& defaultScheme);

    // Path arithmetic and relations.
    StringProxy RemoveLastPathComponent();
    StringProxy GetFilename(bool stripExtension = false) const;
    StringProxy GetExtension(bool withoutDot = false) const;
    StringProxy GetLastPathComponent() const;
    bool IsUnderDirectory(const StringProxy& name) const;
    RELATION GetRelation(const URI& other, bool caseSensitive = true) const;
    URI GetCommonParent(const URI& other, bool caseSensitive = true) const;
    static bool CompareAuthority(const StringProxy& a, const StringProxy& b);
    static RELATION GetRelationByString(const StringProxy& a, const StringProxy& b);
    static URI GetCommonParentByString(const StringProxy& a, const StringProxy& b, bool caseSensitive = true);
    static URI Resolve(const URI& uri);
    static URIResolver* SetResolver(URIResolver* resolver);

    bool operator==(const URI& other) const;
    bool operator==(const char* text) const;
    bool operator==(const StringProxy& text) const;
    bool operator!=(const URI& other) const;
    bool operator!=(const char* text) const;
    bool operator!=(const StringProxy& text) const;
    bool operator<(const URI& other) const;

    static StringProxy Escape(const StringProxy& text);
    static StringProxy Unescape(const StringProxy& text, bool keepAscii = false);
    static StringProxy EscapeChars(const StringProxy& text, const StringProxy& chars);
    static StringProxy QueryEscape(const StringProxy& text);
    static StringProxy QueryUnescape(const StringProxy& text);
    static bool IsIPv6(const std::string& host);
    static bool VerifyAlpha(const StringProxy& text);

    // Character classes of URI text.
    static const std::string URIlowalpha;
    static const std::string URIupalpha;
    static const std::string URIalpha;
    static const std::string URIdigit;
    static const std::string URIalphanum;
    static const std::string URIhex;
    static const std::string URImark;
    static const std::string URIunreserved;
    static const std::string URIreserved;
    static const std::string URIuric;
    static const std::string URIescaped;
    static const std::string URIcontrol;
    static const std::string URIspace;
    static const std::string URIdelims_real;
    static const std::string URIdelims;
    static const std::string URIunwise;
    static const std::string URIexcluded;
    static const std::string URInonhierdelims;
    static const std::string URInonhierexcluded;
    static const std::string URIqueryreserved;
    static const std::string URIqueryexcluded;

protected:
    void ConstructURI(const std::string& text);
    void CopyURI(const URI& other);
    void Initialize();
    bool ParseURI(const std::string& text);
    bool ValidateURI();
    void SetHierState(bool hierarchical);
    bool NormalizeEncoding(std::string& text, const std::string& encoding);
    static void MakeLower(std::string& text);
    static void SplitPath(const std::string& path, std::list<std::string>& segments,
                          bool* leadingSlash = nullptr, bool* trailingSlash = nullptr);
    static std::string JoinPath(const std::list<std::string>& segments, bool leadingSlash, bool trailingSlash);
    static int Compare(const std::string& a, const std::string& b, bool caseSensitive);

private:
    static int ParseHex(const char* threeBytes, unsigned char& out);

    std::string m_scheme;
    std::string m_host;
    std::string m_port;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
    bool m_emptyFragment;
    std::string m_username;
    std::string m_password;
    std::string m_identityFile;
    std::u16string m_identityFileAbsolutePath;
    std::string m_passphrase;
    bool m_passwordIsDefaultAuth;
    std::string m_nonHierarchical;
    bool m_valid;
    bool m_relative;
    bool m_hierarchical;

    static URIResolver* m_Resolver;
};

// Process-wide hook that rewrites URIs before they are related to each other. The URI
// class does not own the installed resolver; it must outlive its installation.
class FUNDAMENT_API URIResolver {
public:
    URIResolver();
    URIResolver(const URIResolver&);
    URIResolver& operator=(const URIResolver&);
    virtual ~URIResolver();
    virtual URI Resolve(const URI& source) = 0;
};

} // namespace VX
