// The URI object on arbitrary texts: parsing, composing, changing folder and the relative and
// absolute forms. A composed URI must parse back to itself, and escaping must undo.
#include "FuzzText.h"
#include "Utility/CURI.h"

#include <algorithm>
#include <string>

namespace {

std::u16string Text(const CURI& uri, bool unescaped = false)
{
    return uri.ToString(unescaped).GetStdString();
}

bool Plain(const CURI& uri)
{
    if (!uri.IsValidURI() || !uri.IsAbsolute() || !uri.IsHierarchical())
        return false;
    const std::u16string text = Text(uri);
    if (std::count(text.begin(), text.end(), u'#') + std::count(text.begin(), text.end(), u'?') > 0)
        return false;
    const std::u16string path = uri.GetPath().GetStdString();
    // "%00" unescapes to a unit that every zero-terminated setter ends at.
    if (path.find(u'\0') != std::u16string::npos)
        return false;
    if (path.empty() || path[0] != u'/' || path.find(u"//") != std::u16string::npos)
        return false;
    for (size_t at = 0; at != std::u16string::npos;) {
        const size_t next = path.find(u'/', at + 1);
        const std::u16string segment = path.substr(at + 1, next == std::u16string::npos ? next : next - at - 1);
        if (segment == u"." || segment == u"..")
            return false;
        at = next;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static const bool noLookups = [] {
        // Host canonicalisation must not reach the network from a fuzzer.
        SetHostNameLookup([](const std::string&, bool, std::string&, std::vector<std::string>&) { return false; });
        return true;
    }();
    (void)noLookups;
    const auto texts = fuzztext::SplitTexts(data, size, 3);
    const std::u16string& first = texts[0];
    const std::u16string& second = texts[1];

    CURI uri(first.c_str());
    const std::u16string composed = Text(uri);
    Text(uri, true);
    uri.GetFilename();
    uri.GetExtension(true);
    uri.IsDirectory();
    uri.ToLocalPath();
    // Fragment and query are split off at the last '#' and '?', so a text with more than one
    // keeps the others raw inside its components and composes into a text that splits
    // elsewhere; the round trip is held only where the split is unambiguous.
    const auto count = [&](char16_t c) { return std::count(first.begin(), first.end(), c); };
    // Likewise a path that starts with "//" reads as a host once composed ("file:////server/share"
    // is meant to).
    const bool pathLikeAuthority = uri.GetPath().Left(2) == CString(u"//");
    if (uri.IsValidURI() && count(u'#') <= 1 && count(u'?') <= 1 && !pathLikeAuthority) {
        CURI again(composed.c_str());
        if (!again.IsValidURI() || Text(again) != composed)
            fuzztext::Fail("a composed URI does not parse back to itself", composed, Text(again));
    }

    const CString escaped = CURI::Escape(CString(first.c_str()));
    const CString unescaped = CURI::Unescape(escaped);
    if (unescaped.GetStdString() != first)
        fuzztext::Fail("unescaping an escaped text does not give it back", first, unescaped.GetStdString());

    std::vector<CString> segments;
    bool leading = false, trailing = false;
    CURI::SplitPath(CString(first.c_str()), segments, leading, trailing);
    CURI::JoinPath(segments, leading, trailing);

    CURI base(second.c_str());
    CURI moved = uri;
    moved.ChDir(second.c_str());
    Text(moved);

    CURI absolute = uri;
    absolute.MakeAbsoluteURI(base);
    Text(absolute);

    CURI relative = uri;
    if (relative.MakeRelativeURI(base, (size & 1) != 0))
        Text(relative);

    // A target made relative to a base and resolved against it again is the target, where
    // both are plain: same authority, paths of ordinary segments only.
    CURI target(first.c_str()), from(second.c_str());
    if (Plain(target) && Plain(from) && target.GetScheme() == from.GetScheme() &&
        target.GetHost() == from.GetHost() && target.GetServerPort() == from.GetServerPort()) {
        CURI made = target;
        if (made.MakeRelativeURI(from, true)) {
            CURI back = made;
            back.MakeAbsoluteURI(from);
            // Compared unescaped: the parser keeps a text as given, the setters in canonical escaped
            // form. A target above the base comes back through ".." as a folder, with its '/'.
            std::u16string want = Text(target, true), got = Text(back, true);
            if (!got.empty() && got.back() == u'/' && want + u"/" == got)
                got.pop_back();
            if (got != want)
                fuzztext::Fail("relative to a base and back does not give the target", Text(target),
                               Text(made) + u" -> " + Text(back));
        }
    }

    CURI other;
    other.UnknownToURI(texts[2].c_str(), u"http");
    other.ForceEscape();
    Text(other);
    other.LocalPathToURI(first.c_str());
    Text(other);
    other.SetPath(second.c_str());
    other.SetQuery(texts[2].c_str());
    other.SetFragment(first.c_str());
    Text(other);
    IsIPv4Address(first.c_str());
    return 0;
}
