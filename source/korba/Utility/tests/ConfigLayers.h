// Four configuration layers in a fresh temporary folder, installed as the program's layers.
#pragma once

#include "TestFolder.h"
#include "Utility/FakeConfigFolderSource.h"

#include "base/PlatformConfig.h"

#include <boost/filesystem.hpp>

#include <string>

enum LayerId { kUser = 0, kAllUsers = 1, kLocalized = 2, kShared = 3 };

struct ConfigLayers {
    ConfigLayers()
    {
        // The file cache reads the profile: keep it in memory, away from the user's own.
        PlatformConfig::Instance().SetRegistryFolder("");
        for (int layer = 0; layer < 4; ++layer)
            boost::filesystem::create_directories(root.host / kNames[layer]);
        source.user = Folder(kUser).c_str();
        source.allUsers = Folder(kAllUsers).c_str();
        source.localized = Folder(kLocalized).c_str();
        source.shared = Folder(kShared).c_str();
    }

    std::u16string Folder(int layer) const
    {
        std::u16string f = root.win;
        for (const char* c = kNames[layer]; *c; ++c)
            f += *c == '/' ? u'\\' : static_cast<char16_t>(*c);
        return f + u'\\';
    }
    // A relative path ("Menus\\a.xml") in one layer, internal and host form.
    std::u16string Path(int layer, const std::u16string& relative) const { return Folder(layer) + relative; }
    std::string Host(int layer, const std::string& relative) const
    {
        std::string r = relative;
        for (auto& c : r)
            if (c == '\\')
                c = '/';
        return (root.host / kNames[layer] / r).string();
    }
    void Put(int layer, const std::string& relative, const std::string& bytes) const
    {
        const boost::filesystem::path p(Host(layer, relative));
        boost::filesystem::create_directories(p.parent_path());
        WriteHostFile(p.string(), bytes);
    }
    bool Has(int layer, const std::string& relative) const { return boost::filesystem::exists(Host(layer, relative)); }
    std::string Get(int layer, const std::string& relative) const { return ReadHostFile(Host(layer, relative)); }

    static constexpr const char* kNames[4] = {"user", "allusers", "program/en_US/Configuration", "program/Configuration"};

    TestFolder root;
    FakeConfigFolderSource source;
};

inline std::u16string U16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
