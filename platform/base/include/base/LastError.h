// The per-thread last-error number of the Win32-shaped calls.
#pragma once

#include "base/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace win {
// Maps a POSIX errno value to the Win32 error number the program expects.
// 'forFolder' picks ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND for ENOENT/ENOTDIR.
DWORD ErrnoToWin32(int err, bool forFolder = false);
} // namespace win
