#pragma once
// The HTML pages that installed documentation packages provide: a corpus of
// real-world markup no one here wrote, read where it lies.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace testpages {

// Every HTML page under the folder (all installed documentation by default).
inline std::vector<std::filesystem::path> InstalledHtmlPages(const char* folder = "/usr/share/doc") {
    namespace fs = std::filesystem;
    std::vector<fs::path> pages;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        auto ext = it->path().extension();
        if (it->is_regular_file(ec) && (ext == ".html" || ext == ".htm")) pages.push_back(it->path());
    }
    return pages;
}

// A page's bytes as its file holds them.
inline std::string PageBytes(const std::filesystem::path& page) {
    std::ifstream in(page, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace testpages
