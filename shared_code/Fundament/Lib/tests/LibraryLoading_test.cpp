// What keeps a planted library out of the process is a build rule: Fundament looks for the
// libraries it needs beside itself and in the system folders only. These tests read the
// built file to hold that rule.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct SearchPaths {
    bool hasRpath = false;
    std::string rpath;
    bool hasRunpath = false;
    std::string runpath;
};

SearchPaths ReadSearchPaths(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SearchPaths result;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return result;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), bytes.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNAMIC)
            continue;
        const Elf64_Shdr& strings = sections.at(section.sh_link);
        const char* table = bytes.data() + strings.sh_offset;
        for (size_t off = 0; off + sizeof(Elf64_Dyn) <= section.sh_size; off += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + section.sh_offset + off, sizeof entry);
            if (entry.d_tag == DT_RPATH) {
                result.hasRpath = true;
                result.rpath = table + entry.d_un.d_val;
            } else if (entry.d_tag == DT_RUNPATH) {
                result.hasRunpath = true;
                result.runpath = table + entry.d_un.d_val;
            }
        }
    }
    return result;
}

} // namespace

TEST(LibraryLoading, SearchesOnlyBesideItself)
{
    const SearchPaths paths = ReadSearchPaths(FUNDAMENT_LIBRARY_FILE);
    EXPECT_FALSE(paths.hasRpath) << paths.rpath;
    if (paths.hasRunpath) {
        EXPECT_EQ(paths.runpath, "$ORIGIN");
    }
}

TEST(LibraryLoading, ExportsOnlyItsInterface)
{
    void* library = dlopen(FUNDAMENT_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "mell_pthread_create"), nullptr);
    EXPECT_NE(dlsym(library, "_ZN2VX17SecureSearchPathsEv"), nullptr);
    // The platform base is linked in but stays private.
    EXPECT_EQ(dlsym(library, "MultiByteToWideChar"), nullptr);
    EXPECT_EQ(dlsym(library, "_Z6GetACPv"), nullptr);
    dlclose(library);
}
