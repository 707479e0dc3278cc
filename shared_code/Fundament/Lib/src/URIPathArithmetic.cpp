// VX::URI: resolving references, absolute and relative forms, path pieces and relations
// between URIs; the process-wide resolver hook.
#include "Fundament/URI.h"

#include <iterator>

namespace VX {

URIResolver::URIResolver() = default;
URIResolver::URIResolver(const URIResolver&) = default;
URIResolver& URIResolver::operator=(const URIResolver&)
{
    return *this;
}
URIResolver::~URIResolver() = default;

void URI::SplitPath(const std::string& pathIn, std::list<std::string>& segments, bool* leadingSlash,
                    bool* trailingSlash)
{
    std::string_view path = pathIn;
    bool leading = false;
    bool trailing = false;
    if (!path.empty() && path.front() == '/') {
        leading = true;
        path.remove_prefix(1);
    }
    if (!path.empty() && path.back() == '/') {
        trailing = true;
        path.remove_suffix(1);
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > start)
            segments.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (leadingSlash)
        *leadingSlash = leading;
    if (trailingSlash)
        *trailingSlash = trailing;
}

std::string URI::JoinPath(const std::list<std::string>& segments, bool leadingSlash, bool trailingSlash)
{
    std::string path;
    bool first = true;
    for (const std::string& segment : segments) {
        if (!first)
            path += '/';
        first = false;
        path += segment;
    }
    if (trailingSlash && !path.empty())
        path += '/';
    if (leadingSlash)
        path.insert(path.begin(), '/');
    return path;
}

bool URI::ChDir(const StringProxy& referenceProxy, bool escape)
{
    std::string reference = escape ? Escape(referenceProxy).str() : referenceProxy.str();
    if (reference.empty())
        return true;
    if (reference.rfind("//", 0) == 0) {
        ParseURI(GetScheme().str() + ":" + reference);
        return true;
    }
    if (reference.front() == '?')
        reference.insert(0, "./");

    const URI u(reference);
    if (!(u.IsRelative() && u.IsHierarchical())) {
        CopyURI(u);
        return true;
    }

    std::list<std::string> a;
    std::list<std::string> r;
    bool leadA = false, trailA = false, leadR = false, trailR = false;
    SplitPath(GetPath().str(), a, &leadA, &trailA);
    SplitPath(u.GetPath().str(), r, &leadR, &trailR);

    if (leadR) {
        SetPath(u.GetPath());
        SetQuery(u.GetQuery(true), true);
        SetFragment(u.GetFragment());
        return true;
    }
    if (r.empty() && u.m_query.empty()) {
        SetFragment(u.GetFragment());
        return true;
    }

    if (!trailA && !a.empty())
        a.pop_back();   // the document name
    SetQuery(u.GetQuery(true), true);
    SetFragment(u.GetFragment());
    a.splice(a.end(), r);

    bool directory = false;
    const bool absolute = IsAbsolute();
    for (auto it = a.begin(); it != a.end();) {
        if (*it == ".") {
            it = a.erase(it);
            directory = true;
        } else if (*it == "..") {
            directory = true;
            if (it != a.begin() && *std::prev(it) != "..") {
                a.erase(std::prev(it));
                it = a.erase(it);
            } else if (it == a.begin() && absolute) {
                it = a.erase(it);   // above the root
            } else {
                ++it;
            }
        } else {
            directory = false;
            ++it;
        }
    }
    SetPath(JoinPath(a, leadA, directory || trailR));
    return true;
}

URI::StringProxy URI::RemoveLastPathComponent()
{
    StringProxy component = GetLastPathComponent();
    ChDir(IsDirectory() ? ".." : ".", false);
    return component;
}

bool URI::MakeAbsoluteURI(const URI& base)
{
    if (IsAbsolute() || base.IsRelative())
        return false;
    URI resolved(base);
    resolved.ChDir(ToString(false, false, false), false);
    CopyURI(resolved);
    return true;
}

bool URI::MakeRelativeURI(const URI& base, bool caseSensitive)
{
    if (IsRelative())
        return true;
    if (base.IsRelative() || !IsOfType(base.GetScheme()) || GetAuthority(false).str() != base.GetAuthority(false).str())
        return false;

    const std::string path = GetPath().str();
    const std::string query = GetQuery(true).str();
    const std::string fragment = GetFragment().str();

    URI baseDirectory(base);
    baseDirectory.ChDir(".", false);

    std::list<std::string> p;
    std::list<std::string> b;
    bool trailP = false;
    SplitPath(path, p, nullptr, &trailP);
    SplitPath(baseDirectory.GetPath().str(), b);
    while (!p.empty() && !b.empty() && Compare(p.front(), b.front(), caseSensitive) == 0) {
        p.pop_front();
        b.pop_front();
    }
    std::list<std::string> relative(b.size(), "..");
    relative.splice(relative.end(), p);
    std::string relativePath = JoinPath(relative, false, trailP);
    if (relativePath.empty())
        relativePath = "./";
    SetParts("", "", "", relativePath, query, fragment);
    return true;
}

URI::StringProxy URI::GetFilename(bool stripExtension) const
{
    if (IsDirectory())
        return StringProxy();
    const std::string path = GetPath().str();
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (stripExtension) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

URI::StringProxy URI::GetExtension(bool withoutDot) const
{
    const std::string name = GetFilename(false).str();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return StringProxy();
    return name.substr(withoutDot ? dot + 1 : dot);
}

URI::StringProxy URI::GetLastPathComponent() const
{
    if (!IsDirectory())
        return GetFilename(false);
    std::string path = GetPath().str();
    if (path.empty() || path == "/")
        return StringProxy();
    path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool URI::IsOfFileType(const StringProxy& fileType) const
{
    const std::string& type = fileType.str();
    const size_t dot = type.rfind('.');
    std::string wanted = dot == std::string::npos ? type : type.substr(dot + 1);
    std::string extension = GetExtension(true).str();
    if (extension.empty())
        return false;
    MakeLower(wanted);
    MakeLower(extension);
    return wanted == extension;
}

bool URI::IsUnderDirectory(const StringProxy& name) const
{
    std::list<std::string> segments;
    SplitPath(GetPath().str(), segments);
    for (const std::string& segment : segments)
        if (segment == name.str())
            return true;
    return false;
}

int URI::Compare(const std::string& a, const std::string& b, bool caseSensitive)
{
    if (caseSensitive)
        return a.compare(b);
    std::string la = a;
    std::string lb = b;
    MakeLower(la);
    MakeLower(lb);
    return la.compare(lb);
}

bool URI::CompareAuthority(const StringProxy& a, const StringProxy& b)
{
    return Resolve(URI(a)).GetAuthority(false).str() == Resolve(URI(b)).GetAuthority(false).str();
}

URI::RELATION URI::GetRelation(const URI& other, bool caseSensitive) const
{
    const URI a = Resolve(*this);
    const URI b = Resolve(other);
    if (a.IsRelative() || b.IsRelative())
        return RELATION_NONE;

    if (a.IsHierarchical() && b.IsHierarchical()) {
        if (a.m_scheme != b.m_scheme || a.m_host != b.m_host)
            return RELATION_NONE;
        const std::string portA = a.m_port.empty() ? a.GetDefaultPort().str() : a.m_port;
        const std::string portB = b.m_port.empty() ? b.GetDefaultPort().str() : b.m_port;
        if (portA != portB)
            return RELATION_NONE;

        // Local paths compare without regard to case, as the file system does.
        const bool exact = a.m_scheme == "file" ? false : caseSensitive;
        const auto same = [exact](const std::string& x, const std::string& y) { return Compare(x, y, exact) == 0; };

        const std::string pa = a.GetPath().str();
        const std::string pb = b.GetPath().str();
        if (same(pa, pb))
            return RELATION_SAME;
        if ((pa == "/" || pb == "/") && (pa.empty() || pb.empty()))
            return RELATION_SAME;
        if (!pa.empty() && !pb.empty() && (pa.back() == '/') != (pb.back() == '/')) {
            if (pa.back() == '/' ? same(pa, pb + "/") : same(pa + "/", pb))
                return RELATION_SAME;
        }

        std::list<std::string> sa;
        std::list<std::string> sb;
        SplitPath(pa, sa);
        SplitPath(pb, sb);
        const auto prefixOf = [&same](const std::list<std::string>& shorter, const std::list<std::string>& longer) {
            auto it = longer.begin();
            for (const std::string& segment : shorter) {
                if (!same(segment, *it))
                    return false;
                ++it;
            }
            return true;
        };
        if (sb.size() < sa.size() && prefixOf(sb, sa))
            return RELATION_CHILD;
        if (sa.size() < sb.size() && prefixOf(sa, sb))
            return RELATION_PARENT;
        return RELATION_NONE;
    }
    if (!a.IsHierarchical() && !b.IsHierarchical())
        return a.m_scheme == b.m_scheme && a.m_nonHierarchical == b.m_nonHierarchical ? RELATION_SAME : RELATION_NONE;
    return RELATION_NONE;
}

URI::RELATION URI::GetRelationByString(const StringProxy& a, const StringProxy& b)
{
    return Resolve(URI(a)).GetRelation(Resolve(URI(b)), true);
}

URI URI::GetCommonParent(const URI& other, bool caseSensitive) const
{
    URI a = Resolve(*this);
    URI b = Resolve(other);
    if (a.IsRelative() || b.IsRelative())
        return URI();
    a.ChDir(".", false);
    b.ChDir(".", false);
    // An invalid URI turns into a relative one on the way to its folder; climbing a
    // relative path only adds "..", so it would never reach a root.
    if (a.IsRelative() || b.IsRelative())
        return URI();
    for (;;) {
        const RELATION relation = a.GetRelation(b, caseSensitive);
        if (relation == RELATION_SAME || relation == RELATION_PARENT)
            break;
        const std::string before = a.ToString(false, false, false).str();
        a.ChDir("..", false);
        if (a.ToString(false, false, false).str() == before)
            break;   // the root
    }
    return a;
}

URI URI::GetCommonParentByString(const StringProxy& a, const StringProxy& b, bool caseSensitive)
{
    return Resolve(URI(a)).GetCommonParent(URI(b), caseSensitive);
}

URI URI::Resolve(const URI& uri)
{
    URIResolver* resolver = m_Resolver;
    if (resolver)
        return resolver->Resolve(uri);
    return uri;
}

URIResolver* URI::SetResolver(URIResolver* resolver)
{
    URIResolver* previous = m_Resolver;
    m_Resolver = resolver;
    return previous;
}

} // namespace VX
