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
