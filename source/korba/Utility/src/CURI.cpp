#include "Utility/CURI.h"

#include "Utility/TempMBConvertionString.h"

#include "base/WideCrt.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <map>
#include <mutex>

namespace {

const char16_t* const kAlpha = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsExcluded(char16_t c)
{
    if ((c >= 0x01 && c <= 0x1F) || c == 0x7F || c == u' ')
        return true;
    switch (c) {
    case u'<': case u'>': case u'#': case u'%': case u'"':
    case u'{': case u'}': case u'|': case u'\\': case u'^': case u'[': case u']': case u'`':
        return true;
    default:
        return false;
    }
}

bool VerifyAlpha(const CString& s)
{
    for (char16_t c : s.View())
        if (!wcrt::wcschr16(kAlpha, c))
            return false;
    return true;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool StartsWith(const CString& s, const char16_t* prefix)
{
    return s.View().substr(0, std::char_traits<char16_t>::length(prefix)) == prefix;
}

CString Lower(const CString& s)
{
    CString r = s;
    r.MakeLower();
    return r;
}

// Remembered host names; the lookup can be replaced by tests.
struct ResolverState {
    std::mutex mutex;
    std::map<std::u16string, std::u16string> memo;
    HostNameLookup lookup;
};

ResolverState& Resolver()
{
    static ResolverState* state = new ResolverState;
    return *state;
}

bool SystemLookup(const std::string& host, bool byAddress, std::string& official, std::vector<std::string>& aliases)
{
    hostent entry{};
    hostent* result = nullptr;
    std::vector<char> work(16384);
    int error = 0;
    if (byAddress) {
        in_addr address{};
        if (inet_pton(AF_INET, host.c_str(), &address) != 1)
            return false;
        gethostbyaddr_r(&address, sizeof address, AF_INET, &entry, work.data(), work.size(), &result, &error);
    } else {
        gethostbyname_r(host.c_str(), &entry, work.data(), work.size(), &result, &error);
    }
    if (!result || !result->h_name)
        return false;
    official = result->h_name;
    for (char** alias = result->h_aliases; alias && *alias; ++alias)
        aliases.emplace_back(*alias);
    return true;
}

} // namespace

CURI::CURI(const char16_t* text)
{
    ParseURI(text);
}

void CURI::Initialize()
{
    m_scheme = u"unknown";
    m_host.Empty();
    m_port.Empty();
    m_path.Empty();
    m_query.Empty();
    m_fragment.Empty();
    m_nonHierarchical.Empty();
    m_valid = m_relative = m_hierarchical = 0;
}

namespace {

void AppendOctets(CString& out, char32_t cp)
{
    unsigned char octets[4];
    int n = 0;
    if (cp < 0x800) {
        octets[n++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        octets[n++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        octets[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        octets[n++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        octets[n++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        octets[n++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    }
    octets[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    for (int k = 0; k < n; ++k)
        out.AppendFormat(u"%%%02x", static_cast<unsigned>(octets[k]));
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One escaped character at the start of 'bytes' in UTF-8 form: its length (0 when the octets
// are no such character). Surrogates written singly (three octets) are taken too, so that a
// lone one escaped by Escape comes back.
size_t DecodeOctets(const std::string& bytes, size_t k, char32_t& cp)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[k]);
    const size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (need == 0 || k + need > bytes.size())
        return 0;
    cp = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    for (size_t m = 1; m < need; ++m) {
        const unsigned char next = static_cast<unsigned char>(bytes[k + m]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if ((need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;   // over-long or beyond Unicode
    return need;
}

} // namespace

CString CURI::Escape(const CString& text)
{
    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= 0x21 && c <= 0x7E && !IsExcluded(c)) {
            out.AppendChar(c);
        } else if (c < 0x80) {
            out.AppendFormat(u"%%%02x", static_cast<unsigned>(c));
        } else if (c <= 0xFF) {
            // Latin-1 keeps its one-octet form, except where that octet and the next would
            // read as one UTF-8 character on the way back ("\u00C3\u00A9" is not "\u00E9").
            const char16_t next = i + 1 < length ? text[i + 1] : 0;
            if (c >= 0xC2 && c <= 0xF4 && next >= 0x80 && next <= 0xBF)
                AppendOctets(out, c);
            else
                out.AppendFormat(u"%%%02x", static_cast<unsigned>(c));
        } else if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            AppendOctets(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            // Beyond Latin-1 the UTF-8 octets keep the character through Unescape.
            AppendOctets(out, c);
        }
    }
    return out;
}

CString CURI::Unescape(const CString& text)
{
    std::u16string out;
    const std::u16string_view s = text.View();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != u'%' || i + 2 >= s.size() || HexValue(s[i + 1]) < 0 || HexValue(s[i + 2]) < 0) {
            out += s[i++];
            continue;
        }
        // A run of escaped octets: a valid UTF-8 sequence is one character, anything else
        // gives one unit per octet.
        std::string bytes;
        size_t j = i;
        while (j + 2 < s.size() && s[j] == u'%' && HexValue(s[j + 1]) >= 0 && HexValue(s[j + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(s[j + 1]) * 16 + HexValue(s[j + 2]));
            j += 3;
        }
        size_t k = 0;
        while (k < bytes.size()) {
            char32_t cp = 0;
            const size_t used = DecodeOctets(bytes, k, cp);
            if (used == 0) {
                out += static_cast<char16_t>(static_cast<unsigned char>(bytes[k]));
                ++k;
            } else if (cp >= 0x10000) {
                out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                k += used;
            } else {
                out += static_cast<char16_t>(cp);
                k += used;
            }
        }
        i = j;
    }
    return CString(out);
}

bool CURI::ParseURI(const char16_t* textIn)
{
    Initialize();
    CString text = textIn ? textIn : u"";
    int at = text.ReverseFind(u'#');
    if (at >= 0) {
        if (at + 1 < text.GetLength())
            m_fragment = text.Mid(at + 1);
        text = text.Left(at);
    }
    at = text.ReverseFind(u'?');
    if (at >= 0) {
        if (at + 1 < text.GetLength())
            m_query = text.Mid(at + 1);
        text = text.Left(at);
    }
    const int colon = text.Find(u':');
    if (colon < 0) {
        m_scheme = u"unknown";
        m_relative = 1;
        m_hierarchical = 1;
        m_path = text;
    } else {
        m_scheme = Lower(text.Left(colon));
        CString rest = text.Mid(colon + 1);
        if (!StartsWith(rest, u"//")) {
            m_nonHierarchical = rest;
        } else {
            m_hierarchical = 1;
            rest = rest.Mid(2);
            if (StartsWith(rest, u"//")) {
                int k = 0;
                while (k < rest.GetLength() && rest[k] == u'/')
                    ++k;
                rest = rest.Mid(k);
            }
            const int slash = rest.Find(u'/');
            CString host = slash < 0 ? rest : rest.Left(slash);
            m_path = slash < 0 ? CString() : rest.Mid(slash);
            const int portAt = host.Find(u':');
            if (portAt >= 0) {
                m_port = host.Mid(portAt + 1);
                host = host.Left(portAt);
            }
            m_host = Lower(host);
            if (m_scheme == u"file" && m_path.GetLength() > 2 && m_path[0] == u'/' &&
                wcrt::iswalpha16(m_path[1]) && m_path[2] == u':')
                m_path.SetAt(2, u'|');
        }
    }
    m_valid = ValidateURI() ? 1 : 0;
    if (!m_valid)
        Initialize();
    return m_valid != 0;
}

bool CURI::ValidateURI() const
{
    if (m_scheme.GetLength() < 2 || !VerifyAlpha(m_scheme))
        return false;
    if (!m_hierarchical)
        return m_nonHierarchical.Find(u'\\') < 0;
    if (m_path.Find(u'\\') >= 0)
        return false;
    return !(IsAbsolute() && m_scheme == u"unknown");
}

bool CURI::IsDirectory() const
{
    return !m_path.IsEmpty() && m_path[m_path.GetLength() - 1] == u'/';
}

bool CURI::IsOfType(const char16_t* scheme) const
{
    return scheme && m_scheme.CompareNoCase(scheme) == 0;
}

bool CURI::IsOfFileType(const char16_t* name) const
{
    if (!name)
        return false;
    const CString text(name);
    const int dot = text.ReverseFind(u'.');
    if (dot < 0)
        return false;
    const CString extension = GetExtension(false);
    return !extension.IsEmpty() && extension.CompareNoCase(text.Mid(dot)) == 0;
}

CString CURI::ToString(bool unescaped) const
{
    auto part = [&](const CString& s) { return unescaped ? Unescape(s) : s; };
    CString out;
    if (!m_hierarchical) {
        // The parser takes a query and a fragment off opaque texts too ("mailto:a@b?subject=x"):
        // they are written back, or composing would lose them.
        out = part(m_scheme);
        out += u":";
        out += part(m_nonHierarchical);
    } else if (!m_relative) {
        if (!m_scheme.IsEmpty()) {
            out += part(m_scheme);
            out += u":";
        }
        if (!m_host.IsEmpty() || m_scheme.CompareNoCase(u"file") == 0) {
            out += u"//";
            out += part(m_host);
            if (!m_port.IsEmpty()) {
                out += u":";
                out += m_port;
            }
        }
    }
    out += part(m_path);
    if (!m_query.IsEmpty()) {
        out += u"?";
        out += part(m_query);
    }
    if (!m_fragment.IsEmpty()) {
        out += u"#";
        out += part(m_fragment);
    }
    return out;
}

void CURI::SetHost(const char16_t* host)
{
    m_host = Lower(Escape(host));
    m_hierarchical = 1;
    m_nonHierarchical.Empty();
}

void CURI::SetPath(const char16_t* pathIn)
{
    const CString path(pathIn);
    if (m_scheme.CompareNoCase(u"file") == 0 && path.GetLength() >= 4 && path[2] == u'|')
        m_path = path.Left(3) + Escape(path.Mid(3));
    else
        m_path = Escape(path);
    m_hierarchical = 1;
    m_nonHierarchical.Empty();
}

void CURI::SetQuery(const char16_t* query)
{
    m_query = Escape(query);
    m_hierarchical = 1;
    m_nonHierarchical.Empty();
}

void CURI::SetFragment(const char16_t* fragment)
{
    m_fragment = Escape(fragment);
    m_hierarchical = 1;
    m_nonHierarchical.Empty();
}

void CURI::SetNonHierarchical(const char16_t* text)
{
    m_nonHierarchical = Escape(text);
    m_hierarchical = 0;
    m_host.Empty();
    m_port.Empty();
    m_path.Empty();
    m_query.Empty();
    m_fragment.Empty();
}

void CURI::SetParts(const char16_t* scheme, const char16_t* host, const char16_t* port, const char16_t* path,
                    const char16_t* query, const char16_t* fragment)
{
    m_scheme = Lower(Escape(scheme));
    SetHost(host);
    m_port = Escape(port);
    SetPath(path);
    SetQuery(query);
    SetFragment(fragment);
    const CString p(path);
    m_relative = m_host.IsEmpty() && (p.IsEmpty() || p[0] != u'/') ? 1 : 0;
    m_valid = !(m_host.IsEmpty() && m_path.IsEmpty()) ? 1 : 0;
}

void CURI::SplitPath(const CString& path, std::vector<CString>& segments, bool& leading, bool& trailing)
{
    segments.clear();
    leading = !path.IsEmpty() && path[0] == u'/';
    trailing = !path.IsEmpty() && path[path.GetLength() - 1] == u'/';
    int start = 0;
    while (start <= path.GetLength()) {
        int slash = path.Find(u'/', start);
        if (slash < 0)
            slash = path.GetLength();
        if (slash > start)
            segments.push_back(path.Mid(start, slash - start));
        start = slash + 1;
    }
}

CString CURI::JoinPath(const std::vector<CString>& segments, bool leading, bool trailing)
{
    CString out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i)
            out += u"/";
        out += segments[i];
    }
    if (trailing && !out.IsEmpty())
        out += u"/";
    if (leading)
        out.Insert(0, u'/');
    return out;
}

bool CURI::ChDir(const char16_t* referenceIn)
{
    CString reference(referenceIn);
    if (reference.IsEmpty())
        return true;
    if (StartsWith(reference, u"//")) {
        const CString text = GetScheme() + u":" + reference;
        ParseURI(text);
        return true;
    }
    if (reference[0] == u'?')
        reference.Insert(0, u"./");
    const CURI ref(reference);
    if (!(ref.m_relative && ref.m_hierarchical)) {
        *this = ref;
        return true;
    }
    std::vector<CString> base, rel;
    bool baseLeading = false, baseTrailing = false, refLeading = false, refTrailing = false;
    SplitPath(GetPath(), base, baseLeading, baseTrailing);
    const CString refPath = ref.GetPath();
    SplitPath(refPath, rel, refLeading, refTrailing);
    if (!refPath.IsEmpty() && refPath[0] == u'/') {
        SetPath(refPath);
        SetQuery(ref.GetQuery());
        SetFragment(ref.GetFragment());
        return true;
    }
    if (rel.empty() && ref.m_query.IsEmpty()) {
        SetFragment(ref.GetFragment());
        return true;
    }
    if (!IsDirectory() && !base.empty())
        base.pop_back();
    SetQuery(ref.GetQuery());
    SetFragment(ref.GetFragment());
    base.insert(base.end(), rel.begin(), rel.end());
    std::vector<CString> out;
    bool lastWasDot = false;
    for (const CString& segment : base) {
        if (segment == u".") {
            lastWasDot = true;
        } else if (segment == u"..") {
            lastWasDot = true;
            if (out.empty()) {
                if (IsRelative())
                    out.push_back(segment);
            } else if (out.back() == u"..") {
                out.push_back(segment);
            } else {
                out.pop_back();
            }
        } else {
            lastWasDot = false;
            out.push_back(segment);
        }
    }
    SetPath(JoinPath(out, baseLeading, lastWasDot || refTrailing));
    return true;
}

bool CURI::MakeAbsoluteURI(const CURI& base)
{
    if (IsAbsolute() || base.IsRelative())
        return false;
    CURI result = base;
    result.ChDir(ToString(false));
    *this = result;
    return true;
}

bool CURI::MakeRelativeURI(const CURI& base, bool caseSensitive)
{
    if (IsRelative())
        return true;
    if (base.IsRelative())
        return false;
    if (m_scheme.CompareNoCase(base.m_scheme) != 0 || GetHost() != base.GetHost())
        return false;
    CURI directory = base;
    directory.ChDir(u".");
    std::vector<CString> mine, theirs;
    bool leading = false, trailing = false, dirLeading = false, dirTrailing = false;
    SplitPath(GetPath(), mine, leading, trailing);
    SplitPath(directory.GetPath(), theirs, dirLeading, dirTrailing);
    size_t common = 0;
    while (common < mine.size() && common < theirs.size() &&
           (caseSensitive ? mine[common] == theirs[common] : mine[common].CompareNoCase(theirs[common]) == 0))
        ++common;
    std::vector<CString> parts;
    for (size_t i = common; i < theirs.size(); ++i)
        parts.emplace_back(u"..");
    for (size_t i = common; i < mine.size(); ++i)
        parts.push_back(mine[i]);
    CString result = JoinPath(parts, false, trailing);
    if (result.IsEmpty())
        result = u"./";
    const CString query = GetQuery(), fragment = GetFragment();
    SetParts(base.GetScheme(), u"", u"", result, query, fragment);
    // The parser reads a scheme up to the first ':' of a text ("a:b.htm", "../x/a:b.htm"): in a
    // relative path the colons stay escaped, which means the same path.
    m_path.Replace(u":", u"%3a");
    return true;
}

CString CURI::ToLocalPath() const
{
    if (m_scheme != u"file")
        return CString();
    const CString path = GetPath(), host = GetHost();
    CString out;
    if (host.IsEmpty())
        out = !path.IsEmpty() && path[0] == u'/' ? path.Mid(1) : path;
    else
        out = u"//" + host + path;
    out.Replace(u'/', u'\\');
    out.Replace(u'|', u':');
    return out;
}

void CURI::LocalPathToURI(const char16_t* pathIn)
{
    CString text(pathIn);
    text.Replace(u'\\', u'/');
    CString host, path;
    if (StartsWith(text, u"//")) {
        const int slash = text.Find(u'/', 2);
        host = slash < 0 ? text.Mid(2) : text.Mid(2, slash - 2);
        path = slash < 0 ? CString() : text.Mid(slash);
    } else {
        path = text;
        if (path.IsEmpty() || path[0] != u'/')
            path.Insert(0, u'/');
    }
    path.Replace(u':', u'|');
    SetParts(u"file", host, u"", path, u"", u"");
}

CString CURI::GetFilename(bool withoutExtension) const
{
    if (IsDirectory())
        return CString();
    const CString path = GetPath();
    CString name = path.Mid(path.ReverseFind(u'/') + 1);
    if (withoutExtension) {
        const int dot = name.ReverseFind(u'.');
        if (dot >= 0)
            name = name.Left(dot);
    }
    return name;
}

CString CURI::GetExtension(bool withoutDot) const
{
    const CString name = GetFilename(false);
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return CString();
    return name.Mid(withoutDot ? dot + 1 : dot);
}

void CURI::ForceEscape()
{
    m_scheme = Lower(Escape(Unescape(m_scheme)));
    if (m_hierarchical) {
        SetHost(GetHost());
        SetPath(GetPath());
        m_port = Escape(Unescape(m_port));
        m_query = Escape(Unescape(m_query));
        m_fragment = Escape(Unescape(m_fragment));
    } else {
        SetNonHierarchical(GetNonHierarchical());
    }
}

bool CURI::UnknownToURI(const char16_t* textIn, const char16_t* defaultScheme)
{
    const CString text(textIn);
    if (text.IsEmpty())
        return false;
    if ((text.GetLength() >= 3 && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/')) || text[0] == u'/' ||
        text[0] == u'\\') {
        LocalPathToURI(text);
        return true;
    }
    CURI parsed(text);
    if (!parsed.m_hierarchical) {
        if (parsed.m_scheme == u"unknown")
            return false;
        *this = parsed;
        ForceEscape();
        return true;
    }
    if (!parsed.m_relative) {
        if (!parsed.m_host.IsEmpty() || parsed.m_scheme.CompareNoCase(u"file") == 0) {
            *this = parsed;
            ForceEscape();
            return true;
        }
        if (parsed.m_path.IsEmpty()) {
            SetParts(parsed.GetScheme(), u"", u"", u"", u"", u"");
            return false;
        }
    } else {
        const CString path = parsed.GetPath();
        if (path == u"." || path == u".." || StartsWith(path, u"./") || StartsWith(path, u"../")) {
            *this = parsed;
            return true;
        }
    }
    CURI withScheme(CString(defaultScheme) + u"://" + text);
    if (withScheme.IsValidURI() && !withScheme.m_relative && !withScheme.m_host.IsEmpty()) {
        *this = withScheme;
        return true;
    }
    SetParts(u"unknown", u"", u"", u"", u"", u"");
    return false;
}

bool CURI::CanonicalizeHost(bool force)
{
    const CString host = GetHost();
    if (!force && IsIPv4Address(host))
        return true;
    const CString name = ResolveHostName(host);
    if (name.IsEmpty())
        return false;
    SetHost(name);
    return true;
}

bool IsIPv4Address(const char16_t* textIn)
{
    if (!textIn)
        return false;
    const std::u16string_view text(textIn);
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find(u'.', start);
        parts.emplace_back(text.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
        if (dot == std::u16string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() != 4 || parts[3].empty())
        return false;
    for (const auto& part : parts) {
        const long value = wcrt::wcstol16(part.c_str(), nullptr, 10);
        if (value < 0 || value > 255)
            return false;
        if (value == 0 && part != u"0")
            return false;
    }
    return true;
}

void SetHostNameLookup(HostNameLookup lookup)
{
    ResolverState& r = Resolver();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.lookup = std::move(lookup);
    r.memo.clear();
}

CString ResolveHostName(const char16_t* hostIn)
{
    const CString host(hostIn);
    if (host.IsEmpty())
        return CString();
    CString trimmed = host;
    if (trimmed[trimmed.GetLength() - 1] == u'.')
        trimmed.Truncate(trimmed.GetLength() - 1);
    const bool address = IsIPv4Address(host);
    if (trimmed.Find(u'.') >= 0 && !address)
        return host;
    ResolverState& r = Resolver();
    HostNameLookup lookup;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.memo.find(host.GetStdString());
        if (it != r.memo.end())
            return CString(it->second);
        lookup = r.lookup ? r.lookup : HostNameLookup(SystemLookup);
    }
    const MBAPIString bytes(host.GetString(), host.GetLength());
    std::string official;
    std::vector<std::string> aliases;
    CString name = host;
    if (lookup(std::string(bytes.GetBuffer(), static_cast<size_t>(bytes.GetLength())), address, official, aliases)) {
        name = CString(official.c_str());
        for (const auto& aliasBytes : aliases) {
            const CString alias(aliasBytes.c_str());
            const int dot = alias.Find(u'.');
            const CString firstLabel = dot < 0 ? alias : alias.Left(dot);
            if (alias.CompareNoCase(host) == 0 || firstLabel.CompareNoCase(host) == 0) {
                name = alias;
                break;
            }
        }
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    r.memo[host.GetStdString()] = name.GetStdString();
    return name;
}
