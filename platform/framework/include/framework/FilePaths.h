// The framework's path helpers, on internal (Windows-form) paths.
#pragma once

#include "base/WinTypes.h"

// True when the two paths name the same file as the framework compares them: equal apart
// from letter case (simple case folding, unit by unit).
BOOL AfxComparePath(const char16_t* path1, const char16_t* path2);
// The full path of 'path' into 'out' (MAX_PATH units). On failure 'out' holds the path as
// given (cut to fit) and the answer is FALSE.
BOOL AfxFullPath(char16_t* out, const char16_t* path);
