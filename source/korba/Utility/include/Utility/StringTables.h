// Localised texts looked up by key ("templates/parse/eof") or by number. A key is answered
// first by the localiser's dictionaries of the interface language, then by the XML string
// tables of the configuration folder's "Strings"; numbers up to 65535 come from the
// localised resource library. Further named string sets load from other XML files.
//
// Texts handed out as pointers stay valid until FreeStringTables. Not locked: one thread at
// a time.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// The localiser of the interface language (installed by the workspace library).
class StringLocalizer {
public:
    virtual ~StringLocalizer() = default;
    // Adds a dictionary file (full path); true when it was loaded.
    virtual bool AddDictionary(const char16_t* path) = 0;
    // The translation of a key; a result equal to the key means there is none.
    virtual std::u16string Translate(const char* utf8Key) = 0;
};

// Null: no localiser, so every key goes to the string tables. The caller keeps ownership.
void SetStringLocalizer(StringLocalizer* localizer);
StringLocalizer* GetStringLocalizer();

constexpr const char16_t* kDefaultStringSet = u"resource_strings";

bool GetStringByKey(CString& text, const char16_t* key);
// Never null: an empty string when the key has no text.
const char16_t* GetStringPtrByKey(const char16_t* key);
const char16_t* GetStringPtrByKeyOr(const char16_t* key, const char16_t* fallback);
bool GetStringByKeyInSet(CString& text, const char16_t* key, const char16_t* setName);
const char16_t* GetStringPtrByKeyInSet(const char16_t* key, const char16_t* setName);
bool GetStringByUtf8Key(const char* key, CString& text);
bool GetStringById(CString& text, uint32_t id);
const char16_t* GetStringPtrById(uint32_t id, const char16_t* setName = kDefaultStringSet);

// printf-style formatting where a conversion may carry "^n" after its type letter: n is the
// number of its argument, counted from 0, so that translations can reorder the conversions.
// Arguments travel through "..." as the framework's Format takes them.
void FormatWithArgumentOrderV(CString& text, const char16_t* format, va_list args);
void FormatWithArgumentOrderArgs(CString& text, const char16_t* format, ...);
void FormatStringByKeyArgs(CString& text, const char16_t* key, ...);
void FormatStringByIdArgs(CString& text, uint32_t id, ...);
int FormatMessageBoxByKeyArgs(const char16_t* key, UINT flags, ...);
int MessageBoxByKey(const char16_t* key, UINT flags);

template <typename... Args>
void FormatWithArgumentOrder(CString& text, const char16_t* format, const Args&... args)
{
    FormatWithArgumentOrderArgs(text, format, framework_detail::VarArg(args)...);
}
template <typename... Args>
void FormatStringByKey(CString& text, const char16_t* key, const Args&... args)
{
    FormatStringByKeyArgs(text, key, framework_detail::VarArg(args)...);
}
template <typename... Args>
void FormatStringById(CString& text, uint32_t id, const Args&... args)
{
    FormatStringByIdArgs(text, id, framework_detail::VarArg(args)...);
}
template <typename... Args>
int FormatMessageBoxByKey(const char16_t* key, UINT flags, const Args&... args)
{
    return FormatMessageBoxByKeyArgs(key, flags, framework_detail::VarArg(args)...);
}

// Loading. LoadStringDictionaries is false when the dictionaries were loaded before.
bool LoadStringDictionaries();
void LoadStringTables();
void LoadStringTableFile(const char16_t* path, const char16_t* fileName, const char16_t* setName);
// Does nothing before the first set exists or when the set exists already.
void LoadStringTableFileOnce(const char16_t* path, const char16_t* fileName, const char16_t* setName);
// Empties the sets; dictionaries and XML tables are not loaded again.
void ResetStringTables();
void FreeStringTables();
// A fresh process: no sets, nothing loaded yet.
void ResetStringTablesForTesting();

// Parses string-table markup into a set and returns the cached form of its definitions.
// False when the parse stopped on an error (the definitions before it stay).
bool ParseStringTable(const char16_t* text, const char16_t* sourceName, const char16_t* setName,
                      std::u16string& records);
// The same, keeping the error messages (which string tables never show).
bool ParseStringTable(const char16_t* text, const char16_t* sourceName, const char16_t* setName,
                      std::u16string& records, std::vector<std::u16string>* messages);
// Replays the cached form into a set; false when it stopped at a record it could not read.
bool LoadStringTableFromCache(const std::u16string& records, const char16_t* setName);

// The name shown for a configuration folder.
void GetFolderDisplayName(CString& name, const char16_t* folder);
