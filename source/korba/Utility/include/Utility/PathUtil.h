// Pieces of internal (Windows-form) paths, the names of a site's companion files (check-out
// locks, design notes, version backups) and small file functions.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <string>

CString GetFileExtension(const char16_t* path);
CString GetExtensionPart(const char16_t* path, bool withDot);
// The platform's file-name-part rules: the name follows the last '\', '/' or ':'.
const char16_t* FindFileExtension(const char16_t* path);
const char16_t* GetFileNamePointer(const char16_t* path);
// separator 0: '/' when the path holds one, else '\'.
CString GetFileNameFromPath(const char16_t* path, char16_t separator = 0);
CString GetFolderFromPath(const char16_t* path, char16_t separator = 0);
void StripFileName(CString& path);
void StripToFileName(CString& path);
CString GetFileNameCopy(const char16_t* path);
std::string ToUTF8String(const char16_t* text);

CString GetLockFileName(const char16_t* fileName);
CString GetLockFilePath(const char16_t* path);
bool LockFileExists(const char16_t* path);
bool IsLockFile(const char16_t* path);
CString GetDesignNotesFileName(const char16_t* name);
CString GetDesignNotesFilePath(const char16_t* path);

bool ParseBackupFileName(const char16_t* name, CString& location, int& number, CString& tag);
bool ParseVersionedBackupName(const char16_t* name, CString& restored, int& number, CString& tag);
void MakeVersionedBackupPath(const char16_t* backupPath, CString& out);

CString FormatFileSize(uint32_t size);
CString MakeRandomHexString(int count);
int MatchWildcardNoCase(const char16_t* text, const char16_t* pattern);
// Paths have no separate short form on this host: an existing path is its own.
CString GetShortPath(const char16_t* path);
CString GetPathWithActualCase(const char16_t* path, const char16_t* root);
CString NormalizeHtmlTypeName(const char16_t* description);
bool IsRunDll32(const char16_t* program);
// Starts the desktop's default action for a local file or folder, or for a web or mail
// address, without waiting.
bool OpenWithShell(const char16_t* path);
