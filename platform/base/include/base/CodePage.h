// Code-page conversion in the shape of the Win32 calls, over ICU converters.
//
// Code pages keep their Windows numbers. The ANSI code page comes from PlatformConfig
// (1252 unless configured). Host file names never go through here: they are UTF-8.
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SYMBOL = 42;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

constexpr UINT MAX_DEFAULTCHAR = 2;
constexpr UINT MAX_LEADBYTES = 12;
struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
};

// As Win32: cbMultiByte/cchWideChar of -1 means "up to and including the terminator";
// an output size of 0 measures. Returns units/bytes written (or needed), 0 on failure with
// GetLastError set (ERROR_INVALID_PARAMETER for an unknown or refused code page,
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION with MB_ERR_INVALID_CHARS).
// A buffer that is too small receives the whole characters that fit before the call fails.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* mb, int cbMultiByte,
                        char16_t* wide, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* wide, int cchWideChar,
                        char* mb, int cbMultiByte, const char* defaultChar, BOOL* usedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL GetCPInfo(UINT codePage, CPINFO* info);
BOOL IsValidCodePage(UINT codePage);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);

namespace codepage {

// Convenience forms over the calls above. 'usedDefault' reports an unmappable character.
std::u16string ToWide(UINT codePage, std::string_view bytes);
std::string FromWide(UINT codePage, std::u16string_view text, bool* usedDefault = nullptr);

// The ICU converter name behind a Windows code page, or nullptr when none is known.
const char* IcuNameForCodePage(UINT codePage);

} // namespace codepage
