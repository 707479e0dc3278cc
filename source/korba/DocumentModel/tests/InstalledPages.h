#pragma once
// The HTML pages that installed documentation packages provide: a corpus of
// real-world markup no one here wrote, read where it lies.

#include <filesystem>
#include <system_error>
#include <vector>

namespace testpages {

inline std::vector<std::filesystem::path> InstalledHtmlPages() {
    namespace fs = std::filesystem;
    std::vector<fs::path> pages;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/share/doc", fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        auto ext = it->path().extension();
        if (it->is_regular_file(ec) && (ext == ".html" || ext == ".htm")) pages.push_back(it->path());
    }
    return pages;
}

} // namespace testpages
