// VX::URI: escaping with a caller's list, query strings, re-escaping and encoded forms.
#include "Fundament/URI.h"

#include "UriCharacterSets.h"

namespace VX {

using namespace uriset;

URI::StringProxy URI::EscapeChars(const StringProxy& text, const StringProxy& chars)
{
    ByteSet set = ByteSet(kControl).Add(static_cast<unsigned char>(0));
    set.Add(chars.str());
    return EscapeWith(text.str(), set);
}

URI::StringProxy URI::QueryEscape(const StringProxy& text)
{
    return EscapeWith(text.str(), kQuerySet);
}

URI::StringProxy URI::QueryUnescape(const StringProxy& text)
{
    std::string plain = text.str();
    for (char& c : plain)
        if (c == '+')
            c = ' ';
    return Unescape(plain, false);
}

void URI::GetQueryByMap(std::map<std::string, std::string>& map) const
{
    map.clear();
    std::string_view rest = m_query;
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view entry = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const size_t eq = entry.find('=');
        const std::string name(entry.substr(0, eq));
        const std::string value(eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1));
        map[QueryUnescape(name).str()] = QueryUnescape(value).str();
    }
}

void URI::SetQueryByMap(const std::map<std::string, std::string>& map)
{
    std::string query;
    bool first = true;
    for (const auto& [name, value] : map) {
        if (!first)
            query += '&';
        first = false;
        query += QueryEscape(name).str();
        query += '=';
        query += QueryEscape(value).str();
    }
    m_query = query;
}

bool URI::GetQueryValue(const StringProxy& name, StringRefProxy value) const
{
    std::map<std::string, std::string> map;
    GetQueryByMap(map);
    auto it = map.find(name.str());
    if (it == map.end())
        return false;
    value = it->second;
    return true;
}

void URI::SetQueryValue(const StringProxy& name, const StringProxy& value)
{
    std::map<std::string, std::string> map;
    GetQueryByMap(map);
    map[name.str()] = value.str();
    SetQueryByMap(map);
}

void URI::ForceEscape()
{
    if (kExcludedSet.Any(m_scheme))
        SetScheme(GetScheme());
    if (IsHierarchical()) {
        if (kAuthoritySet.Any(m_host))
            SetAuthority(GetAuthority(false));
        std::string_view pathToTest = m_path;
        if (IsOfType("file") && m_path.size() > 3 && m_path[2] == '|')
            pathToTest.remove_prefix(3);
        if (kExcludedSet.Any(pathToTest))
            SetPath(GetPath());
        if (kExcludedSet.Any(m_port))
            SetServerPort(GetServerPort());
    } else if (kNonHierSet.Any(m_nonHierarchical)) {
        SetNonHierarchical(GetNonHierarchical());
    }
    if (kExcludedSet.Any(m_query)) {
        std::map<std::string, std::string> map;
        GetQueryByMap(map);
        SetQueryByMap(map);
    }
    if (kExcludedSet.Any(m_fragment))
        SetFragment(GetFragment());
}

URI::StringProxy URI::ToStringUTF8() const
{
    return Unescape(ToString(false, false, false), true);
}

URI::StringProxy URI::ToStringUTF8Escaped() const
{
    return EscapeWith(ToString(false, false, false).str(), kHighSet);
}

URI::StringProxy URI::ToEncodedString(const StringProxy& encoding) const
{
    return Transcoder::UTF8ToEncoding(ToStringUTF8().str(), encoding.str());
}

bool URI::FromEncodedString(const StringProxy& text, const StringProxy& encodingProxy)
{
    const std::string& encoding = encodingProxy.str();
    ParseURI(Transcoder::EncodingToUTF8(text.str(), encoding));

    // Each component goes through its setter with the value NormalizeEncoding made of it.
    const auto normalise = [&](const std::string& stored, std::string& out) {
        out = stored;
        if (NormalizeEncoding(out, encoding))
            return true;
        Initialize();
        return false;
    };
    std::string value;
    if (IsHierarchical()) {
        if (!normalise(m_scheme, value))
            return false;
        SetScheme(value);
        if (!normalise(m_host, value))
            return false;
        SetAuthority(value);
        if (!normalise(m_port, value))
            return false;
        SetServerPort(value);
        if (!normalise(m_path, value))
            return false;
        SetPath(value);
        if (!normalise(m_username, value))
            return false;
        SetUsername(value);
        if (!normalise(m_password, value))
            return false;
        SetPassword(value);
    } else {
        if (!normalise(m_nonHierarchical, value))
            return false;
        SetNonHierarchical(value);
    }
    if (!normalise(m_query, value))
        return false;
    SetQuery(value, true);
    if (!normalise(m_fragment, value))
        return false;
    SetFragment(value);
    return true;
}

// Turns a component whose plain text is UTF-8 and whose escapes each stand for one byte of
// the named encoding into plain UTF-8.
bool URI::NormalizeEncoding(std::string& text, const std::string& encoding)
{
    if (text.empty())
        return true;
    std::string bytes;
    const auto addRun = [&](std::string_view run) {
        if (run.empty())
            return true;
        const std::string converted = Transcoder::UTF8ToEncoding(std::string(run), encoding);
        if (converted.empty())
            return false;
        bytes += converted;
        return true;
    };
    size_t pos = 0;
    const std::string_view all = text;
    while (pos < all.size()) {
        const size_t pct = all.find('%', pos);
        if (pct == std::string_view::npos) {
            if (!addRun(all.substr(pos)))
                return false;
            break;
        }
        if (!addRun(all.substr(pos, pct - pos)))
            return false;
        if (all.size() - pct < 3) {
            if (!addRun(all.substr(pct)))
                return false;
            break;
        }
        bytes += Unescape(std::string(all.substr(pct, 3)), false).str();
        pos = pct + 3;
    }
    text = Transcoder::EncodingToUTF8(bytes, encoding);
    return true;
}

} // namespace VX
