// Colours and links on arbitrary texts. A parsed colour formatted in any notation parses back
// to the same colour (within the rounding of the percent and hue notations); link
// classification and resolution end on every input.
#include "FuzzText.h"
#include "Utility/ColorValues.h"
#include "Utility/LinkUtil.h"
#include "Utility/URLHelpers.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void CheckColor(const std::u16string& text)
{
    ColorBytes color;
    ParseColorString(text.c_str(), color);
    nvqui::drawbot::ColorRGBA rgba;
    ParseColorToRGBA(text.c_str(), rgba);
    int notation = 0;
    float alpha = 1;
    GetColorNotation(text.c_str(), notation, alpha);
    int hashes = 0;
    IsHexColorText(text.c_str(), hashes);
    FormatColorWithAlpha(color.red, color.green, color.blue, alpha, notation);
    if (!color.IsSet())
        return;
    for (int n = kColorHexLong; n <= kColorOther; ++n) {
        CString formatted;
        color.FormatColorValue(formatted, n);
        ColorBytes back;
        ParseColorString(formatted, back);
        // Percentages and hue/saturation/lightness are whole numbers, each way rounded down.
        const int slack = n == kColorHsl || n == kColorHsla ? 4 : (n == kColorRgbPercent || n == kColorRgbaPercent ? 3 : 0);
        if (!back.IsSet() || std::abs(back.red - color.red) > slack || std::abs(back.green - color.green) > slack ||
            std::abs(back.blue - color.blue) > slack)
            fuzztext::Fail("a formatted colour does not parse back to the colour", text, formatted.GetStdString());
    }
}

const char16_t* const kBases[] = {u"file:///C|/site/dir/page.htm", u"file:///C|/site/", u"http://www.example.com/a/b",
                                  u"file://server/share/x/", u""};
const char16_t* const kRoots[] = {u"file:///C|/site/", u"file:///C|/", u"", u"http://www.example.com/"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static FakeUtilityServices* services = new FakeUtilityServices;
    (void)services;
    const auto texts = fuzztext::SplitTexts(data, size, 3);
    const std::u16string& link = texts[0];
    CheckColor(link);

    const unsigned pick = size > 0 ? data[size - 1] : 0;
    const std::u16string fuzzedBase = texts[1];
    const char16_t* base = (pick & 8) ? fuzzedBase.c_str() : kBases[pick % 5];
    const char16_t* root = kRoots[(pick >> 4) % 4];
    const char16_t* address = (pick & 0x40) ? u"http://www.example.com/sub/" : texts[2].c_str();

    // A document-relative link built to a plain file of the site leads back to that file.
    const bool plainName = !link.empty() && std::all_of(link.begin(), link.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'/';
    }) && link.find(u"//") == std::u16string::npos && link.front() != u'/' && link.back() != u'/';
    if (plainName) {
        const CString target = CString(u"file:///C|/site/") + CString(link.c_str());
        CString relative, resolved;
        if (MakeDocRelativeLink(kBases[0], kRoots[0], target, relative) == kLinkBuilt) {
            ResolveLinkURL(kBases[0], kRoots[0], relative, resolved);
            if (resolved != target)
                fuzztext::Fail("a built link does not resolve to its target", target.GetStdString(),
                               relative.GetStdString() + u" -> " + resolved.GetStdString());
        }
    }

    ClassifyLinkPath(link.c_str());
    CString out;
    ResolveLinkURL(base, root, link.c_str(), out);
    ResolveLinkAgainstBase(base, root, address, link.c_str(), out);
    RebaseRelativeLink(base, root, kBases[(pick >> 2) % 5], root, link.c_str(), out);
    BuildLinkURL(base, root, link.c_str(), out, (pick & 1) ? kBuildDocumentRelative : kBuildSiteRootRelative,
                 (pick & 2) != 0);
    MakeDocRelativeLink(base, root, link.c_str(), out);
    LocalPathToServerPath(u"C:\\site\\", address, link.c_str(), out);
    ServerURLToLocalPath(root, address, link.c_str(), out);
    PrefixServerPathForTemplateLinks(out, root, link.c_str());
    StripServerPathFromTemplateLinks(out, u"/sub/", link.c_str());

    LocalPathToFileURL(link.c_str(), out);
    URLToLocalPath(link.c_str(), out);
    FileURLToPath(link.c_str(), out, (pick & 1) != 0);
    FileURLToHostlessPath(link.c_str(), out);
    PathToFileURLPath(link.c_str(), out);
    EnsureFileURL(link.c_str(), out);
    EscapeURLString(link.c_str(), out, static_cast<int>(pick & 0xF), 65001);
    int firstMarkup = -1;
    UnescapeURLString(link.c_str(), out, &firstMarkup, (pick & 1) ? 65001 : 1252, 0);
    CString query;
    int index = 0;
    SplitQueryString(link.c_str(), query, index);
    CString head, suffix;
    int found = 0;
    SplitURLSuffix(link.c_str(), head, found, suffix);
    CString path(link.c_str());
    CollapseDotSegments(path);
    CString trimmed(link.c_str());
    TruncateLastURLSegment(trimmed);
    RemoveTrailingSlash(trimmed);
    AppendURLSegment(trimmed, fuzzedBase.c_str(), static_cast<int>(fuzzedBase.size()));
    CString slashes(link.c_str());
    SlashesToBackslashes(slashes, (pick & 1) != 0);
    TextBeforeLastColon(link.c_str(), out);
    TextAfterLastColon(link.c_str(), out);
    HasFileExtension(link.c_str(), u"htm");
    int start = 0, segmentStart = 0, segmentLength = 0;
    for (int guard = 0; guard < 10000 && start < static_cast<int>(link.size()); ++guard)
        NextSlashSegment(link.c_str(), start, segmentStart, segmentLength);
    return 0;
}
