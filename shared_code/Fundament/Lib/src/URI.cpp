// VX::URI: data, character classes, parsing, validation, accessors, composition and
// comparison.
#include "Fundament/URI.h"

#include "UriCharacterSets.h"
#include "base/WideCrt.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace VX {

using namespace uriset;

const char controlchars[33] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x7f, 0};

// Defined in this order on purpose: each class is built from the ones above it.
const std::string URI::URIlowalpha = "abcdefghijklmnopqrstuvwxyz";
const std::string URI::URIupalpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string URI::URIalpha = URIlowalpha + URIupalpha;
const std::string URI::URIdigit = "0123456789";
const std::string URI::URIalphanum = URIalpha + URIdigit;
const std::string URI::URIhex = URIdigit + "ABCDEFabcdef";
const std::string URI::URImark = "-_.!~*'()";
const std::string URI::URIunreserved = URIalphanum + URImark;
const std::string URI::URIreserved = ";/?:@&=+$,[]";
const std::string URI::URIuric = URIreserved + URIunreserved;
const std::string URI::URIescaped = "%xx";
const std::string URI::URIcontrol = controlchars;
const std::string URI::URIspace = " ";
const std::string URI::URIdelims_real = "<>#%\"";
const std::string URI::URIdelims = URIdelims_real + ":?@";
const std::string URI::URIunwise = "{}|\\^[]`";
const std::string URI::URIexcluded = URIcontrol + URIspace + URIdelims + URIunwise;
const std::string URI::URInonhierdelims = URIdelims_real + ":?";
const std::string URI::URInonhierexcluded = URIcontrol + URIspace + URInonhierdelims + URIunwise;
const std::string URI::URIqueryreserved = "/?:@&=+$";
const std::string URI::URIqueryexcluded = URIcontrol + URIspace + URIdelims + URIunwise + URIqueryreserved;

URIResolver* URI::m_Resolver = nullptr;

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EqualsAsciiNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// Comparison texts of file URIs are compared after upper-casing every byte. Only ASCII
// letters change: the program's number and case rules are those of the "C" locale.
unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool TextsEqual(const std::string& mine, const std::string& theirs)
{
    if (mine.size() >= 7 && EqualsAsciiNoCase(mine.substr(0, 7), "file://")) {
        if (mine.size() != theirs.size())
            return false;
        for (size_t i = 0; i < mine.size(); ++i)
            if (UpperAscii(static_cast<unsigned char>(mine[i])) != UpperAscii(static_cast<unsigned char>(theirs[i])))
                return false;
        return true;
    }
    return mine == theirs;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

URI::URI()
{
    Initialize();
}

URI::URI(const char* text)
{
    ParseURI(text ? text : "");
}

URI::URI(const StringProxy& text)
{
    ParseURI(text.str());
}

URI::URI(const URI& other)
{
    CopyURI(other);
}

URI& URI::operator=(const URI& other)
{
    if (this != &other)
        CopyURI(other);
    return *this;
}

URI& URI::operator=(const char* text)
{
    ParseURI(text ? text : "");
    return *this;
}

URI& URI::operator=(const StringProxy& text)
{
    ParseURI(text.str());
    return *this;
}

URI::~URI() = default;

void URI::ConstructURI(const std::string& text)
{
    ParseURI(text);
}

void URI::CopyURI(const URI& other)
{
    m_scheme = other.m_scheme;
    m_host = other.m_host;
    m_port = other.m_port;
    m_path = other.m_path;
    m_query = other.m_query;
    m_fragment = other.m_fragment;
    m_emptyFragment = other.m_emptyFragment;
    m_username = other.m_username;
    m_password = other.m_password;
    m_identityFile = other.m_identityFile;
    m_identityFileAbsolutePath = other.m_identityFileAbsolutePath;
    m_passphrase = other.m_passphrase;
    m_passwordIsDefaultAuth = other.m_passwordIsDefaultAuth;
    m_nonHierarchical = other.m_nonHierarchical;
    m_valid = other.m_valid;
    m_relative = other.m_relative;
    m_hierarchical = other.m_hierarchical;
}

void URI::Initialize()
{
    m_scheme = "unknown";
    m_host.clear();
    m_port.clear();
    m_path.clear();
    m_query.clear();
    m_fragment.clear();
    m_emptyFragment = false;
    m_username.clear();
    m_password.clear();
    m_identityFile.clear();
    m_identityFileAbsolutePath.clear();
    m_passphrase.clear();
    m_passwordIsDefaultAuth = true;
    m_nonHierarchical.clear();
    m_valid = false;
    m_relative = false;
    m_hierarchical = false;
}

// ---- state --------------------------------------------------------------------------------

bool URI::IsValidURI() const
{
    return m_valid;
}

bool URI::IsAbsolute() const
{
    return !m_relative;
}

bool URI::IsRelative() const
{
    return m_relative;
}

bool URI::IsHierarchical() const
{
    return m_hierarchical;
}

bool URI::IsDirectory() const
{
    return !m_path.empty() && m_path.back() == '/';
}

bool URI::IsPasswordDefaultAuthMethod() const
{
    return m_passwordIsDefaultAuth;
}

bool URI::IsOfType(const StringProxy& typeText) const
{
    const std::string& type = typeText.str();
    if (m_scheme.empty())
        return type.empty();
    if (EqualsAsciiNoCase(m_scheme, "file") || EqualsAsciiNoCase(m_scheme, "http") ||
        EqualsAsciiNoCase(m_scheme, "https"))
        return EqualsAsciiNoCase(type, m_scheme.c_str());
    std::string a = m_scheme;
    std::string b = type;
    MakeLower(a);
    MakeLower(b);
    return a == b;
}

void URI::SetHierState(bool hierarchical)
{
    if (hierarchical) {
        m_hierarchical = true;
        m_nonHierarchical.clear();
        m_relative = m_scheme.empty() || m_scheme == "unknown";
        m_valid = !m_host.empty() || !m_path.empty();
    } else {
        m_hierarchical = false;
        m_host.clear();
        m_username.clear();
        m_password.clear();
        m_port.clear();
        m_path.clear();
        m_relative = false;
        m_valid = !m_scheme.empty() && m_scheme != "unknown";
    }
}

// ---- escaping -----------------------------------------------------------------------------

URI::StringProxy URI::Escape(const StringProxy& text)
{
    return EscapeWith(text.str(), kExcludedSet);
}

// "%x" of the C library on the two bytes after the '%': white space, an optional sign, an
// optional "0x" and as many hexadecimal digits as there are.
int URI::ParseHex(const char* three, unsigned char& out)
{
    if (three[0] != '%' || std::memchr(three, ' ', 3) != nullptr) {
        out = static_cast<unsigned char>(three[0]);
        return 1;
    }
    const char* p = three + 1;
    const char* end = three + 3;
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    unsigned value = 0;
    bool any = false;
    if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        any = true;   // "0x" with nothing after it reads as 0
        p += 2;
    }
    for (; p < end && std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10));
        any = true;
    }
    if (!any) {
        out = '%';
        return 1;
    }
    out = static_cast<unsigned char>(negative ? 0u - value : value);
    return 3;
}

URI::StringProxy URI::Unescape(const StringProxy& textProxy, bool keepAscii)
{
    const std::string& text = textProxy.str();
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t pct = text.find('%', pos);
        if (pct == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, pct - pos);
        if (text.size() - pct < 3) {
            out.append(text, pct, std::string::npos);
            break;
        }
        unsigned char decoded = 0;
        const int consumed = ParseHex(text.data() + pct, decoded);
        if (keepAscii && decoded < 0x80)
            out.append(text, pct, static_cast<size_t>(consumed));
        else
            out += static_cast<char>(decoded);
        pos = pct + static_cast<size_t>(consumed);
    }
    return out;
}

bool URI::IsIPv6(const std::string& host)
{
    if (!host.empty() && host.front() == '[' && host.back() == ']')
        return true;
    return std::count(host.begin(), host.end(), ':') >= 2;
}

bool URI::VerifyAlpha(const StringProxy& text)
{
    for (char c : text.str())
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// Lower-casing by Unicode simple case mapping, independent of the process locale.
void URI::MakeLower(std::string& text)
{
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return;
    }
    std::u16string wide = Transcoder::asUTF16(text);
    for (char16_t& c : wide)
        c = wcrt::towlower16(c);
    text = Transcoder::asUTF8(wide);
}

// ---- parsing ------------------------------------------------------------------------------

bool URI::ParseURI(const std::string& input)
{
    std::string text = input;
    Initialize();

    const size_t hash = text.rfind('#');
    if (hash != std::string::npos) {
        if (hash + 1 < text.size())
            m_fragment = text.substr(hash + 1);
        m_emptyFragment = hash + 1 == text.size();
        text.resize(hash);
    }

    const size_t question = text.rfind('?');
    if (question != std::string::npos) {
        if (question + 1 < text.size())
            m_query = text.substr(question + 1);
        text.resize(question);
    }

    const size_t colon = text.find(':');
    const size_t slash = text.find('/');
    std::string rest;
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        m_scheme = text.substr(0, colon);
        MakeLower(m_scheme);
        rest = text.substr(colon + 1);
        if (!StartsWith(rest, "//")) {
            m_nonHierarchical = rest;
            m_valid = ValidateURI();
            if (!m_valid)
                Initialize();
            return m_valid;
        }
        m_hierarchical = true;
        rest.erase(0, 2);
    } else {
        m_scheme.clear();
        m_relative = true;
        m_hierarchical = true;
        rest = text;
    }

    if (m_relative) {
        m_path = rest;
    } else {
        // "file:////server/share" names the host "server".
        if (StartsWith(rest, "//"))
            rest.erase(0, std::min(rest.find_first_not_of('/'), rest.size()));

        std::string authority;
        const size_t pathStart = rest.find('/');
        if (pathStart == std::string::npos) {
            authority = rest;
        } else {
            authority = rest.substr(0, pathStart);
            m_path = rest.substr(pathStart);
        }

        const size_t at = authority.rfind('@');
        if (at != std::string::npos) {
            std::string user = authority.substr(0, at);
            authority.erase(0, at + 1);
            const size_t userColon = user.find(':');
            if (userColon != std::string::npos) {
                m_password = user.substr(userColon + 1);
                user.resize(userColon);
            }
            m_username = user;
        }

        const auto splitAtFirstColon = [&] {
            const size_t c = authority.find(':');
            if (c == std::string::npos) {
                m_host = authority;
            } else {
                m_host = authority.substr(0, c);
                m_port = authority.substr(c + 1);
            }
        };

        if (IsIPv6(authority)) {
            if (authority.front() == '[') {
                const size_t close = authority.find("]:");
                if (close != std::string::npos) {
                    m_port = authority.substr(close + 2);
                    m_host = authority.substr(0, close + 1);
                } else {
                    m_host = authority;
                }
            } else if (std::count(authority.begin(), authority.end(), ':') == 8) {
                // A full address followed by a port.
                const size_t last = authority.rfind(':');
                const std::string candidate = authority.substr(last + 1);
                const bool allDigits = !candidate.empty() &&
                    std::all_of(candidate.begin(), candidate.end(), [](char c) { return c >= '0' && c <= '9'; });
                const bool readsZero = std::strtoll(candidate.c_str(), nullptr, 10) == 0;
                if (readsZero) {
                    m_host = "[" + authority + "]";
                } else if (allDigits) {
                    m_host = "[" + authority.substr(0, last) + "]";
                    m_port = candidate;
                } else {
                    splitAtFirstColon();
                }
            } else {
                m_host = "[" + authority + "]";
            }
        } else {
            splitAtFirstColon();
        }

        if (m_scheme == "file" && m_path.size() > 2 && m_path[0] == '/' &&
            std::isalpha(static_cast<unsigned char>(m_path[1])) && m_path[2] == ':')
            m_path[2] = '|';

        MakeLower(m_host);
    }

    m_valid = ValidateURI();
    if (!m_valid)
        Initialize();

    // Normalise the password so that it is escaped with the authority set.
    SetPassword(Unescape(m_password, false));
    return m_valid;
}

bool URI::ValidateURI()
{
    if (IsAbsolute()) {
        if (m_scheme.size() < 2 || !VerifyAlpha(m_scheme))
            return false;
    }
    if (IsHierarchical()) {
        if (m_path.find('\\') != std::string::npos)
            return false;
        if (!IsRelative() && m_scheme == "unknown")
            return false;
    } else if (m_nonHierarchical.find('\\') != std::string::npos) {
        return false;
    }
    return true;
}

// ---- getters ------------------------------------------------------------------------------

URI::StringProxy URI::GetScheme() const
{
    return Unescape(m_scheme, false);
}

URI::StringProxy URI::GetServerPort() const
{
    return Unescape(m_port, false);
}

URI::StringProxy URI::GetPath() const
{
    return Unescape(m_path, false);
}

URI::StringProxy URI::GetFragment() const
{
    return Unescape(m_fragment, false);
}

URI::StringProxy URI::GetUsername() const
{
    return Unescape(m_username, false);
}

URI::StringProxy URI::GetPassword() const
{
    return Unescape(m_password, false);
}

URI::StringProxy URI::GetPassphrase() const
{
    return Unescape(m_passphrase, false);
}

URI::StringProxy URI::GetIdentityFile() const
{
    return Unescape(m_identityFile, false);
}

URI::StringProxy URI::GetNonHierarchical() const
{
    return Unescape(m_nonHierarchical, false);
}

URI::StringProxy URI::GetQuery(bool unescape) const
{
    return unescape ? Unescape(m_query, false) : StringProxy(m_query);
}

URI::StringProxy URI::GetAuthority(bool flag) const
{
    if (!flag && m_host.size() > 2 && m_host.front() == '[' && m_host.back() == ']')
        return m_host.substr(1, m_host.size() - 2);
    return Unescape(m_host, false);
}

std::u16string URI::GetIdentityFileAbsolutePath() const
{
    return m_identityFileAbsolutePath;
}

std::string URI::getPath()
{
    return m_path;
}

URI::StringProxy URI::GetDefaultPort() const
{
    if (m_scheme == "http")
        return "80";
    if (m_scheme == "ftp")
        return "21";
    if (m_scheme == "ftps")
        return "990";
    if (m_scheme == "sftp")
        return "22";
    return StringProxy();
}

void URI::GetParts(StringRefProxy scheme, StringRefProxy host, StringRefProxy port, StringRefProxy path,
                   StringRefProxy query, StringRefProxy fragment) const
{
    scheme = GetScheme();
    host = GetAuthority(false);
    port = GetServerPort();
    path = GetPath();
    query = GetQuery(true);
    fragment = GetFragment();
}

// ---- setters ------------------------------------------------------------------------------

void URI::SetScheme(const StringProxy& scheme)
{
    m_scheme = Escape(scheme).str();
    MakeLower(m_scheme);
}

void URI::SetAuthority(const StringProxy& hostProxy)
{
    const std::string& host = hostProxy.str();
    if (IsIPv6(host)) {
        m_host = (host.size() >= 3 && host.front() != '[') ? "[" + host + "]" : host;
        MakeLower(m_host);
    } else {
        std::string lowered = host;
        MakeLower(lowered);
        m_host = EscapeWith(lowered, kAuthoritySet);
    }
    SetHierState(true);
}

void URI::SetServerPort(const StringProxy& port)
{
    m_port = Escape(port).str();
    SetHierState(true);
}

void URI::SetPath(const StringProxy& pathProxy)
{
    const std::string& path = pathProxy.str();
    if (IsOfType("file") && path.size() >= 4 && path[2] == '|')
        m_path = path.substr(0, 3) + EscapeWith(std::string_view(path).substr(3), kExcludedSet);
    else
        m_path = EscapeWith(path, kExcludedSet);
    if (m_scheme == "unknown")
        m_scheme.clear();
    SetHierState(true);
}

void URI::SetQuery(const StringProxy& query, bool escape)
{
    m_query = escape ? Escape(query).str() : query.str();
}

void URI::SetFragment(const StringProxy& fragment)
{
    m_fragment = Escape(fragment).str();
}

void URI::SetNonHierarchical(const StringProxy& text)
{
    m_nonHierarchical = EscapeWith(text.str(), kNonHierSet);
    SetHierState(false);
}

void URI::SetUsername(const StringProxy& user)
{
    m_username = EscapeWith(user.str(), kAuthoritySet);
}

void URI::SetPassword(const StringProxy& password)
{
    m_password = EscapeWith(password.str(), kAuthoritySet);
}

void URI::setPassphrase(const StringProxy& passphrase)
{
    m_passphrase = EscapeWith(passphrase.str(), kAuthoritySet);
}

void URI::setIdentityFile(const StringProxy& file)
{
    m_identityFile = EscapeWith(file.str(), kAuthoritySet);
}

void URI::setIdentityFileAbsolutePath(const char16_t* path)
{
    m_identityFileAbsolutePath = path ? path : u"";
}

void URI::setDefaultAuthMethod(bool passwordIsDefault)
{
    m_passwordIsDefaultAuth = passwordIsDefault;
}

void URI::SetParts(const StringProxy& scheme, const StringProxy& host, const StringProxy& port,
                   const StringProxy& path, const StringProxy& query, const StringProxy& fragment)
{
    SetScheme(scheme);
    SetAuthority(host);
    SetServerPort(port);
    SetPath(path);
    SetQuery(query, true);
    SetFragment(fragment);
    SetHierState(true);
}

// ---- text form and comparison -------------------------------------------------------------

URI::StringProxy URI::ToString(bool unescape, bool ensureSlash, bool /*third*/) const
{
    std::string out;
    if (IsHierarchical()) {
        if (IsAbsolute()) {
            if (!m_scheme.empty()) {
                out += unescape ? GetScheme().str() : m_scheme;
                out += ':';
            }
            if (!m_host.empty() || IsOfType("file")) {
                out += "//";
                if (!m_username.empty()) {
                    out += unescape ? GetUsername().str() : m_username;
                    if (!m_password.empty()) {
                        out += ':';
                        out += unescape ? GetPassword().str() : m_password;
                    }
                    out += '@';
                }
                out += unescape ? GetAuthority(false).str() : m_host;
                if (!m_port.empty()) {
                    out += ':';
                    out += m_port;
                }
            }
        }
        const std::string path = unescape ? GetPath().str() : m_path;
        if (ensureSlash && !out.empty() && !path.empty() && out.back() != '/' && path.front() != '/')
            out += '/';
        for (char c : path) {
            if (c == '#')
                out += "%23";
            else
                out += c;
        }
    } else {
        out += unescape ? GetScheme().str() : m_scheme;
        out += ':';
        out += unescape ? GetNonHierarchical().str() : m_nonHierarchical;
    }
    if (!m_query.empty()) {
        out += '?';
        out += unescape ? GetQuery(true).str() : m_query;
    }
    if (!m_fragment.empty()) {
        out += '#';
        out += unescape ? GetFragment().str() : m_fragment;
    } else if (m_emptyFragment) {
        out += '#';
    }
    return out;
}

bool URI::operator==(const URI& other) const
{
    return TextsEqual(ToString(false, false, false).str(), other.ToString(false, false, false).str());
}

bool URI::operator==(const char* text) const
{
    return TextsEqual(ToString(false, false, false).str(), text ? text : "");
}

bool URI::operator==(const StringProxy& text) const
{
    return TextsEqual(ToString(false, false, false).str(), text.str());
}

bool URI::operator!=(const URI& other) const
{
    return !(*this == other);
}

bool URI::operator!=(const char* text) const
{
    return !(*this == text);
}

bool URI::operator!=(const StringProxy& text) const
{
    return !(*this == text);
}

bool URI::operator<(const URI& other) const
{
    return ToString(false, false, false).str() < other.ToString(false, false, false).str();
}

} // namespace VX
