// The persistent file cache. Parsers store what they derived from a configuration file under
// the file's path and a tag, with the file's last-write time; the next run reuses the result
// while the file has not changed. The cache lives in memory during the run and is written at
// exit to "WinFileCache-XXXXXXXX.dat" of the configuration folder (the user's copy).
//
// The file is replaced whole (written beside it, then renamed over it), so a crash while
// writing leaves the previous cache intact. A file that is truncated, damaged, foreign or of
// another interface language is discarded whole; nothing of it is trusted.
//
// Not locked: used from one thread at a time.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <cstdint>
#include <vector>

class QZFile;

bool FileCacheLookup(const char16_t* path, const FILETIME& time, const char16_t* tag, CString& data);
bool FileCacheLookupTime(const char16_t* path, const char16_t* tag, FILETIME& time);
// 'length' -1 stores the whole string.
void FileCacheStore(const char16_t* path, const FILETIME& time, const char16_t* tag, const char16_t* data,
                    int length = -1);
// Loads once per run; every other operation calls it when the cache does not exist yet.
void LoadFileCache();
// At exit: writes the cache when it changed (or renews the file's time when it did not),
// frees it and deletes stale cache files. Without 'write' only the freeing and the stale
// deletion happen. The next operation after this loads the cache again.
void SaveFileCache(bool write);
// Deletes cache files of the configuration folder not written for 30 days.
void DeleteStaleFileCaches();
void GetFileCachePath(CString& path, bool withHash);

// The encoding of a configuration file, remembered in the cache by the file's time.
int EnsureConfigFileEncoding(QZFile& file, bool configurationText);
// The whole text of a configuration file, decoded with the remembered encoding when the
// cache has a current one (and remembering the detected one otherwise).
int ReadConfigFileText(QZFile& file, CString& text, bool configurationText);

// The extension description files (".mxi") of the configuration folder's "Extensions".
class ExtensionInfoList {
public:
    struct Item {
        FILETIME time{};
        CString name;
        bool operator==(const Item& other) const;
    };

    void Scan();
    bool LoadFromCache();
    void StoreInCache() const;
    std::vector<uint8_t> Serialize() const;
    // False, with the list emptied, for bytes that do not hold a whole list.
    bool Deserialize(const uint8_t* bytes, size_t count);
    bool operator==(const ExtensionInfoList& other) const { return m_items == other.m_items; }
    bool operator!=(const ExtensionInfoList& other) const { return !(*this == other); }

    std::vector<Item> m_items;
};

// For tests: the number of entries in memory (-1 when the cache does not exist) and the
// dirty flag.
int GetFileCacheEntryCountForTesting();
bool IsFileCacheDirtyForTesting();
