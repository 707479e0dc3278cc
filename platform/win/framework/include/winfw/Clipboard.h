// The clipboard: formats by number (standard ones, and registered names from 0xC000 up), data
// in global memory blocks, one window at a time holding it open. Text and HTML are also put on
// (and read from) the desktop's clipboard, so other programs exchange them with us; private
// formats travel there under "application/x-wz-format;name=<format name>".
#pragma once

#include "win/Windows.h"

#include <string>
#include <vector>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

// Global memory: movable blocks locked to a pointer.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem); // null on success, the handle when it could not be freed

BOOL OpenClipboard(HWND owner);    // fails while another window has it open
BOOL CloseClipboard();
BOOL EmptyClipboard();             // the opener becomes the owner
HANDLE SetClipboardData(UINT format, HANDLE data); // the clipboard owns 'data' afterwards
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT EnumClipboardFormats(UINT format); // in the order they were set; 0 ends
int CountClipboardFormats();
UINT RegisterClipboardFormat(LPCWSTR name); // the same name (any case) gives the same number
int GetClipboardFormatName(UINT format, LPWSTR buffer, int maxCount);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace wz {

// "HTML Format": a header with byte offsets of the document and the fragment, then the
// document in UTF-8.
std::string MakeHtmlClipboard(const std::string& fragmentUtf8);
// The fragment of "HTML Format" data; false when the header is missing or its offsets do not
// fit the data (the data comes from other programs: nothing is trusted).
bool ParseHtmlClipboard(const std::string& data, std::string& fragmentUtf8);

} // namespace wz
