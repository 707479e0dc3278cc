// The program's own URI value on UTF-16 strings (generic syntax with '[' and ']' reserved),
// for user-typed addresses, site addresses and file names taken from URLs. Components are
// stored escaped; getters return them unescaped. Nothing throws: text that does not parse
// leaves an invalid (reset) object.
#pragma once

#include "framework/CString.h"

#include <functional>
#include <string>
#include <vector>

class CURI {
public:
    CURI() { Initialize(); }
    explicit CURI(const char16_t* text);
    virtual ~CURI() = default;
    CURI(const CURI&) = default;
    CURI& operator=(const CURI&) = default;

    virtual bool IsValidURI() const { return m_valid != 0; }
    virtual bool IsAbsolute() const { return m_relative == 0; }
    virtual bool IsRelative() const { return m_relative != 0; }
    virtual bool IsDirectory() const;
    virtual bool IsHierarchical() const { return m_hierarchical != 0; }
    virtual bool IsOfType(const char16_t* scheme) const;
    virtual bool IsOfFileType(const char16_t* name) const;
    virtual CString ToString(bool unescaped = false) const;
    virtual bool MakeAbsoluteURI(const CURI& base);
    virtual bool MakeRelativeURI(const CURI& base, bool caseSensitive);
    virtual bool ChDir(const char16_t* reference);
    virtual CString ToLocalPath() const;

    void Initialize();
    bool ParseURI(const char16_t* text);

    CString GetScheme() const { return Unescape(m_scheme); }
    CString GetHost() const { return Unescape(m_host); }
    CString GetServerPort() const { return Unescape(m_port); }
    CString GetPath() const { return Unescape(m_path); }
    CString GetQuery() const { return Unescape(m_query); }
    CString GetFragment() const { return Unescape(m_fragment); }
    CString GetNonHierarchical() const { return Unescape(m_nonHierarchical); }
    CString GetFilename(bool withoutExtension = false) const;
    CString GetExtension(bool withoutDot = false) const;

    void SetHost(const char16_t* host);
    void SetPath(const char16_t* path);
    void SetQuery(const char16_t* query);
    void SetFragment(const char16_t* fragment);
    void SetNonHierarchical(const char16_t* text);
    void SetParts(const char16_t* scheme, const char16_t* host, const char16_t* port, const char16_t* path,
                  const char16_t* query, const char16_t* fragment);

    void LocalPathToURI(const char16_t* path);
    bool UnknownToURI(const char16_t* text, const char16_t* defaultScheme);
    void ForceEscape();
    bool CanonicalizeHost(bool force);

    // Units outside 0x21..0x7E and the excluded characters become "%xx"; characters above
    // U+00FF are written as their UTF-8 octets, which Unescape reads back.
    static CString Escape(const CString& text);
    static CString Unescape(const CString& text);
    static void SplitPath(const CString& path, std::vector<CString>& segments, bool& leading, bool& trailing);
    static CString JoinPath(const std::vector<CString>& segments, bool leading, bool trailing);

private:
    CString m_scheme;
    CString m_host;
    CString m_port;
    CString m_path;
    CString m_query;
    CString m_fragment;
    CString m_nonHierarchical;
    int32_t m_valid = 0;
    int32_t m_relative = 0;
    int32_t m_hierarchical = 0;

    bool ValidateURI() const;
};

bool IsIPv4Address(const char16_t* text);
// The canonical DNS name of a host name or IPv4 address; the text itself when nothing
// better is known. Answers are remembered for the rest of the process.
CString ResolveHostName(const char16_t* host);

// The name service behind ResolveHostName: looks a host up by name or by address (bytes in
// the interface's code page) and gives its official name and aliases. Tests install their
// own; null restores the system resolver. Also forgets every remembered answer.
using HostNameLookup =
    std::function<bool(const std::string& host, bool byAddress, std::string& officialName, std::vector<std::string>& aliases)>;
void SetHostNameLookup(HostNameLookup lookup);
