// Finding, opening and reading the program's localised resource library.
//
// The library of a language lives at <program folder><locale>\Resources\Resources.dll (a
// bundle of ResourceBundle.h). One bundle at a time is the current resource module, the one
// the program's string, menu, dialog and image loads read unless they name another.
#pragma once

#include "base/WinTypes.h"
#include "resources/ResourceBundle.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace res {

inline constexpr char16_t kResourceLibraryName[] = u"Resources.dll";
inline constexpr char16_t kFallbackLocale[] = u"en_US";

// Win32 error numbers of the resource calls.
inline constexpr DWORD kErrorBadFormat = 11;                 // ERROR_BAD_FORMAT
inline constexpr DWORD kErrorResourceTypeNotFound = 1813;    // ERROR_RESOURCE_TYPE_NOT_FOUND
inline constexpr DWORD kErrorResourceNameNotFound = 1814;    // ERROR_RESOURCE_NAME_NOT_FOUND

// <program folder><locale>\Resources\<library name>, internal form, whether or not it exists.
// An empty locale means the configured user-interface language.
std::u16string ResourceLibraryPathFor(std::u16string_view locale,
                                      std::u16string_view libraryName = kResourceLibraryName);
// The library path of a locale, or of "en_US" when that locale has no library file. The
// caller checks that the result exists: the fallback is not checked.
std::u16string ResourceLibraryPath(std::u16string_view locale,
                                   std::u16string_view libraryName = kResourceLibraryName);
// True when the locale's own library file exists (no fallback).
bool HasResourceLibrary(std::u16string_view locale,
                        std::u16string_view libraryName = kResourceLibraryName);

// Opens a library by internal path. On failure: nullptr, the last error set
// (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file, ERROR_BAD_FORMAT for a
// damaged one) and the reason in *error when given.
std::shared_ptr<const ResourceBundle> OpenResourceLibrary(std::u16string_view winPath, std::string* error = nullptr);
// Opens ResourceLibraryPath(locale).
std::shared_ptr<const ResourceBundle> OpenLocaleResources(std::u16string_view locale, std::string* error = nullptr);

// The current resource module; nullptr until one is set.
void SetCurrentResources(std::shared_ptr<const ResourceBundle> bundle);
std::shared_ptr<const ResourceBundle> CurrentResources();

// String loads. A null bundle means the current one. LoadStringW has the platform's
// contract: the units copied (at most bufferMax-1, always terminated) or 0 when the string
// is missing; bufferMax 0 stores a read-only pointer to the text in *(const char16_t**)buffer
// and returns its full length (the pointer lives as long as the bundle).
int LoadStringW(const ResourceBundle* bundle, UINT id, char16_t* buffer, int bufferMax);
bool LoadString(UINT id, std::u16string& text, const ResourceBundle* bundle = nullptr);
// The text, or empty when missing.
std::u16string LoadString(UINT id, const ResourceBundle* bundle = nullptr);

// The program's own resources, built into it (string 1, the message shown when no library
// loads, and string 3, the library's file name); ids in "resources/program_resource_ids.h".
std::shared_ptr<const ResourceBundle> ProgramResources();

// Module handles of bundles, for calls shaped on the platform's (module, id) loads. A bundle's
// handle stays valid as long as the bundle lives; the null handle means the current module.
HINSTANCE ModuleHandle(const std::shared_ptr<const ResourceBundle>& bundle);
std::shared_ptr<const ResourceBundle> BundleFromHandle(HINSTANCE module);
// (module, id) -> text, the shape of the framework string class's loader hook: the null
// handle reads the current module, a bundle's handle that bundle, and any other module (the
// program's own) the program's resources. False when the string is missing.
bool LoadStringForModule(HINSTANCE module, UINT id, std::u16string& text);

// Structured and raw loads from the current module. False / empty when missing, with the
// last error set to ERROR_RESOURCE_NAME_NOT_FOUND.
bool LoadMenuResource(UINT id, ResMenu& menu);
bool LoadDialogResource(UINT id, ResDialog& dialog);
// A copy of the PNG bytes of an image resource (kTypeBitmap, kTypeIcon, kTypeCursor, kTypePng).
std::vector<uint8_t> LoadImageResource(uint32_t type, UINT id);

} // namespace res
