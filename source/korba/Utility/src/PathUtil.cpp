#include "Utility/PathUtil.h"

#include "Utility/CURI.h"
#include "Utility/FileUtils.h"

#include "Fundament/Transcoder.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/Process.h"
#include "base/WideCrt.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

std::u16string_view View(const char16_t* p)
{
    return p ? std::u16string_view(p) : std::u16string_view();
}

char16_t ChooseSeparator(std::u16string_view path, char16_t separator)
{
    if (separator)
        return separator;
    return path.find(u'/') != std::u16string_view::npos ? u'/' : u'\\';
}

// The name part of the last component, with its own trailing backslash dropped first.
CString LastComponent(const CString& path)
{
    return path.Mid(path.ReverseFind(u'\\') + 1);
}

int ScanDecimal(const CString& text)
{
    return static_cast<int>(wcrt::wcstol16(text, nullptr, 10));
}

} // namespace

CString GetFileExtension(const char16_t* path)
{
    const std::u16string_view p = View(path);
    const auto dot = p.rfind(u'.');
    if (dot == std::u16string_view::npos || p.find(u'\\', dot) != std::u16string_view::npos)
        return CString();
    return CString(p.substr(dot + 1));
}

CString GetExtensionPart(const char16_t* path, bool withDot)
{
    const std::u16string_view p = View(path);
    const auto dot = p.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return CString();
    return CString(p.substr(withDot ? dot : dot + 1));
}

const char16_t* GetFileNamePointer(const char16_t* path)
{
    if (!path)
        return nullptr;
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if ((*p == u'\\' || *p == u'/' || *p == u':') && p[1] && p[1] != u'\\' && p[1] != u'/')
            name = p + 1;
    return name;
}

const char16_t* FindFileExtension(const char16_t* path)
{
    if (!path)
        return nullptr;
    const char16_t* dot = nullptr;
    for (const char16_t* p = GetFileNamePointer(path); *p; ++p) {
        if (*p == u'.')
            dot = p;
        else if (*p == u'\\' || *p == u'/' || *p == u' ')
            dot = nullptr;
    }
    return dot;
}

CString GetFileNameFromPath(const char16_t* path, char16_t separator)
{
    const std::u16string_view p = View(path);
    const auto at = p.rfind(ChooseSeparator(p, separator));
    return CString(at == std::u16string_view::npos ? p : p.substr(at + 1));
}

CString GetFolderFromPath(const char16_t* path, char16_t separator)
{
    const std::u16string_view p = View(path);
    const auto at = p.rfind(ChooseSeparator(p, separator));
    return at == std::u16string_view::npos ? CString() : CString(p.substr(0, at + 1));
}

void StripFileName(CString& path)
{
    const int at = path.ReverseFind(u'\\');
    if (at > 0)
        path = path.Left(at + 1);
}

void StripToFileName(CString& path)
{
    const int at = path.ReverseFind(u'\\');
    if (at > 0)
        path = path.Mid(at + 1);
}

CString GetFileNameCopy(const char16_t* path)
{
    CString copy(path);
    StripToFileName(copy);
    return copy;
}

std::string ToUTF8String(const char16_t* text)
{
    if (!text || !*text)
        return {};
    return VX::Transcoder::asUTF8(std::u16string(text));
}

CString GetLockFileName(const char16_t* fileName)
{
    return CString(fileName).Left(252) + u".LCK";
}

CString GetLockFilePath(const char16_t* path)
{
    const CString p(path);
    const CString name = LastComponent(p);
    return p.Left(p.GetLength() - name.GetLength()) + GetLockFileName(name);
}

bool LockFileExists(const char16_t* path)
{
    return PathExists(GetLockFilePath(path));
}

bool IsLockFile(const char16_t* path)
{
    return GetFileExtension(path).CompareNoCase(u"lck") == 0;
}

CString GetDesignNotesFileName(const char16_t* name)
{
    return CString(name).Left(252) + u".mno";
}

CString GetDesignNotesFilePath(const char16_t* pathIn)
{
    CString path(pathIn);
    if (!path.IsEmpty() && path[path.GetLength() - 1] == u'\\')
        path.Truncate(path.GetLength() - 1);
    const int at = path.ReverseFind(u'\\');
    return path.Left(at + 1) + u"_notes\\" + GetDesignNotesFileName(path.Mid(at + 1));
}

bool ParseBackupFileName(const char16_t* nameIn, CString& location, int& number, CString& tag)
{
    CString name(nameIn);
    int dot = name.ReverseFind(u'.');
    if (dot < 0 || name.Mid(dot) != u".bak")
        return false;
    name.Truncate(dot);
    dot = name.ReverseFind(u'.');
    if (dot < 0)
        return false;
    tag = name.Mid(dot + 1);
    name.Truncate(dot);
    dot = name.ReverseFind(u'.');
    if (dot < 0)
        return false;
    number = ScanDecimal(name.Mid(dot + 1));
    const CURI uri(name.Left(dot));
    location = uri.GetFilename(false);
    return true;
}

bool ParseVersionedBackupName(const char16_t* nameIn, CString& restored, int& number, CString& tag)
{
    CString name(nameIn);
    int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return false;
    const CString extension = name.Mid(dot);
    name.Truncate(dot);
    dot = name.ReverseFind(u'.');
    if (dot < 0)
        return false;
    tag = name.Mid(dot + 1);
    name.Truncate(dot);
    dot = name.ReverseFind(u'.');
    if (dot < 0)
        return false;
    number = ScanDecimal(name.Mid(dot + 1));
    name.Truncate(dot);
    dot = name.ReverseFind(u'.');
    if (dot < 0 || name.Mid(dot) != u".bak")
        return false;
    restored = name.Left(dot) + extension;
    return true;
}

void MakeVersionedBackupPath(const char16_t* backupPath, CString& out)
{
    const CString path(backupPath);
    const int slash = path.ReverseFind(u'/');
    CString location, tag;
    int number = 0;
    ParseBackupFileName(path.Mid(slash + 1), location, number, tag);
    const int dot = location.ReverseFind(u'.');
    const CString base = dot < 0 ? location : location.Left(dot);
    const CString extension = dot < 0 ? CString() : location.Mid(dot + 1);
    CString name;
    name.Format(u"%s.bak.%04d.%s.%s", base.GetString(), number, tag.GetString(), extension.GetString());
    // One folder up: out of the folder that held the backup.
    const CString parent = slash < 0 ? CString() : path.Left(slash);
    const int up = parent.ReverseFind(u'/');
    out = (up < 0 ? CString() : parent.Left(up + 1)) + name;
}

CString FormatFileSize(uint32_t size)
{
    const uint32_t kilobytes = size / 1024 + (size % 1024 ? 1 : 0);
    CString label;
    if (kilobytes < 1024) {
        label.Format(u"%dKB", static_cast<int>(kilobytes));
    } else {
        const float hundredths = static_cast<float>(kilobytes % 1024) * (1.0f / 1024.0f) * 100.0f;
        label.Format(u"%d.%0.2dMB", static_cast<int>(kilobytes / 1024), static_cast<int>(hundredths));
    }
    return label;
}

CString MakeRandomHexString(int count)
{
    static std::once_flag seeded;
    std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    CString out;
    for (int i = 0; i < count; ++i)
        out.AppendFormat(u"%x", std::rand() % 16);
    return out;
}

int MatchWildcardNoCase(const char16_t* textIn, const char16_t* patternIn)
{
    if (!textIn || !patternIn)
        return 0;
    const std::u16string text = wcrt::ToLower(textIn), pattern = wcrt::ToLower(patternIn);
    size_t t = 0, p = 0;
    size_t resume = std::u16string::npos;
    for (;;) {
        if (t < text.size() && text[t] == u'*')
            return 0;
        if (t == text.size()) {
            if (p == pattern.size())
                return 1;
            if (pattern[p] == u'*') {
                ++p;
                continue;
            }
            return 0;
        }
        if (p < pattern.size() && text[t] == pattern[p]) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            ++p;
            resume = p;
        } else {
            if (resume == std::u16string::npos)
                return 0;
            if (resume == pattern.size())
                return 1;
            p = text[t] == pattern[resume] ? resume + 1 : resume;
            ++t;
        }
    }
}

CString GetShortPath(const char16_t* path)
{
    if (!path || !*path)
        return CString();
    std::vector<char16_t> buffer(261);
    DWORD n = ::GetShortPathNameW(path, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = ::GetShortPathNameW(path, buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (n == 0 || n >= buffer.size())
        return CString();
    return CString(buffer.data(), static_cast<int>(n));
}

CString GetPathWithActualCase(const char16_t* pathIn, const char16_t* rootIn)
{
    const CString path(pathIn), root(rootIn);
    if (path.IsEmpty() || (!root.IsEmpty() && path.Left(root.GetLength()) != root))
        return path;
    CString result, rest;
    if (!root.IsEmpty()) {
        result = root;
        rest = path.Mid(root.GetLength());
    } else {
        const int first = path.Find(u'\\');
        result = first < 0 ? CString() : path.Left(first + 1);
        rest = first < 0 ? path : path.Mid(first + 1);
    }
    rest.Replace(u'/', u'\\');
    int start = 0;
    for (;;) {
        const int slash = rest.Find(u'\\', start);
        if (slash < 0)
            break;
        const CString component = rest.Mid(start, slash - start);
        CString stored;
        if (!component.IsEmpty()) {
            WIN32_FIND_DATAW data;
            const CString pattern = result + u"*";
            const HANDLE find = ::FindFirstFileW(pattern, &data);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        component.CompareNoCase(data.cFileName) == 0) {
                        stored = data.cFileName;
                        break;
                    }
                } while (::FindNextFileW(find, &data));
                ::FindClose(find);
            }
        }
        start = slash + 1;
        if (stored.IsEmpty()) {
            result += component + u"\\";
            break;
        }
        result += stored + u"\\";
    }
    return result + rest.Mid(start);
}

CString NormalizeHtmlTypeName(const char16_t* description)
{
    const CString text(description);
    return text.Find(u"HTML Document") >= 0 ? CString(u"HTML Document") : text;
}

bool IsRunDll32(const char16_t* program)
{
    const char16_t* name = GetFileNamePointer(program);
    return name && wcrt::wcsicmp16(name, u"RunDLL32.exe") == 0;
}

bool OpenWithShell(const char16_t* pathIn)
{
    if (!pathIn || !*pathIn)
        return false;
    const std::u16string path(pathIn);
    std::string target;
    // Local files go over as host paths (always absolute, so never read as an option); an
    // address must carry its scheme.
    if (win::WinPathToHost(path, target) && PathExists(pathIn)) {
        return win::StartDetachedProcess(u"xdg-open", {VX::Transcoder::asUTF16(target)});
    }
    const CURI uri(pathIn);
    if (uri.IsValidURI() && uri.IsAbsolute() &&
        (uri.IsOfType(u"http") || uri.IsOfType(u"https") || uri.IsOfType(u"mailto") || uri.IsOfType(u"ftp")))
        return win::StartDetachedProcess(u"xdg-open", {path});
    return false;
}
