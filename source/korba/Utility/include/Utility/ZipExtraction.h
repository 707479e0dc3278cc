// Writing out the entries of a zip archive (read with minizip) below the current folder, and
// unpacking a zip package into a destination folder.
//
// Entry names come from outside: a name that is absolute, names a drive or a stream, or
// climbs out with "..", is refused and ends the extraction, so nothing is ever written
// outside the folder being unpacked into.
#pragma once

#include "framework/CString.h"

#include <cstdint>

// An archive opened with minizip's unzOpen64 (an unzFile).
using ZipArchiveHandle = void*;

// Extracts every entry, in archive order, below the current folder. 'withoutPath' drops the
// entries' folders; existing files are overwritten. Errors end the extraction early and are
// not reported: the result is always 0.
int ExtractAllZipEntries(ZipArchiveHandle archive, bool withoutPath, bool overwrite);

// Creates every missing folder of a UTF-8 path: 1, or 0 when the text is empty or a level
// cannot be made because its parent is missing.
int MakeDirectoryPath(const char* path);

// Gives the file the local date and time of a DOS date word (date in the high half). Only the
// last-write time can be set on this host; the access time is kept.
void SetExtractedFileTime(const char* fileName, uint32_t dosDateTime);

// A newly allocated UTF-16 copy (release with std::free), or null for text that is not valid
// UTF-8.
char16_t* UTF8ToWideAlloc(const char* text);

// True when an archive entry name stays below the folder it is extracted into.
bool IsContainedEntryName(const char* name);

class ZipPackageUnpacker {
public:
    ZipPackageUnpacker() = default;

    // True when the archive was opened and its entries written out below 'destination'
    // (errors of single entries are not reported). The current folder is the same after the
    // call as before it.
    bool Unpack(const char16_t* archivePath, const char16_t* destinationFolder);

private:
    CString m_destination;
    CString m_savedFolder;
    CString m_archive;
};
