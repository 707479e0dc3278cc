// Internal (Windows-form) paths and host paths.
//
// The program works on Windows-form paths throughout: "C:\dir\f.htm", "\\server\share\x",
// backslash separators. Host (POSIX, UTF-8) paths exist only where a call reaches the
// operating system, and these two functions are the only conversions between the forms:
//
// - Drives come from PlatformConfig::Drives() (C: is "/" by default). The reverse direction
//   picks the drive whose host folder is the longest prefix of the host path.
// - "\\?\" and "\\?\UNC\" are stripped; "\\server\share\rest" maps to
//   <UncRoot>/server/share/rest, and is unmappable (ERROR_PATH_NOT_FOUND) without a UNC root.
// - Relative ("a\b"), rooted ("\a") and drive-relative ("C:a") paths resolve against the
//   current folder, which is kept here in internal form. "." and ".." are folded and never
//   climb above the drive or share root.
// - Host names may hold characters Windows forbids in names (\ : * ? " < > |). Each such
//   character c appears in the internal name as U+F000+c, and goes back to c on the way out.
// - Host names that are not valid UTF-8 keep every stray byte b as the lone surrogate
//   U+DC00+b, so such files can still be listed, opened and renamed; a lone surrogate outside
//   U+DC80..U+DCFF has no host form and makes the path invalid (ERROR_INVALID_NAME).
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <string_view>

namespace win {

// Maps an internal path (absolute or relative) to an absolute host path. On failure returns
// false, leaves 'hostPath' empty and stores the Win32 error number in *error when given:
// ERROR_PATH_NOT_FOUND for an unknown drive or an unmapped UNC path, ERROR_INVALID_NAME for
// a name no host file can carry (wildcards, ':', '"', '<', '>', '|', NUL, bad surrogates).
bool WinPathToHost(std::u16string_view winPath, std::string& hostPath, DWORD* error = nullptr);

// Maps a host path to an absolute internal path. A relative host path is taken relative to
// the current folder. A trailing '/' gives a trailing '\'. Returns an empty string when no
// drive and no UNC root covers the path.
std::u16string HostPathToWin(std::string_view hostPath);

// The absolute internal form of 'path' ("C:\a\b", "\\server\share\a"), with separators made
// backslashes, "\\?\" prefixes removed and "." / ".." folded; a trailing separator is kept.
// Returns false with a Win32 error number for an empty or malformed path.
bool GetFullWinPath(std::u16string_view path, std::u16string& full, DWORD* error = nullptr);

// The current folder in internal form, without a trailing backslash except at a root
// ("C:\", "\\server\share\"). The first call takes it from the host's working folder.
std::u16string GetCurrentWinFolder();
// Sets the current folder; 'folder' must already be a full internal path. No checks here:
// SetCurrentDirectoryW checks that the folder exists.
void SetCurrentWinFolder(std::u16string_view folder);

// True when 'c' is one of the characters a Windows file name may not hold.
bool IsForbiddenNameChar(char16_t c);

} // namespace win
