#include "base/Module.h"

#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The host's maths library stands in for a plug-in: it is always there and has known symbols.
std::string MathLibraryPath()
{
    Dl_info info{};
    double (*fn)(double) = &::cos;
    if (!dladdr(reinterpret_cast<void*>(fn), &info) || !info.dli_fname) return std::string();
    return info.dli_fname;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = MathLibraryPath();
        ASSERT_FALSE(m_lib.empty());
        std::string pattern = (fs::temp_directory_path() / "modtest-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        fs::create_symlink(m_lib, m_dir / "mathlib.so");
        fs::create_symlink(m_lib, m_dir / "libplug.so");
        std::ofstream(m_dir / "notalib.dll") << "not a shared object";
        fs::create_directories(m_dir / "cwd");
        fs::create_symlink(m_lib, m_dir / "cwd" / "planted.so");
        m_savedProgram = PlatformConfig::Instance().ProgramFolder();
        PlatformConfig::Instance().SetProgramFolder(win::HostPathToWin(m_dir.string()));
    }
    void TearDown() override
    {
        PlatformConfig::Instance().SetProgramFolder(m_savedProgram);
        fs::remove_all(m_dir);
    }

    std::string m_lib;
    fs::path m_dir;
    std::u16string m_savedProgram;
};

TEST_F(ModuleTest, LoadsFromTheProgramFolderAndResolvesSymbols)
{
    struct Case {
        const char16_t* name;
        const char* file;
    } cases[] = {
        {u"mathlib.so", "mathlib.so"},
        {u"plug.dll", "libplug.so"},   // our plug-ins are built as lib<name>.so
        {u"plug", "libplug.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file));
        HMODULE h = LoadLibraryW(c.name);
        ASSERT_NE(h, nullptr) << GetLastError();
        auto cosine = win::ProcAs<double (*)(double)>(GetProcAddress(h, "cos"));
        ASSERT_NE(cosine, nullptr);
        EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, "no_such_symbol_here"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(uintptr_t(7))), nullptr);  // ordinal
        EXPECT_EQ(win::ModuleHostPath(h), (m_dir / c.file).string());
        EXPECT_TRUE(FreeLibrary(h));
    }

    // An absolute internal path is used as it stands.
    HMODULE h = LoadLibraryExW(win::HostPathToWin(m_lib).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "sin"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, NeverSearchesOutsideTheProgramFolder)
{
    struct Case {
        std::u16string name;
        DWORD error;
    } cases[] = {
        // Known to the host loader, but not in the program folder.
        {u"libm.so.6", ERROR_MOD_NOT_FOUND},
        // Present in the current folder only.
        {u"planted.so", ERROR_MOD_NOT_FOUND},
        {u".\\planted.so", ERROR_MOD_NOT_FOUND},
        {u"missing.dll", ERROR_MOD_NOT_FOUND},
        {u"notalib.dll", ERROR_BAD_EXE_FORMAT},
        {u"", ERROR_INVALID_PARAMETER},
    };
    const std::u16string savedCwd = win::GetCurrentWinFolder();
    win::SetCurrentWinFolder(win::HostPathToWin((m_dir / "cwd").string()));
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    win::SetCurrentWinFolder(savedCwd);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    int dummy = 0;
    EXPECT_EQ(LoadLibraryExW(u"mathlib.so", &dummy, 0), nullptr);
}

TEST_F(ModuleTest, ReferenceCountsAndHandleLookups)
{
    HMODULE a = LoadLibraryW(u"mathlib.so");
    HMODULE b = LoadLibraryW(u"mathlib.so");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetModuleHandleW(u"mathlib.so"), a);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandleW(u"mathlib.so"), a);  // one reference left
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_EQ(GetModuleHandleW(u"mathlib.so"), nullptr);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Handles that were never ours are refused, not passed on to the loader.
    int junk = 0;
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&junk)));
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&junk), "cos"), nullptr);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&junk), nullptr, 0), 0u);
}

TEST_F(ModuleTest, DataFileLoadsRunNoCode)
{
    HMODULE h = LoadLibraryExW(u"notalib.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadLibraryExW(u"notalib.dll", nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE), h);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "anything"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(win::ModuleFileName(h), win::HostPathToWin((m_dir / "notalib.dll").string()));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(h));
}

TEST(Module, ProgramHandleAndFileName)
{
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), self);
    EXPECT_TRUE(FreeLibrary(self));  // never unloads the program
    EXPECT_EQ(GetModuleHandleW(nullptr), self);

    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::u16string expected = win::HostPathToWin(std::string(exe, size_t(n)));
    ASSERT_FALSE(expected.empty());

    char16_t buf[4096];
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 4096), expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(GetModuleFileNameW(self, buf, 4096), expected.size());

    // A short buffer gets a cut, terminated copy and the error.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 5), 5u);
    EXPECT_EQ(std::u16string(buf), expected.substr(0, 4));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, DWORD(expected.size())), DWORD(expected.size()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

} // namespace
