// Moving between the three spellings of a location (a Windows path, a file URL such as
// file:///C|/site/page.htm, and a link as written in a page), percent-escaping link text and
// taking URLs apart. Pure string work unless noted.
#pragma once

#include "base/WinTypes.h"
#include "framework/CArray.h"
#include "framework/CString.h"

class ServerMarkupDefinitions;
class MarkupRunView;

// Paths and file URLs ----------------------------------------------------------------------------
void LocalPathToFileURL(const char16_t* path, CString& out);
void URLToLocalPath(const char16_t* url, CString& out);
void FileURLToPath(const char16_t* url, CString& out, bool dropQuery);
void FileURLToPathOrEmpty(const char16_t* url, CString& out);
void FileURLToHostlessPath(const char16_t* url, CString& out);
void PathToFileURLPath(const char16_t* path, CString& out);
void EnsureFileURL(const char16_t* text, CString& out);

bool IsFileURL(const char16_t* url);
bool IsFtpURL(const char16_t* url);
bool IsHttpURL(const char16_t* url);
bool IsHttpsURL(const char16_t* url);
bool IsFileTripleSlashURL(const char16_t* url);
bool IsJavaScriptURL(const char16_t* url);

// Escaping ---------------------------------------------------------------------------------------
constexpr int kEscapeAlways = 1;          // escape even when the preference says not to
constexpr int kEscapeCodePageBytes = 2;   // percent-escaped code-page bytes, whatever the preference
constexpr int kNoServerMarkup = 4;        // do not look for server markup
constexpr int kEscapeNumericRefAmp = 8;   // also escape '&' starting "&#<digit>"

void EscapeURLString(const char16_t* url, CString& out, int flags, int codePage,
                     const ServerMarkupDefinitions* definitions = nullptr);
// codePage -1 detects UTF-8, else the ANSI code page. 'firstServerMarkup' receives the output
// index of the first server-markup region, -1 when there is none.
void UnescapeURLString(const char16_t* url, CString& out, int* firstServerMarkup = nullptr,
                       int codePage = -1, int flags = 0,
                       const ServerMarkupDefinitions* definitions = nullptr);
// The element's original URL attribute ("ORIG") unescaped; false when it has none.
bool GetUnescapedURLAttribute(const MarkupRunView& element, CString& out, int codePage);

// Memo caches for whole-site work; a cache is used while a scope of its kind is open on the
// calling thread and emptied when the outermost scope ends.
class UnescapeCacheScope {
public:
    UnescapeCacheScope();
    ~UnescapeCacheScope();
    UnescapeCacheScope(const UnescapeCacheScope&) = delete;
    UnescapeCacheScope& operator=(const UnescapeCacheScope&) = delete;
};

class QueryCacheScope {
public:
    QueryCacheScope();
    ~QueryCacheScope();
    QueryCacheScope(const QueryCacheScope&) = delete;
    QueryCacheScope& operator=(const QueryCacheScope&) = delete;
};

// Taking URLs apart --------------------------------------------------------------------------------
bool SplitQueryString(const char16_t* url, CString& query, int& index);
void SplitURLSuffix(const char16_t* link, CString& base, int& found, CString& suffix);
void SplitURLScheme(const char16_t* url, int& startIndex, const char16_t*& text, int& schemeLength);
void NextSlashSegment(const char16_t* url, int& index, int& segmentStart, int& segmentLength);
void FirstBackslashSegment(const char16_t* path, int& index, int& segmentStart, int& segmentLength);
void NextBackslashSegment(const char16_t* path, int& index, int& segmentStart, int& segmentLength);
void TruncateLastURLSegment(CString& url);
void RemoveTrailingSlash(CString& url);
void AppendURLSegment(CString& url, const char16_t* segment, int length);
void PrependScheme(CString& text, const char16_t* scheme);
void PrependSchemeWithFileSlash(CString& text, const char16_t* scheme);
bool TextBeforeLastColon(const char16_t* text, CString& out);
bool TextAfterLastColon(const char16_t* text, CString& out);

// Paths and file names -------------------------------------------------------------------------
bool CollapseDotSegments(CString& path);
bool HasFileExtension(const char16_t* fileName, const char16_t* extension);
bool HasAnyFileExtension(const char16_t* fileName, const CStringArray& extensions);
bool SlashesToBackslashes(CString& path, bool ensureTrailing);
// Touches the file system: appends "/*" (or "*") to a file URL that names an existing folder.
void AppendFolderWildcard(CString& url);
