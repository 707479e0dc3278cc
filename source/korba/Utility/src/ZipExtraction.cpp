#include "Utility/ZipExtraction.h"

#include "Utility/FileUtils.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/Time.h"

#include <unzip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr size_t kNameBufferSize = 256;
constexpr size_t kCopyBufferSize = 8192;

std::u16string ToWinName(const char16_t* wide)
{
    std::u16string name(wide);
    for (char16_t& c : name) {
        if (c == u'/')
            c = u'\\';
    }
    return name;
}

std::u16string WideOf(const std::string& utf8, bool& valid)
{
    char16_t* wide = UTF8ToWideAlloc(utf8.c_str());
    valid = wide != nullptr;
    std::u16string result = wide ? ToWinName(wide) : std::u16string();
    std::free(wide);
    return result;
}

HANDLE CreateTarget(const std::u16string& name)
{
    return CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

char16_t* UTF8ToWideAlloc(const char* text)
{
    if (!text)
        return nullptr;
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        uint32_t c = *s;
        int extra = 0;
        uint32_t minimum = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, c &= 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, c &= 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, c &= 0x07, minimum = 0x10000;
        } else {
            return nullptr;
        }
        ++s;
        for (int i = 0; i < extra; ++i, ++s) {
            if ((*s & 0xC0) != 0x80)
                return nullptr;
            c = (c << 6) | (*s & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return nullptr;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    auto* copy = static_cast<char16_t*>(std::malloc((out.size() + 1) * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, out.c_str(), (out.size() + 1) * sizeof(char16_t));
    return copy;
}

bool IsContainedEntryName(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
        return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == '\0')
                return true;
            part = p + 1;
        }
    }
}

int MakeDirectoryPath(const char* path)
{
    if (!path || !*path)
        return 0;
    std::string text(path);
    if (text.back() == '/')
        text.pop_back();
    bool valid = false;
    const std::u16string whole = WideOf(text, valid);
    if (!valid || whole.empty())
        return 0;
    if (CreateDirectoryW(whole.c_str(), nullptr))
        return 1;
    for (size_t i = 1; i <= whole.size(); ++i) {
        if (i < whole.size() && whole[i] != u'\\')
            continue;
        const std::u16string prefix = whole.substr(0, i);
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND)
            return 0;
    }
    return 1;
}

void SetExtractedFileTime(const char* fileName, uint32_t dosDateTime)
{
    bool valid = false;
    const std::u16string name = WideOf(fileName ? fileName : "", valid);
    if (!valid || name.empty())
        return;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FILETIME creation{}, access{}, write{};
    if (GetFileTime(file, &creation, &access, &write)) {
        const uint32_t date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
        std::tm local{};
        local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
        local.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
        local.tm_mday = static_cast<int>(date & 0x1F);
        local.tm_hour = static_cast<int>(time >> 11);
        local.tm_min = static_cast<int>((time >> 5) & 0x3F);
        local.tm_sec = static_cast<int>((time & 0x1F) * 2);
        local.tm_isdst = -1;
        const time_t seconds = std::mktime(&local);
        if (seconds != static_cast<time_t>(-1)) {
            FILETIME stamp = wintime::TimeTToFileTime(seconds);
            SetFileTime(file, &stamp, &access, &stamp);
        }
    }
    CloseHandle(file);
}

int ExtractAllZipEntries(ZipArchiveHandle handle, bool withoutPath, bool overwrite)
{
    unzFile archive = static_cast<unzFile>(handle);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry == 0)
        return 0;
    if (unzGoToFirstFile(archive) != UNZ_OK)
        return 0;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        char nameBuffer[kNameBufferSize] = {};
        unz_file_info64 info{};
        // minizip leaves a name that fills the buffer unterminated; such a name would also
        // arrive cut short, so it counts as an error like any other unreadable entry.
        if (unzGetCurrentFileInfo64(archive, &info, nameBuffer, sizeof nameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof nameBuffer - 1)
            return 0;
        std::vector<char> copyBuffer(kCopyBufferSize);

        const std::string entryName(nameBuffer);
        const size_t lastSeparator = entryName.find_last_of("/\\");
        const std::string bareName = lastSeparator == std::string::npos ? entryName : entryName.substr(lastSeparator + 1);
        bool failed = false;
        if (bareName.empty()) {
            if (!withoutPath) {
                bool valid = false;
                const std::u16string folder = WideOf(entryName, valid);
                if (!valid || !IsContainedEntryName(nameBuffer))
                    return 0;
                CreateDirectoryW(folder.c_str(), nullptr);
            }
        } else {
            const std::string targetName = withoutPath ? bareName : entryName;
            if (!IsContainedEntryName(targetName.c_str()))
                return 0;
            bool valid = false;
            const std::u16string target = WideOf(targetName, valid);
            if (!valid)
                return 0;
            if (unzOpenCurrentFilePassword(archive, nullptr) != UNZ_OK) {
                failed = true;
            } else {
                if (!overwrite && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
                    overwrite = true;
                HANDLE file = CreateTarget(target);
                if (file == INVALID_HANDLE_VALUE && !withoutPath && lastSeparator != std::string::npos) {
                    MakeDirectoryPath(entryName.substr(0, lastSeparator).c_str());
                    file = CreateTarget(target);
                }
                if (file == INVALID_HANDLE_VALUE) {
                    failed = true;
                } else {
                    bool clean = true;
                    for (;;) {
                        const int got = unzReadCurrentFile(archive, copyBuffer.data(), static_cast<unsigned>(copyBuffer.size()));
                        if (got < 0) {
                            clean = false;
                            break;
                        }
                        if (got == 0)
                            break;
                        DWORD written = 0;
                        if (!WriteFile(file, copyBuffer.data(), static_cast<DWORD>(got), &written, nullptr) ||
                            written != static_cast<DWORD>(got)) {
                            clean = false;
                            break;
                        }
                    }
                    CloseHandle(file);
                    if (clean)
                        SetExtractedFileTime(targetName.c_str(), static_cast<uint32_t>(info.dosDate));
                    failed = !clean;
                }
                if (unzCloseCurrentFile(archive) != UNZ_OK)
                    failed = true;
            }
        }
        if (failed)
            return 0;
        if (index + 1 < global.number_entry && unzGoToNextFile(archive) != UNZ_OK)
            return 0;
    }
    return 0;
}

bool ZipPackageUnpacker::Unpack(const char16_t* archivePath, const char16_t* destinationFolder)
{
    if (!archivePath || !*archivePath || !PathExists(archivePath))
        return false;
    m_archive = archivePath;
    char16_t saved[MAX_PATH * 4] = {};
    const DWORD savedLength = GetCurrentDirectoryW(static_cast<DWORD>(std::size(saved)), saved);
    m_savedFolder = savedLength > 0 && savedLength < std::size(saved) ? saved : u"";
    m_destination = destinationFolder ? destinationFolder : u"";
    // Unpacking into whatever folder happens to be current would scatter the entries there.
    if (m_destination.IsEmpty() || !SetCurrentDirectoryW(m_destination))
        return false;

    std::string host;
    unzFile archive = nullptr;
    if (win::WinPathToHost(static_cast<const char16_t*>(m_archive), host))
        archive = unzOpen64(host.c_str());
    if (archive) {
        ExtractAllZipEntries(archive, false, true);
        unzClose(archive);
    }
    if (!m_savedFolder.IsEmpty())
        SetCurrentDirectoryW(m_savedFolder);
    return archive != nullptr;
}
