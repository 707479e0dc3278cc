// A fresh temporary folder per test, in internal (Windows) form and host form.
#pragma once

#include "base/PathMapping.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>

using win::HostPathToWin;
using win::WinPathToHost;

struct TestFolder {
    TestFolder()
    {
        host = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("utility-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(host);
        win = HostPathToWin(host.string());
        if (win.empty() || win.back() != u'\\')
            win += u'\\';
    }
    ~TestFolder()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(host, ec);
    }
    std::u16string Win(const std::u16string& name) const { return win + name; }
    std::string Host(const std::string& name) const { return (host / name).string(); }

    boost::filesystem::path host;
    std::u16string win;
};

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::u16string FixturePath(const std::string& name)
{
    return HostPathToWin(std::string(WEBZELL_TEST_DATA_DIR) + "/fixtures/encodings/" + name);
}
