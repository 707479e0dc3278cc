// File and folder operations on configuration paths with the effect the layered
// configuration promises: changes land in the user's copy, a shared file is copied there
// before it is changed in place, and deleting an item another layer still shows leaves a
// deleted mark. Paths outside the configuration folder are handled as plain files. None of
// these throws: failures answer false (or -1).
#pragma once

#include "base/FileApi.h"
#include "base/WinTypes.h"
#include "framework/CFile.h"
#include "framework/CString.h"

#include <vector>

bool ConfigDeleteFile(const char16_t* path);
bool ConfigRemoveDirectory(const char16_t* path, bool recursive);
bool ConfigCreateDirectory(const char16_t* path, void* securityAttributes = nullptr);
bool ConfigCopyFile(const char16_t* source, const char16_t* destination, bool failIfExists);
bool ConfigMoveFile(const char16_t* source, const char16_t* destination, bool failIfExists);
DWORD ConfigGetFileAttributes(const char16_t* path);
bool ConfigGetFileStatus(const char16_t* path, CFileStatus& status);
bool ConfigGetFileTimes(const char16_t* path, FILETIME* creation, FILETIME* access, FILETIME* write);
bool ConfigSetFileAttributes(const char16_t* path, DWORD attributes);
void ConfigSetFileStatus(const char16_t* path, const CFileStatus& status);
bool ConfigSetFileTime(const char16_t* path, const FILETIME* creation, const FILETIME* access,
                       const FILETIME* write);
bool ConfigCopyFolderFiles(const char16_t* sourceFolder, const char16_t* destinationFolder,
                           const char16_t* pattern);
// Creates folder + base[n] + extension for the first free n ("", 2, 3, ...) and gives the
// name without folder and extension.
bool CreateUniqueConfigFile(CString& name, const char16_t* folder, const char16_t* base,
                            const char16_t* extension);
bool ReadConfigTextFile(const char16_t* path, CString& text, int* codePage = nullptr,
                        bool* hasByteOrderMark = nullptr);
bool ReadConfigFirstLine(const char16_t* path, CString& line);
bool ReadConfigLines(const char16_t* path, std::vector<CString>& lines);
bool WriteConfigTextFile(const char16_t* path, UINT openFlags, const char16_t* text, int length,
                         int codePage, bool writeByteOrderMark);
bool WriteConfigTextFile(const char16_t* path, UINT openFlags, const CString& text, int codePage,
                         bool writeByteOrderMark);
bool WriteConfigLines(const char16_t* path, const std::vector<CString>& lines, bool append);
