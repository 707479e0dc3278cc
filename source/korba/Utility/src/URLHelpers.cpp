#include "Utility/URLHelpers.h"

#include "Utility/FileUtils.h"
#include "Utility/TextConversion.h"
#include "Utility/UtilityServices.h"
#include "base/CodePage.h"
#include "base/FileApi.h"
#include "base/WideCrt.h"

#include <map>
#include <string>

namespace {

bool StartsWithNoCase(const char16_t* text, const char16_t* prefix)
{
    if (!text)
        return false;
    return wcrt::wcsnicmp16(text, prefix, wcrt::wcslen16(prefix)) == 0;
}

bool IsHex(char16_t c) { return wcrt::iswxdigit16(c); }

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

// NFC, so that a decomposed letter escapes to the same bytes as its composed form.
CString NormalizeNFC(const char16_t* text)
{
    CString normalized(text);
    NormalizeUnicode(3, normalized);
    return normalized;
}

// Bytes of the character(s) in a code page; at most 32.
int CharToCodePageBytes(const char16_t* units, int count, int codePage, char* bytes)
{
    const int n = WideToMultiByte(codePage, units, count, bytes, 32);
    return n > 0 ? n : 0;
}

bool RejectedAsUtf8(const std::string& bytes)
{
    UTF8Detector detector(static_cast<int>(GetACP()));
    for (const char b : bytes) {
        if (!detector.ProcessByte(static_cast<unsigned char>(b)))
            break;
    }
    // Bytes that stop inside a sequence are not UTF-8 either.
    return detector.m_result == -1 || detector.m_state != 0;
}

CString DecodeBytes(const std::string& bytes, int codePage)
{
    CString text;
    if (!bytes.empty())
        MultiByteToCString(codePage, bytes.data(), static_cast<int>(bytes.size()), text);
    return text;
}

bool PathIsFolder(const char16_t* path)
{
    return PathExists(path) &&
           (GetFileAttributesLongPath(path, true) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The caches are per thread: scopes are opened on the user-interface thread, and calls from
// other threads then simply find no active cache.
struct QueryEntry {
    CString query;
    int index = -1;
    bool found = false;
};
struct MemoCaches {
    int unescapeDepth = 0;
    std::map<std::u16string, CString> unescaped;
    int queryDepth = 0;
    std::map<std::u16string, QueryEntry> queries;
};
thread_local MemoCaches t_caches;

void ReplaceAll(CString& text, const char16_t* from, const char16_t* to) { text.Replace(from, to); }

void SegmentFrom(const char16_t* text, char16_t separator, int& index, int& start, int& length)
{
    start = index;
    if (!text || index < 0) {
        length = 0;
        index = -1;
        return;
    }
    int i = index;
    while (text[i] && text[i] != separator)
        ++i;
    length = i - index;
    index = text[i] ? i + 1 : -1;
}

} // namespace

// Paths and file URLs --------------------------------------------------------------------------

void LocalPathToFileURL(const char16_t* path, CString& out)
{
    out.Empty();
    if (!path)
        return;
    if (StartsWithNoCase(path, u"file://")) {
        out = path;
        return;
    }
    out = u"file:///";
    for (const char16_t* p = path; *p; ++p) {
        switch (*p) {
        case u'#': out += u"%23"; break;
        case u':': out += u'|'; break;
        case u'\\': out += u'/'; break;
        default: out += *p; break;
        }
    }
}

void URLToLocalPath(const char16_t* url, CString& out)
{
    out.Empty();
    if (!url || !*url)
        return;
    const char16_t* rest = url;
    if (StartsWithNoCase(url, u"http://"))
        rest = url + 7;
    else if (StartsWithNoCase(url, u"file:///"))
        rest = url + 8;
    else if (StartsWithNoCase(url, u"file://localhost/"))
        rest = url + 17;
    else if (StartsWithNoCase(url, u"file:") && url[5] != u'/')
        rest = url + 5;
    out = rest;
    out.Replace(u'/', u'\\');
    out.Replace(u'|', u':');
    ReplaceAll(out, u"%23", u"#");
}

void FileURLToPath(const char16_t* url, CString& out, bool dropQuery)
{
    out.Empty();
    if (!url)
        return;
    const char16_t* rest = url;
    if (StartsWithNoCase(url, u"file:///"))
        rest = url + 8;
    else if (StartsWithNoCase(url, u"file://localhost/"))
        rest = url + 17;
    else if (StartsWithNoCase(url, u"file:"))
        rest = url + 5;
    out = rest;
    if (dropQuery) {
        CString query;
        int index = -1;
        if (SplitQueryString(out, query, index))
            out.Truncate(index);
    }
    out.Replace(u'/', u'\\');
    out.Replace(u'|', u':');
}

void FileURLToPathOrEmpty(const char16_t* url, CString& out)
{
    if (StartsWithNoCase(url, u"file:"))
        FileURLToHostlessPath(url, out);
    else
        out.Empty();
}

void FileURLToHostlessPath(const char16_t* url, CString& out)
{
    out.Empty();
    if (!url)
        return;
    CString text(url);
    const int colon = text.Find(u':');
    int start = 0;
    if (colon >= 0) {
        start = colon + 1;
        for (int k = 0; k < 2 && start < text.GetLength() && text[start] == u'/'; ++k)
            ++start;
        if (text.Left(colon).CompareNoCase(u"file") == 0) {
            const int slash = text.Find(u'/', start);
            if (slash < 0)
                return;
            start = slash + 1;
        }
    }
    int index = start;
    bool first = true;
    while (index >= 0) {
        int segStart, segLength;
        SegmentFrom(text, u'/', index, segStart, segLength);
        CString segment = text.Mid(segStart, segLength);
        const int bar = segment.Find(u'|');
        if (bar >= 0)
            segment.SetAt(bar, u':');
        if (!first)
            out += u'\\';
        out += segment;
        first = false;
    }
}

void PathToFileURLPath(const char16_t* path, CString& out)
{
    out.Empty();
    if (!path || !*path)
        return;
    int index = 0;
    bool first = true;
    while (index >= 0) {
        int segStart, segLength;
        SegmentFrom(path, u'\\', index, segStart, segLength);
        CString segment(path + segStart, segLength);
        const int colon = segment.Find(u':');
        if (colon >= 0)
            segment.SetAt(colon, u'|');
        if (!first)
            out += u'/';
        out += segment;
        first = false;
    }
}

void EnsureFileURL(const char16_t* text, CString& out)
{
    out.Empty();
    if (!text)
        return;
    if (StartsWithNoCase(text, u"file://")) {
        out = text;
        return;
    }
    out = u"file:///";
    for (const char16_t* p = text; *p; ++p)
        out += *p == u':' ? u'|' : *p == u'\\' ? u'/' : *p;
}

bool IsFileURL(const char16_t* url) { return StartsWithNoCase(url, u"file:"); }
bool IsFtpURL(const char16_t* url) { return StartsWithNoCase(url, u"ftp:"); }
bool IsHttpURL(const char16_t* url) { return StartsWithNoCase(url, u"http:"); }
bool IsHttpsURL(const char16_t* url) { return StartsWithNoCase(url, u"https:"); }
bool IsFileTripleSlashURL(const char16_t* url) { return StartsWithNoCase(url, u"file:///"); }
bool IsJavaScriptURL(const char16_t* url) { return StartsWithNoCase(url, u"javascript:"); }

// Escaping ---------------------------------------------------------------------------------------

void EscapeURLString(const char16_t* url, CString& out, int flags, int codePage,
                     const ServerMarkupDefinitions* definitions)
{
    out.Empty();
    if (!url)
        return;
    const CString text = NormalizeNFC(url);
    if (IsJavaScriptURL(text)) {
        out = text;
        return;
    }
    UtilityServices& services = GetUtilityServices();
    const int mode = (flags & kEscapeCodePageBytes) ? 2 : services.GetURLEncodingPreference();
    if (!(flags & kEscapeAlways) && mode == 0) {
        out = text;
        return;
    }
    const bool braces = services.IsActiveDocumentXsl();
    int depth = 0;
    const int n = text.GetLength();
    const char16_t* s = text.GetString();
    for (int i = 0; i < n;) {
        if (!(flags & kNoServerMarkup)) {
            const int end = MatchServerMarkupAt(s, out, i, -1, definitions);
            if (end > i) {
                i = end;
                continue;
            }
        }
        const char16_t c = s[i];
        if (braces) {
            if (c == u'{') {
                ++depth;
                out += c;
                ++i;
                continue;
            }
            if (depth > 0) {
                if (i > 0 && s[i - 1] == u'}')
                    --depth;
                if (depth > 0) {
                    out += c;
                    ++i;
                    continue;
                }
            }
        }
        const bool alnum = c < 128 && (wcrt::iswalnum16(c));
        if (alnum || c == 0x21 || c == 0x23 || c == 0x24 || (c >= 0x28 && c <= 0x2F) ||
            c == 0x3A || c == 0x3B || c == 0x3D || c == 0x3F || c == 0x40 || c == 0x5F ||
            c == 0x7C) {
            out += c;
        } else if (c == 0x22 || c == 0x3C || c == 0x3E || (c >= 0x5B && c <= 0x5E) || c == 0x60 ||
                   c == 0x7B || c == 0x7D || c == 0x7E) {
            out.AppendFormat(u"%%%02X", int(c));
        } else if (c == u'%') {
            if (IsHex(s[i + 1]) && IsHex(s[i + 2]))
                out += c;
            else
                out += u"%25";
        } else if (c == u'&') {
            if ((flags & kEscapeNumericRefAmp) && s[i + 1] == u'#' && wcrt::iswdigit16(s[i + 2]))
                out += u"%26";
            else
                out += c;
        } else if (mode == 1) {
            if (c < 127)
                out.AppendFormat(u"%%%02X", int(c));
            else
                out.AppendFormat(u"&#%d;", int(c));
        } else {
            // A surrogate pair is one character: its bytes come from both units together.
            const int units = (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ? 2 : 1;
            char bytes[32];
            const int count = CharToCodePageBytes(s + i, units, codePage, bytes);
            for (int k = 0; k < count; ++k)
                out.AppendFormat(u"%%%02X", int(static_cast<unsigned char>(bytes[k])));
            i += units;
            continue;
        }
        ++i;
    }
}

void UnescapeURLString(const char16_t* url, CString& out, int* firstServerMarkup, int codePage,
                       int flags, const ServerMarkupDefinitions* definitions)
{
    if (firstServerMarkup)
        *firstServerMarkup = -1;
    out.Empty();
    if (!url)
        return;
    const bool cacheable = !firstServerMarkup && codePage == -1 && flags == 0 && !definitions &&
                           t_caches.unescapeDepth > 0;
    if (cacheable) {
        auto it = t_caches.unescaped.find(url);
        if (it != t_caches.unescaped.end()) {
            out = it->second;
            return;
        }
    }
    if (IsJavaScriptURL(url)) {
        out = url;
    } else {
        // Which output characters are single bytes (decoded escapes and plain characters up to
        // 0xFF); characters above 0xFF never were bytes and are kept as they are.
        bool needsBytes = false;
        const int n = static_cast<int>(wcrt::wcslen16(url));
        for (int i = 0; i < n;) {
            if (!(flags & kNoServerMarkup)) {
                const int before = out.GetLength();
                const int end = MatchServerMarkupAt(url, out, i, -1, definitions);
                if (end > i) {
                    if (firstServerMarkup && *firstServerMarkup < 0)
                        *firstServerMarkup = before;
                    i = end;
                    continue;
                }
            }
            const char16_t c = url[i];
            if (c == u'%' && IsHex(url[i + 1]) && IsHex(url[i + 2])) {
                if (url[i + 1] == u'3' && url[i + 2] == u'A') {
                    out.Append(url + i, 3);
                } else {
                    const int value = HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]);
                    if (value >= 127)
                        needsBytes = true;
                    out += char16_t(value);
                }
                i += 3;
            } else if (c == u'&' && url[i + 1] == u'#' && url[i + 2] >= u'0' && url[i + 2] <= u'9') {
                uint32_t value = 0;
                int k = i + 2;
                while (url[k] >= u'0' && url[k] <= u'9')
                    value = value * 10 + (url[k++] - u'0');
                out += char16_t(value & 0xFFFF);
                // The ';' ends the reference; any other character after the digits is text.
                i = url[k] == u';' ? k + 1 : k;
            } else {
                out += c;
                ++i;
            }
        }
        if (needsBytes) {
            // Runs of byte-sized characters are decoded; the detector judges all of them.
            std::string all;
            for (int i = 0; i < out.GetLength(); ++i) {
                if (out[i] <= 0xFF)
                    all += static_cast<char>(out[i]);
            }
            int decodeAs = codePage;
            if (codePage == -1)
                decodeAs = RejectedAsUtf8(all) ? static_cast<int>(GetACP()) : 65001;
            CString decoded;
            std::string run;
            for (int i = 0; i <= out.GetLength(); ++i) {
                if (i < out.GetLength() && out[i] <= 0xFF) {
                    run += static_cast<char>(out[i]);
                    continue;
                }
                decoded += DecodeBytes(run, decodeAs);
                run.clear();
                if (i < out.GetLength())
                    decoded += out[i];
            }
            out = decoded;
        }
    }
    if (cacheable)
        t_caches.unescaped[url] = out;
}

bool GetUnescapedURLAttribute(const MarkupRunView& element, CString& out, int codePage)
{
    CString value;
    if (!element.GetAttribute(u"ORIG", value))
        return false;
    UnescapeURLString(value, out, nullptr, codePage, kNoServerMarkup, nullptr);
    return true;
}

UnescapeCacheScope::UnescapeCacheScope() { ++t_caches.unescapeDepth; }
UnescapeCacheScope::~UnescapeCacheScope()
{
    if (--t_caches.unescapeDepth == 0)
        t_caches.unescaped.clear();
}

QueryCacheScope::QueryCacheScope() { ++t_caches.queryDepth; }
QueryCacheScope::~QueryCacheScope()
{
    if (--t_caches.queryDepth == 0)
        t_caches.queries.clear();
}

// Taking URLs apart --------------------------------------------------------------------------------

bool SplitQueryString(const char16_t* url, CString& query, int& index)
{
    query.Empty();
    index = -1;
    if (!url)
        return false;
    const bool cached = t_caches.queryDepth > 0;
    if (cached) {
        auto it = t_caches.queries.find(url);
        if (it != t_caches.queries.end()) {
            query = it->second.query;
            index = it->second.index;
            return it->second.found;
        }
    }
    CString masked(url);
    const int n = masked.GetLength();
    for (int i = 0; i < n;) {
        CString region;
        const int end = MatchServerMarkupAt(url, region, i, -1, nullptr);
        if (end > i) {
            for (int k = i; k < end && k < n; ++k)
                masked.SetAt(k, u'X');
            i = end;
        } else {
            ++i;
        }
    }
    const int mark = masked.Find(u'?');
    const bool found = mark >= 0;
    if (found) {
        index = mark;
        query = CString(url + mark);
    }
    if (cached)
        t_caches.queries[url] = QueryEntry{query, index, found};
    return found;
}

void SplitURLSuffix(const char16_t* link, CString& base, int& found, CString& suffix)
{
    base = link ? link : u"";
    found = 0;
    suffix.Empty();
    const int n = base.GetLength();
    if (n > 1 && base[0] == u'#' && base[n - 1] == u'#')
        return;
    const int lastHash = base.ReverseFind(u'#');
    if (lastHash > 0 && base[lastHash - 1] == u'&')
        return;
    const int cut = base.FindOneOf(u"#?");
    if (cut < 0)
        return;
    found = 1;
    suffix = base.Mid(cut);
    base = base.Left(cut);
}

void SplitURLScheme(const char16_t* url, int& startIndex, const char16_t*& text, int& schemeLength)
{
    startIndex = 0;
    schemeLength = 0;
    text = url;
    if (!url)
        return;
    const char16_t* colon = wcrt::wcschr16(url, u':');
    if (!colon)
        return;
    schemeLength = static_cast<int>(colon - url);
    int start = schemeLength + 1;
    for (int k = 0; k < 2 && url[start] == u'/'; ++k)
        ++start;
    startIndex = start;
    text = url + start;
}

void NextSlashSegment(const char16_t* url, int& index, int& segmentStart, int& segmentLength)
{
    SegmentFrom(url, u'/', index, segmentStart, segmentLength);
}

void FirstBackslashSegment(const char16_t* path, int& index, int& segmentStart, int& segmentLength)
{
    index = 0;
    SegmentFrom(path, u'\\', index, segmentStart, segmentLength);
}

void NextBackslashSegment(const char16_t* path, int& index, int& segmentStart, int& segmentLength)
{
    SegmentFrom(path, u'\\', index, segmentStart, segmentLength);
}

void TruncateLastURLSegment(CString& url)
{
    const int n = url.GetLength();
    for (int i = n - 1; i >= 0; --i) {
        const char16_t c = url[i];
        if (c == u'/' && i != n - 1) {
            url.Truncate(i);
            return;
        }
        if (c == u':' || c == u'|') {
            url.Truncate(i + 1);
            return;
        }
    }
    url.Empty();
}

void RemoveTrailingSlash(CString& url)
{
    if (!url.IsEmpty() && url[url.GetLength() - 1] == u'/')
        url.Truncate(url.GetLength() - 1);
}

void AppendURLSegment(CString& url, const char16_t* segment, int length)
{
    CString piece(segment, length);
    const int colon = piece.Find(u':');
    if (colon >= 0)
        piece.SetAt(colon, u'|');
    url += u'/';
    url += piece;
}

void PrependScheme(CString& text, const char16_t* scheme)
{
    if (!scheme || !*scheme)
        return;
    text = CString(scheme) + u"://" + text;
}

void PrependSchemeWithFileSlash(CString& text, const char16_t* scheme)
{
    if (!scheme || !*scheme)
        return;
    const bool file = wcrt::wcsicmp16(scheme, u"file") == 0;
    text = CString(scheme) + (file ? u":///" : u"://") + text;
}

bool TextBeforeLastColon(const char16_t* text, CString& out)
{
    out = text ? text : u"";
    const int colon = out.ReverseFind(u':');
    if (colon < 0)
        return false;
    out.Truncate(colon);
    return true;
}

bool TextAfterLastColon(const char16_t* text, CString& out)
{
    out = text ? text : u"";
    const int colon = out.ReverseFind(u':');
    if (colon >= 0)
        out = out.Mid(colon + 1);
    return true;
}

// Paths and file names -------------------------------------------------------------------------

bool CollapseDotSegments(CString& path)
{
    if (path.Find(u"..") < 0)
        return false;
    CString trimmed = path;
    trimmed.TrimRight(u'\\');
    std::vector<CString> kept;
    bool changed = false;
    int index = 0;
    while (index >= 0) {
        int start, length;
        SegmentFrom(trimmed, u'\\', index, start, length);
        CString segment = trimmed.Mid(start, length);
        if (segment == u"..") {
            if (kept.size() >= 2)
                kept.pop_back();
            changed = true;
        } else if (segment == u".") {
            changed = true;
        } else {
            kept.push_back(segment);
        }
    }
    CString rebuilt;
    for (const CString& segment : kept) {
        rebuilt += segment;
        rebuilt += u'\\';
    }
    if (!kept.empty() && kept.back().Find(u'.') >= 0)
        rebuilt.Truncate(rebuilt.GetLength() - 1);
    path = rebuilt;
    return changed;
}

bool HasFileExtension(const char16_t* fileName, const char16_t* extension)
{
    if (!extension || !fileName || !*fileName)
        return false;
    if (*extension == u'.')
        ++extension;
    const size_t nameLength = wcrt::wcslen16(fileName);
    const size_t extLength = wcrt::wcslen16(extension);
    if (extLength > nameLength)
        return false;
    const char16_t* tail = fileName + nameLength - extLength;
    if (wcrt::wcsicmp16(tail, extension) != 0)
        return false;
    return tail == fileName || tail[-1] == u'.';
}

bool HasAnyFileExtension(const char16_t* fileName, const CStringArray& extensions)
{
    for (INT_PTR i = 0; i < extensions.GetSize(); ++i) {
        if (HasFileExtension(fileName, extensions[i]))
            return true;
    }
    return false;
}

bool SlashesToBackslashes(CString& path, bool ensureTrailing)
{
    bool changed = path.Replace(u'/', u'\\') > 0;
    if (ensureTrailing && !path.IsEmpty() && path[path.GetLength() - 1] != u'\\') {
        path += u'\\';
        changed = true;
    }
    return changed;
}

void AppendFolderWildcard(CString& url)
{
    CString path;
    FileURLToPathOrEmpty(url, path);
    if (path.IsEmpty() || !PathIsFolder(path))
        return;
    if (url.IsEmpty() || url[url.GetLength() - 1] != u'/')
        url += u'/';
    url += u'*';
}
