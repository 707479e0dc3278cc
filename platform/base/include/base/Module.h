// Loadable modules in the shape of the Win32 calls, over the host's dynamic loader.
//
// Names are internal (Windows-form) paths. A name without a folder, and any relative path,
// is looked up in the program folder only: never through the loader's own search path and
// never in the current folder, so a library planted there is not picked up. When the exact
// file does not exist, "X.dll" (or a name without an extension) also tries "X.so" and
// "libX.so" in the same folder, which is how our plug-ins are built on this host.
#pragma once

#include "base/WinTypes.h"

#include <string>

using FARPROC = intptr_t (*)();

// LoadLibraryExW flags. Data-file loads open no code: the handle serves GetModuleFileNameW
// and FreeLibrary (and resource readers); GetProcAddress on it fails.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x00000200;
constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x00000400;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

// nullptr on failure with GetLastError: ERROR_MOD_NOT_FOUND (no such file),
// ERROR_BAD_EXE_FORMAT (a file the loader refuses), ERROR_INVALID_PARAMETER.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// Each successful load needs one FreeLibrary. The program's own handle is never unloaded.
BOOL FreeLibrary(HMODULE module);
// Ordinals (values below 0x10000) are not supported: ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// nullptr: the program itself. Otherwise a module already loaded, found by name as
// LoadLibraryW would; the reference count is not raised.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The internal path of the module (nullptr: the program). Returns the length without the
// terminator; a short buffer gets a cut, terminated copy, the return value 'size' and
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown handle.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace win {
// Casts a looked-up entry point to its real type (through void*, which the compiler accepts
// without a function-type warning).
template <typename F>
F ProcAs(FARPROC proc)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}
// The same as GetModuleFileNameW without a buffer; empty for an unknown handle.
std::u16string ModuleFileName(HMODULE module);
// The host path behind a module handle (for readers that open the file themselves).
std::string ModuleHostPath(HMODULE module);
} // namespace win
