// VX::URI: file URIs and local paths in Windows, Unix and classic Mac notation.
#include "Fundament/URI.h"

#include <algorithm>

namespace VX {

namespace {

std::string Replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

void URI::LocalPathToURI(const StringProxy& path)
{
    LocalPathToURIWin(path);
}

void URI::LocalPathToURIWin(const StringProxy& pathProxy)
{
    const std::string text = Replaced(pathProxy.str(), '\\', '/');
    std::string host;
    std::string path;
    if (StartsWith(text, "//")) {
        const size_t slash = text.find('/', 2);
        if (slash == std::string::npos) {
            host = text.substr(2);
        } else {
            host = text.substr(2, slash - 2);
            path = text.substr(slash);
        }
    } else {
        path = text;
    }
    if (!path.empty() && path.front() != '/')
        path.insert(path.begin(), '/');
    path = Replaced(path, ':', '|');
    SetParts("file", host, "", path, "", "");
}

void URI::LocalPathToURIUnix(const StringProxy& pathProxy)
{
    std::string path = pathProxy.str();
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    SetParts("file", "", "", path, "", "");
}

void URI::LocalPathToURIMac(const StringProxy& pathProxy)
{
    std::string path = Replaced(pathProxy.str(), ':', '/');
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    SetParts("file", "", "", path, "", "");
}

URI::StringProxy URI::ToLocalPath() const
{
    return ToLocalPathWin();
}

URI::StringProxy URI::ToLocalPathWin() const
{
    if (m_scheme != "file")
        return IsRelative() ? Replaced(GetPath().str(), '/', '\\') : std::string();
    const std::string host = GetAuthority(false).str();
    const std::string path = GetPath().str();
    std::string result;
    if (!host.empty())
        result = "//" + host + path;
    else
        result = (!path.empty() && path.front() == '/') ? path.substr(1) : path;
    return Replaced(Replaced(result, '/', '\\'), '|', ':');
}

URI::StringProxy URI::ToLocalPathUnix() const
{
    if (m_scheme != "file")
        return IsRelative() ? GetPath().str() : std::string();
    if (!GetAuthority(false).empty())
        return StringProxy();
    return GetPath();
}

URI::StringProxy URI::ToLocalPathMac() const
{
    if (m_scheme != "file")
        return IsRelative() ? ":" + Replaced(GetPath().str(), '/', ':') : std::string();
    const std::string host = GetAuthority(false).str();
    if (!host.empty() && host != "localhost")
        return StringProxy();
    std::string path = GetPath().str();
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return Replaced(path, '/', ':');
}

bool URI::IsLocalhostURI() const
{
    if (IsOfType("file"))
        return false;
    std::string host = GetAuthority(false).str();
    MakeLower(host);
    return host == "localhost" || host == "127.0.0.1";
}

bool URI::UnknownToURI(const StringProxy& textProxy, const StringProxy& defaultScheme)
{
    const std::string& text = textProxy.str();
    if (text.empty())
        return false;
    if ((text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) ||
        StartsWith(text, "\\\\") || StartsWith(text, "//")) {
        LocalPathToURIWin(text);
        return true;
    }
    if (text.front() == '/') {
        LocalPathToURIUnix(text);
        return true;
    }
    if (text.front() == '\\') {
        LocalPathToURIUnix(Replaced(text, '\\', '/'));
        return true;
    }

    const auto take = [this](const URI& parsed) {
        CopyURI(parsed);
        ForceEscape();
        return true;
    };

    URI parsed(text);
    if (!parsed.IsHierarchical()) {
        if (parsed.m_scheme == "unknown")
            return false;
        return take(parsed);
    }
    if (!parsed.m_scheme.empty() && parsed.m_scheme != "unknown") {
        if (!parsed.m_host.empty() || parsed.m_scheme == "file")
            return take(parsed);
        if (parsed.m_path.empty()) {
            SetParts(parsed.GetScheme(), "", "", "", "", "");
            return false;
        }
    } else if (parsed.m_scheme.empty()) {
        const std::string& p = parsed.m_path;
        if (p == "." || p == ".." || StartsWith(p, "./") || StartsWith(p, "../"))
            return take(parsed);
    }

    URI withScheme(defaultScheme.str() + "://" + text);
    if (!withScheme.m_scheme.empty() && withScheme.m_scheme != "unknown" && !withScheme.m_host.empty())
        return take(withScheme);
    SetParts("unknown", "", "", "", "", "");
    return false;
}

} // namespace VX
