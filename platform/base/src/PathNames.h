// Name-level pieces of the path mapping, shared by the file API (listings need single names).
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace win::detail {

// One host file name (no '/') in internal form: forbidden characters become U+F000+c,
// bytes of invalid UTF-8 become U+DC00+byte.
std::u16string HostNameToWin(std::string_view name);

// One internal file name in host form; false when the name cannot exist on the host
// (raw forbidden characters, NUL, a surrogate with no host byte).
bool WinNameToHost(std::u16string_view name, std::string& out);

// An absolute internal path taken apart.
struct ParsedWinPath {
    bool unc = false;
    char16_t drive = 0;           // as written (upper or lower case) when !unc
    std::u16string server, share; // when unc; share may be empty ("\\server")
    std::vector<std::u16string> parts;
    bool trailingSeparator = false;

    std::u16string Compose() const;
    std::u16string Root() const;  // "C:\" or "\\server\share\"
};

bool ParseFullWinPath(std::u16string_view path, ParsedWinPath& out, DWORD& error);

} // namespace win::detail
