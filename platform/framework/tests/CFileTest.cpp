#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/FilePaths.h"

#include "base/PathMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh host folder per test, seen by the program under its internal name.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/webzell-framework-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_host = pattern;
        m_win = CString(win::HostPathToWin(m_host));
        ASSERT_FALSE(m_win.IsEmpty());
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + m_host + "'";
        (void)std::system(cmd.c_str());
    }
    CString Win(const char16_t* name) const { return m_win + u"\\" + name; }
    std::string Host(const char* name) const { return m_host + "/" + name; }
    std::string ReadHost(const char* name) const
    {
        std::ifstream in(Host(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteHost(const char* name, const std::string& data) const
    {
        std::ofstream(Host(name), std::ios::binary) << data;
    }

    std::string m_host;
    CString m_win;
};

int FileCause(const std::function<void()>& f, LONG* os = nullptr)
{
    try {
        f();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        if (os) *os = e->m_lOsError;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST_F(FileTest, OpenFlagsCreateTruncateAndKeep)
{
    const CString name = Win(u"a.bin");
    {
        CFile f;
        ASSERT_TRUE(f.Open(name, CFile::modeCreate | CFile::modeWrite));
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.GetFilePath(), name);
        EXPECT_EQ(f.GetFileName(), u"a.bin");
        EXPECT_EQ(f.GetFileTitle(), u"a");
    }
    {
        CFile f(name, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
        f.Write("there", 5);
        f.SeekToBegin();
        char buf[32] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
        EXPECT_STREQ(buf, "hello there");
        EXPECT_EQ(f.Read(buf, 4), 0u);  // at the end
        f.SetLength(5);
        EXPECT_EQ(f.GetLength(), 5u);
        f.Close();
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(ReadHost("a.bin"), "hello");
    {
        CFile f(name, CFile::modeCreate | CFile::modeWrite);  // truncates
        EXPECT_EQ(f.GetLength(), 0u);
    }
}

TEST_F(FileTest, OpenFailuresFillTheException)
{
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(Win(u"missing.txt"), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, 2);
    EXPECT_EQ(e.m_strFileName, Win(u"missing.txt"));
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    EXPECT_EQ(f.GetFilePath(), Win(u"missing.txt"));

    EXPECT_FALSE(f.Open(Win(u"no\\such\\folder.txt"), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(e.m_lOsError, 3);

    const CString tooLong = m_win + u"\\" + CString(u'x', 260);
    EXPECT_FALSE(f.Open(tooLong, CFile::modeCreate | CFile::modeWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);

    // The constructor throws what Open reports.
    LONG os = 0;
    EXPECT_EQ(FileCause([&] { CFile g(Win(u"missing.txt"), CFile::modeRead); }, &os), CFileException::fileNotFound);
    EXPECT_EQ(os, 2);

    // An exclusive open keeps a second one out.
    CFile first(Win(u"x.txt"), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    EXPECT_FALSE(f.Open(Win(u"x.txt"), CFile::modeRead | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
}

TEST_F(FileTest, StatusRenameRemove)
{
    WriteHost("s.txt", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Win(u"s.txt"), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute, CFile::archive);
    EXPECT_EQ(CString(status.m_szFullName), Win(u"s.txt"));
    EXPECT_NE(status.m_mtime.GetTime(), 0);
    EXPECT_FALSE(CFile::GetStatus(Win(u"s*.txt"), status));  // no wildcard matching
    EXPECT_FALSE(CFile::GetStatus(Win(u"none"), status));

    CFileStatus changed = status;
    changed.m_mtime = CTime(2020, 5, 6, 7, 8, 9);
    changed.m_attribute = CFile::readOnly;
    CFile::SetStatus(Win(u"s.txt"), changed);
    CFileStatus again;
    ASSERT_TRUE(CFile::GetStatus(Win(u"s.txt"), again));
    EXPECT_EQ(again.m_mtime, changed.m_mtime);
    EXPECT_EQ(again.m_attribute & CFile::readOnly, CFile::readOnly);
    changed.m_attribute = CFile::normal;
    CFile::SetStatus(Win(u"s.txt"), changed);

    {
        CFile open(Win(u"s.txt"), CFile::modeRead | CFile::shareDenyNone);
        CFileStatus mine;
        ASSERT_TRUE(open.GetStatus(mine));
        EXPECT_EQ(mine.m_size, 5u);
        EXPECT_EQ(mine.m_mtime, changed.m_mtime);
    }
    CFile closed;
    CFileStatus nameOnly;
    EXPECT_TRUE(closed.GetStatus(nameOnly));
    EXPECT_EQ(nameOnly.m_size, 0u);

    CFile::Rename(Win(u"s.txt"), Win(u"t.txt"));
    EXPECT_EQ(ReadHost("t.txt"), "12345");
    EXPECT_EQ(FileCause([&] { CFile::Rename(Win(u"s.txt"), Win(u"u.txt")); }), CFileException::fileNotFound);
    WriteHost("v.txt", "");
    EXPECT_EQ(FileCause([&] { CFile::Rename(Win(u"t.txt"), Win(u"v.txt")); }), CFileException::accessDenied);
    CFile::Remove(Win(u"t.txt"));
    EXPECT_EQ(FileCause([&] { CFile::Remove(Win(u"t.txt")); }), CFileException::fileNotFound);
}

TEST(CMemFile, GrowsReadsSeeksAndDetaches)
{
    CMemFile f(4);
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetLength(), 6u);
    EXPECT_EQ(f.GetPosition(), 6u);
    f.Seek(10, CFile::begin);  // past the end: the gap reads as zeros
    f.Write("z", 1);
    EXPECT_EQ(f.GetLength(), 11u);
    f.SeekToBegin();
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 16), 11u);
    EXPECT_EQ(std::string(buf, 11), std::string("abcdef\0\0\0\0z", 11));
    EXPECT_EQ(FileCause([&] { f.Seek(-1, CFile::begin); }), CFileException::badSeek);
    f.SetLength(3);
    EXPECT_EQ(f.GetPosition(), 3u);
    EXPECT_TRUE(f.IsKindOf(RUNTIME_CLASS(CMemFile)));
    EXPECT_TRUE(f.IsKindOf(RUNTIME_CLASS(CFile)));

    BYTE* block = f.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 3), "abc");
    std::free(block);
    EXPECT_EQ(f.GetLength(), 0u);
}

TEST(CMemFile, CallerBuffersAreFixedOrCopied)
{
    BYTE fixed[4] = {'w', 'x', 'y', 'z'};
    CMemFile f(fixed, sizeof fixed);  // the whole buffer is the file, and it cannot grow
    EXPECT_EQ(f.GetLength(), 4u);
    f.Write("AB", 2);
    EXPECT_EQ(fixed[1], 'B');
    try {
        f.Write("CDE", 3);
        ADD_FAILURE();
    } catch (CMemoryException* e) {
        e->Delete();
    }

    BYTE start[2] = {'q', 'q'};
    CMemFile g(start, sizeof start, 16);  // starts empty and grows into memory of its own
    EXPECT_EQ(g.GetLength(), 0u);
    g.Write("12345", 5);
    EXPECT_EQ(start[0], 'q');  // the caller's buffer is left alone
    EXPECT_EQ(g.GetLength(), 5u);
    g.SeekToBegin();
    char buf[5];
    EXPECT_EQ(g.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "12345");
}

TEST_F(FileTest, StdioFileTextLines)
{
    {
        CStdioFile f(Win(u"t.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString(u"caf\u00E9\nsecond\n");
        f.WriteString(u"last");
    }
    EXPECT_EQ(ReadHost("t.txt"), "caf\xE9\r\nsecond\r\nlast");
    {
        CStdioFile f(Win(u"t.txt"), CFile::modeRead | CFile::typeText);
        CString line;
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"caf\u00E9");
        EXPECT_EQ(f.GetPosition(), 6u);
        char16_t buf[4];
        EXPECT_NE(f.ReadString(buf, 4), nullptr);  // three characters at most
        EXPECT_EQ(CString(buf), u"sec");
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"ond");
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"last");
        EXPECT_FALSE(f.ReadString(line));
        EXPECT_EQ(f.ReadString(buf, 4), nullptr);
        f.SeekToBegin();
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"caf\u00E9");
    }
    {
        // Binary mode: UTF-16LE units, nothing translated.
        CStdioFile f(Win(u"u.txt"), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
        f.WriteString(u"\u20AC\r\nx\n");
        f.SeekToBegin();
        CString line;
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"\u20AC\r");
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"x");
        EXPECT_FALSE(f.ReadString(line));
    }
    EXPECT_EQ(ReadHost("u.txt"), std::string("\xAC\x20\r\0\n\0x\0\n\0", 10));
    {
        // Unicode text: UTF-16LE units with CR LF line ends.
        CStdioFile f(Win(u"w.txt"), CFile::modeCreate | CFile::modeReadWrite | CFile::typeUnicode);
        f.WriteString(u"a\nb");
        f.SeekToBegin();
        CString line;
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"a");
        EXPECT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"b");
    }
    EXPECT_EQ(ReadHost("w.txt"), std::string("a\0\r\0\n\0b\0", 8));
}

TEST(FilePaths, CompareIgnoresCaseAndFullPathResolves)
{
    EXPECT_TRUE(AfxComparePath(u"C:\\Site\\Index.HTM", u"c:\\site\\index.htm"));
    EXPECT_TRUE(AfxComparePath(u"C:\\\u00C9t\u00E9", u"C:\\\u00E9T\u00C9"));
    EXPECT_FALSE(AfxComparePath(u"C:\\a\\b", u"C:\\a/b"));
    EXPECT_FALSE(AfxComparePath(u"C:\\a", nullptr));

    char16_t full[MAX_PATH];
    EXPECT_TRUE(AfxFullPath(full, u"C:\\a\\.\\b\\..\\c.txt"));
    EXPECT_EQ(CString(full), u"C:\\a\\c.txt");
    const CString tooLong = u"C:\\" + CString(u'x', 300);
    EXPECT_FALSE(AfxFullPath(full, tooLong));
    EXPECT_EQ(CString(full).GetLength(), MAX_PATH - 1);
}

TEST_F(FileTest, ArchiveOverADiskFileHandsThePositionBack)
{
    {
        CFile f(Win(u"a.dat"), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 4096);
        ar << CString(u"\u00E9t\u00E9") << DWORD{7};
        ar.Close();
        f.Write("tail", 4);  // the file goes on after the archive's data
    }
    EXPECT_EQ(ReadHost("a.dat"), std::string("\xFF\xFE\xFF\x03\xE9\x00t\x00\xE9\x00\x07\x00\x00\x00tail", 18));
    CFile f(Win(u"a.dat"), CFile::modeRead);
    {
        CArchive ar(&f, CArchive::load);
        CString s;
        DWORD d;
        ar >> s >> d;
        EXPECT_EQ(s, u"\u00E9t\u00E9");
        EXPECT_EQ(d, 7u);
    }  // closing gives the read-ahead back
    char tail[4];
    EXPECT_EQ(f.Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "tail");
}
