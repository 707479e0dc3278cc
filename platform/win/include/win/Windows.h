// The Win32-shaped window system in one include: windows, messages, input, painting and
// drawing. Qt never appears in these headers.
#pragma once

#include "base/LastError.h"
#include "base/WinTypes.h"
#include "win/WinGdi.h"
#include "win/UxTheme.h"
#include "win/WinUser.h"
