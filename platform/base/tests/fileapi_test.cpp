#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class FileApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformConfig::Instance().ResetToDefaults();
        m_savedCurrent = win::GetCurrentWinFolder();
        char tmpl[] = "/tmp/webzell-fileapi-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_host = tmpl;
        m_root = win::HostPathToWin(m_host) + u"\\";
    }
    void TearDown() override
    {
        win::SetCurrentWinFolder(m_savedCurrent);
        std::string cmd = "chmod -R u+w '" + m_host + "' && rm -rf '" + m_host + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::u16string P(const std::u16string& rel) const { return m_root + rel; }
    std::string H(const std::string& rel) const { return m_host + "/" + rel; }

    void WriteHost(const std::string& rel, const std::string& content) const
    {
        std::ofstream(H(rel), std::ios::binary) << content;
    }
    std::string ReadHost(const std::string& rel) const
    {
        std::ifstream in(H(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_host;
    std::u16string m_root;
    std::u16string m_savedCurrent;
};

HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
{
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

TEST_F(FileApiTest, CreationDispositions)
{
    struct Case {
        const char* what;
        bool exists;
        DWORD disposition;
        bool opens;
        DWORD lastError;
        std::string contentAfter; // "-" when the file must not exist
    } cases[] = {
        {"create new, missing", false, CREATE_NEW, true, 0, ""},
        {"create new, existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"create always, missing", false, CREATE_ALWAYS, true, 0, ""},
        {"create always, existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
        {"open existing, existing", true, OPEN_EXISTING, true, 0, "old"},
        {"open always, missing", false, OPEN_ALWAYS, true, 0, ""},
        {"open always, existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
        {"truncate, existing", true, TRUNCATE_EXISTING, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(H("f").c_str());
        if (c.exists) WriteHost("f", "old");
        SetLastError(12345);
        HANDLE h = Open(P(u"f"), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        struct stat st {};
        if (c.contentAfter == "-") EXPECT_NE(::stat(H("f").c_str(), &st), 0);
        else EXPECT_EQ(ReadHost("f"), c.contentAfter);
    }

    SetLastError(0);
    EXPECT_EQ(Open(P(u"nofolder\\f"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(P(u"nofolder\\f"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(P(u"f"), GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Open(P(u"bad*name"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // Folders open only for backup semantics, as on Windows.
    ::mkdir(H("dir").c_str(), 0777);
    EXPECT_EQ(Open(P(u"dir"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE dir = Open(P(u"dir"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(dir));
}

TEST_F(FileApiTest, ReadWriteSeekAndSize)
{
    HANDLE h = Open(P(u"data.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);

    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "234");
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 7u);
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // short read at the end
    EXPECT_EQ(std::string(buf, n), "789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // end of file: success, zero bytes
    EXPECT_EQ(n, 0u);

    // A seek before the start fails and leaves the pointer where it was.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LARGE_INTEGER pos{}, dist{};
    ASSERT_TRUE(SetFilePointerEx(h, dist, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 10);

    // 64-bit positions through the high half.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(SetEndOfFile(h)); // sparse growth to 4 GiB + 5
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 1u);
    dist.QuadPart = 4;
    ASSERT_TRUE(SetFilePointerEx(h, dist, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 4);
    EXPECT_TRUE(FlushFileBuffers(h));

    // Positioned reads and writes.
    OVERLAPPED ov{};
    ov.Offset = 1;
    ASSERT_TRUE(WriteFile(h, "XY", 2, &n, &ov));
    ov.Offset = 0;
    ASSERT_TRUE(ReadFile(h, buf, 4, &n, &ov));
    EXPECT_EQ(std::string(buf, n), "0XY3");
    ov.Offset = 100;
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_TRUE(CloseHandle(h));

    // Access rights are those asked for.
    h = Open(P(u"data.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(h, "z", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(h));

    // Closed and made-up handles.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x12345), buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileApiTest, ShareModesBetweenHandles)
{
    WriteHost("s", "keep");
    HANDLE reader = Open(P(u"s"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    HANDLE second = Open(P(u"s"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    // The reader does not share writing: a writer is refused, and a refused truncating open
    // leaves the contents alone.
    EXPECT_EQ(Open(P(u"s"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHost("s"), "keep");
    // A second reader that itself refuses sharing reads conflicts with the open reader.
    EXPECT_EQ(Open(P(u"s"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Deleting or renaming needs FILE_SHARE_DELETE from every open handle.
    EXPECT_FALSE(DeleteFileW(P(u"s").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileW(P(u"s").c_str(), P(u"t").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Attribute-only opens never conflict.
    HANDLE attrs = Open(P(u"s"), FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING);
    EXPECT_NE(attrs, INVALID_HANDLE_VALUE);
    CloseHandle(attrs);
    CloseHandle(reader);

    HANDLE writer = Open(P(u"s"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(MoveFileW(P(u"s").c_str(), P(u"t").c_str()));
    CloseHandle(writer);

    HANDLE temp = Open(P(u"gone"), GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(temp, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesW(P(u"gone").c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(temp);
    EXPECT_EQ(GetFileAttributesW(P(u"gone").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileApiTest, AttributeWords)
{
    WriteHost("plain.txt", "x");
    WriteHost(".hidden", "x");
    ::mkdir(H("folder").c_str(), 0777);
    ::mkdir(H(".cfg").c_str(), 0777);
    WriteHost("ro.txt", "x");
    ::chmod(H("ro.txt").c_str(), 0444);
    ::symlink("nowhere", H("dangling").c_str());
    ::symlink("plain.txt", H("link").c_str());

    struct Case {
        std::u16string name;
        DWORD attrs;
    } cases[] = {
        {u"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {u".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {u"folder", FILE_ATTRIBUTE_DIRECTORY},
        {u"folder\\", FILE_ATTRIBUTE_DIRECTORY},
        {u".cfg", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {u"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {u"link", FILE_ATTRIBUTE_ARCHIVE},
        {u"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {u"folder\\..\\plain.txt", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileAttributesW(P(c.name).c_str()), c.attrs);

    struct Missing {
        std::u16string name;
        DWORD error;
    } missing[] = {
        {u"nothing", ERROR_FILE_NOT_FOUND},
        {u"nofolder\\nothing", ERROR_PATH_NOT_FOUND},
        {u"plain.txt\\below", ERROR_PATH_NOT_FOUND},
        {u"a|b", ERROR_INVALID_NAME},
    };
    for (const auto& m : missing) {
        EXPECT_EQ(GetFileAttributesW(P(m.name).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), m.error);
    }
    EXPECT_EQ(GetFileAttributesW(u"Q:\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Read-only: set clears every write bit, clear gives the owner one; the file then refuses
    // writing and deleting whatever the caller's privileges.
    ASSERT_TRUE(SetFileAttributesW(P(u"plain.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    struct stat st {};
    ::stat(H("plain.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(GetFileAttributesW(P(u"plain.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(P(u"plain.txt"), GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(P(u"plain.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesW(P(u"plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(P(u"plain.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileW(P(u"plain.txt").c_str()));
    EXPECT_FALSE(SetFileAttributesW(P(u"plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    WriteHost("sized", std::string(300, 'z'));
    ASSERT_TRUE(GetFileAttributesExW(P(u"sized").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 300u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_FALSE(GetFileAttributesExW(P(u"none").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApiTest, FileTimes)
{
    WriteHost("t", "x");
    HANDLE h = Open(P(u"t"), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2017-03-04 05:06:07.1234567 UTC in 100-ns units since 1601.
    const uint64_t ticks = 131330775671234567ULL;
    const FILETIME when{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    const FILETIME access{static_cast<DWORD>((ticks + 10000000) & 0xFFFFFFFFu), static_cast<DWORD>((ticks + 10000000) >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, &access, &when));
    FILETIME c{}, a{}, w{};
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(w.dwLowDateTime, when.dwLowDateTime);
    EXPECT_EQ(w.dwHighDateTime, when.dwHighDateTime);
    EXPECT_EQ(a.dwLowDateTime, access.dwLowDateTime);
    EXPECT_NE(c.dwHighDateTime, 0u);
    struct stat st {};
    ::stat(H("t").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1488603967);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);

    // A zero time changes nothing.
    const FILETIME zero{0, 0};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &zero));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &w));
    EXPECT_EQ(w.dwLowDateTime, when.dwLowDateTime);

    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(info.nFileSizeLow, 1u);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    EXPECT_EQ(info.nFileIndexLow, static_cast<DWORD>(st.st_ino));
    EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
    CloseHandle(h);
}

std::vector<std::u16string> List(const std::u16string& pattern, DWORD* error = nullptr)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do names.push_back(data.cFileName);
    while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(FileApiTest, ListingsWithWildcards)
{
    WriteHost("b.txt", "bb");
    WriteHost("A.htm", "a");
    WriteHost("c", "");
    WriteHost(".hidden", "");
    WriteHost("page.HTML", "");
    WriteHost("odd:name", "");
    ::mkdir(H("sub").c_str(), 0777);

    using V = std::vector<std::u16string>;
    struct Case {
        std::u16string pattern;
        V names;
    } cases[] = {
        {u"*", V{u".", u"..", u".hidden", u"A.htm", u"b.txt", u"c", u"odd\uF03Aname", u"page.HTML", u"sub"}},
        {u"*.*", V{u".", u"..", u".hidden", u"A.htm", u"b.txt", u"c", u"odd\uF03Aname", u"page.HTML", u"sub"}},
        {u"*.TXT", V{u"b.txt"}},
        {u"?.htm", V{u"A.htm"}},
        {u"*.htm*", V{u"A.htm", u"page.HTML"}},
        {u"s?b", V{u"sub"}},
        {u"c.*", V{u"c"}},
        {u"b.txt", V{u"b.txt"}},
        {u"odd\uF03A*", V{u"odd\uF03Aname"}},
        {u"sub\\*", V{u".", u".."}},
    };
    for (const auto& c : cases) EXPECT_EQ(List(P(c.pattern)), c.names);

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(P(u"b.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    FindClose(h);
    h = FindFirstFileW(P(u"sub").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // The internal name of a host name with ':' opens the same file.
    HANDLE odd = Open(P(u"odd\uF03Aname"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(odd, INVALID_HANDLE_VALUE);
    CloseHandle(odd);

    struct Failure {
        std::u16string pattern;
        DWORD error;
    } failures[] = {
        {u"*.none", ERROR_FILE_NOT_FOUND},
        {u"missing.txt", ERROR_FILE_NOT_FOUND},
        {u"nofolder\\*", ERROR_PATH_NOT_FOUND},
        {u"nofolder\\x", ERROR_PATH_NOT_FOUND},
        {u"sub\\", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& f : failures) {
        DWORD err = 0;
        EXPECT_TRUE(List(P(f.pattern), &err).empty());
        EXPECT_EQ(err, f.error);
    }
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A drive root lists no "." or "..".
    PlatformConfig::Instance().SetDrive(u'T', m_host);
    const auto rootNames = List(u"T:\\*");
    ASSERT_FALSE(rootNames.empty());
    EXPECT_EQ(rootNames.front(), u".hidden");
}

TEST_F(FileApiTest, CopyMoveDelete)
{
    WriteHost("src", "content");
    ::chmod(H("src").c_str(), 0640);
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, H("src").c_str(), times, 0);

    ASSERT_TRUE(CopyFileW(P(u"src").c_str(), P(u"dst").c_str(), TRUE));
    EXPECT_EQ(ReadHost("dst"), "content");
    struct stat st {};
    ::stat(H("dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);

    WriteHost("other", "other");
    ::mkdir(H("dir").c_str(), 0777);
    WriteHost("dir/inside", "i");
    WriteHost("ro", "ro");
    ::chmod(H("ro").c_str(), 0444);
    const auto p = [this](const char16_t* rel) { return P(rel); };
    struct Failure {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    } failures[] = {
        {"copy onto existing", [&] { return CopyFileW(p(u"src").c_str(), p(u"other").c_str(), TRUE); }, ERROR_FILE_EXISTS},
        {"copy onto itself", [&] { return CopyFileW(p(u"src").c_str(), p(u".\\src").c_str(), FALSE); }, ERROR_SHARING_VIOLATION},
        {"copy onto read-only", [&] { return CopyFileW(p(u"src").c_str(), p(u"ro").c_str(), FALSE); }, ERROR_ACCESS_DENIED},
        {"copy a folder", [&] { return CopyFileW(p(u"dir").c_str(), p(u"x").c_str(), FALSE); }, ERROR_ACCESS_DENIED},
        {"copy missing", [&] { return CopyFileW(p(u"none").c_str(), p(u"x").c_str(), FALSE); }, ERROR_FILE_NOT_FOUND},
        {"move onto existing", [&] { return MoveFileW(p(u"src").c_str(), p(u"other").c_str()); }, ERROR_ALREADY_EXISTS},
        {"replace a folder", [&] { return MoveFileExW(p(u"src").c_str(), p(u"dir").c_str(), MOVEFILE_REPLACE_EXISTING); }, ERROR_ACCESS_DENIED},
        {"replace read-only", [&] { return MoveFileExW(p(u"src").c_str(), p(u"ro").c_str(), MOVEFILE_REPLACE_EXISTING); }, ERROR_ACCESS_DENIED},
        {"move missing", [&] { return MoveFileW(p(u"none").c_str(), p(u"x").c_str()); }, ERROR_FILE_NOT_FOUND},
        {"move without target", [&] { return MoveFileExW(p(u"src").c_str(), nullptr, 0); }, ERROR_INVALID_PARAMETER},
        {"delete missing", [&] { return DeleteFileW(p(u"none").c_str()); }, ERROR_FILE_NOT_FOUND},
        {"delete a folder", [&] { return DeleteFileW(p(u"dir").c_str()); }, ERROR_ACCESS_DENIED},
        {"create existing folder", [&] { return CreateDirectoryW(p(u"dir").c_str(), nullptr); }, ERROR_ALREADY_EXISTS},
        {"create below missing", [&] { return CreateDirectoryW(p(u"no\\dir").c_str(), nullptr); }, ERROR_PATH_NOT_FOUND},
        {"remove non-empty", [&] { return RemoveDirectoryW(p(u"dir").c_str()); }, ERROR_DIR_NOT_EMPTY},
        {"remove a file", [&] { return RemoveDirectoryW(p(u"src").c_str()); }, ERROR_DIRECTORY},
        {"remove missing", [&] { return RemoveDirectoryW(p(u"none").c_str()); }, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        SetLastError(0);
        EXPECT_FALSE(f.call());
        EXPECT_EQ(GetLastError(), f.error);
    }
    EXPECT_EQ(ReadHost("src"), "content");
    EXPECT_EQ(ReadHost("other"), "other");
    EXPECT_EQ(ReadHost("ro"), "ro");

    ASSERT_TRUE(CopyFileW(P(u"other").c_str(), P(u"dst").c_str(), FALSE));
    EXPECT_EQ(ReadHost("dst"), "other");
    ASSERT_TRUE(MoveFileExW(P(u"src").c_str(), P(u"other").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHost("other"), "content");
    EXPECT_EQ(GetFileAttributesW(P(u"src").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileW(P(u"dir").c_str(), P(u"moved").c_str()));
    EXPECT_EQ(ReadHost("moved/inside"), "i");
    ASSERT_TRUE(MoveFileW(P(u"other").c_str(), P(u"OTHER").c_str())); // a change of case
    EXPECT_EQ(ReadHost("OTHER"), "content");

    ASSERT_TRUE(DeleteFileW(P(u"moved\\inside").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(P(u"moved").c_str()));
    ASSERT_TRUE(CreateDirectoryW(P(u"fresh").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesW(P(u"fresh").c_str()), FILE_ATTRIBUTE_DIRECTORY);

    // Replacing keeps the replaced file's permissions and can keep the old file as a backup.
    WriteHost("list.json", "old");
    ::chmod(H("list.json").c_str(), 0640);
    WriteHost("list_temp", "new");
    ASSERT_TRUE(ReplaceFileW(P(u"list.json").c_str(), P(u"list_temp").c_str(), P(u"list.bak").c_str(), 0, nullptr, nullptr));
    EXPECT_EQ(ReadHost("list.json"), "new");
    EXPECT_EQ(ReadHost("list.bak"), "old");
    EXPECT_EQ(GetFileAttributesW(P(u"list_temp").c_str()), INVALID_FILE_ATTRIBUTES);
    ::stat(H("list.json").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(ReplaceFileW(P(u"list.json").c_str(), P(u"list_temp").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(ReplaceFileW(P(u"absent").c_str(), P(u"list.bak").c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadHost("list.bak"), "old");
}

TEST_F(FileApiTest, FinalPathOfAnOpenFile)
{
    ::mkdir(H("real").c_str(), 0777);
    WriteHost("real/f.txt", "x");
    ::symlink("real", H("alias").c_str());
    HANDLE h = Open(P(u"alias\\f.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char16_t buf[MAX_PATH];
    const std::u16string expected = u"\\\\?\\" + P(u"real\\f.txt");
    EXPECT_EQ(GetFinalPathNameByHandleW(h, buf, MAX_PATH, VOLUME_NAME_DOS), expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(GetFinalPathNameByHandleW(h, buf, 4, VOLUME_NAME_DOS), expected.size() + 1);
    ASSERT_GT(GetFinalPathNameByHandleW(h, buf, MAX_PATH, VOLUME_NAME_NONE), 0u);
    EXPECT_EQ(std::u16string(buf), expected.substr(6)); // without "\\?\C:"
    EXPECT_EQ(GetFinalPathNameByHandleW(h, buf, MAX_PATH, VOLUME_NAME_GUID), 0u);
    CloseHandle(h);
}

TEST_F(FileApiTest, HostFolderChainsArePrivateAndStopAtFiles)
{
    ASSERT_TRUE(win::CreateHostFolders(H("a/b/c")));
    struct stat st {};
    ASSERT_EQ(::stat(H("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(win::CreateHostFolders(H("a/b/c/"))); // existing, trailing slash
    WriteHost("a/file", "x");
    EXPECT_FALSE(win::CreateHostFolders(H("a/file")));
    EXPECT_FALSE(win::CreateHostFolders(H("a/file/d")));
}

TEST_F(FileApiTest, CurrentFolderCannotBeRemoved)
{
    ::mkdir(H("a").c_str(), 0777);
    ::mkdir(H("a/b").c_str(), 0777);
    ASSERT_TRUE(SetCurrentDirectoryW(P(u"a\\b").c_str()));
    char16_t buf[MAX_PATH];
    const std::u16string expected = P(u"a\\b");
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(GetCurrentDirectoryW(3, buf), expected.size() + 1); // too small: size needed

    EXPECT_FALSE(RemoveDirectoryW(u"."));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(RemoveDirectoryW(P(u"a").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    // Relative names now resolve against the new folder.
    WriteHost("a/b/rel.txt", "r");
    EXPECT_EQ(GetFileAttributesW(u"rel.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(u"..\\b\\rel.txt"), FILE_ATTRIBUTE_ARCHIVE);

    ASSERT_TRUE(SetCurrentDirectoryW(u"..\\.."));
    EXPECT_TRUE(RemoveDirectoryW(P(u"a\\b").c_str()) || GetLastError() == ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(SetCurrentDirectoryW(P(u"none").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    WriteHost("file", "");
    EXPECT_FALSE(SetCurrentDirectoryW(P(u"file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(FileApiTest, FullPathsAndTempNames)
{
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.c_str()));
    char16_t buf[MAX_PATH];
    LPWSTR filePart = nullptr;
    const std::u16string full = P(u"x\\name.txt");
    EXPECT_EQ(GetFullPathNameW(u"sub\\..\\x\\.\\name.txt", MAX_PATH, buf, &filePart), full.size());
    EXPECT_EQ(std::u16string(buf), full);
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::u16string(filePart), u"name.txt");
    EXPECT_EQ(GetFullPathNameW(u"folder\\", MAX_PATH, buf, &filePart), P(u"folder\\").size());
    EXPECT_EQ(filePart, nullptr);
    EXPECT_EQ(GetFullPathNameW(u"x", 2, buf, nullptr), P(u"x").size() + 1);

    PlatformConfig::Instance().SetTempFolder(m_root);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buf), m_root.size());
    EXPECT_EQ(std::u16string(buf), m_root);

    char16_t first[MAX_PATH], second[MAX_PATH];
    const UINT a = GetTempFileNameW(m_root.c_str(), u"webzell", 0, first);
    const UINT b = GetTempFileNameW(m_root.c_str(), u"we", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    const std::u16string nameA(first), nameB(second);
    ASSERT_EQ(nameA.size(), m_root.size() + 11);
    EXPECT_EQ(nameA.substr(0, m_root.size() + 3), m_root + u"web");
    EXPECT_EQ(nameA.substr(nameA.size() - 4), u".tmp");
    for (size_t i = m_root.size() + 3; i < m_root.size() + 7; ++i)
        EXPECT_TRUE((nameA[i] >= u'0' && nameA[i] <= u'9') || (nameA[i] >= u'A' && nameA[i] <= u'F'));
    EXPECT_NE(nameA, nameB);
    EXPECT_EQ(GetFileAttributesW(first), FILE_ATTRIBUTE_ARCHIVE); // created, empty
    EXPECT_EQ(GetFileAttributesW(second), FILE_ATTRIBUTE_ARCHIVE);

    // A number of the caller's makes the name only.
    EXPECT_EQ(GetTempFileNameW(m_root.c_str(), u"ab", 0x1A, first), 0x1Au);
    EXPECT_EQ(std::u16string(first), m_root + u"ab001A.tmp");
    EXPECT_EQ(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(GetTempFileNameW(P(u"none").c_str(), u"x", 0, first), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    // No short names here: both directions give the existing path back.
    EXPECT_EQ(GetShortPathNameW(second, buf, MAX_PATH), nameB.size());
    EXPECT_EQ(std::u16string(buf), nameB);
    EXPECT_EQ(GetLongPathNameW(second, buf, MAX_PATH), nameB.size());
    EXPECT_EQ(GetLongPathNameW(P(u"none").c_str(), buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(m_root.c_str(), &avail, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(P(u"none").c_str(), &avail, &total, &free));
}

} // namespace
