// A compiled resource bundle: strings, menus, dialog layouts and images by numeric id.
//
// The program's resource library "Resources.dll" in <program>\<locale>\Resources\ is a file
// of this format (the name is kept so that the program's language checks work unchanged; it
// is not a shared object). Layout, all integers little-endian:
//
//   offset  size  field
//   0       4     magic "WZRB"
//   4       2     format version (1)
//   6       2     0
//   8       4     entry count N
//   12      4     total file size in bytes
//   16      8     FNV-1a 64-bit hash of every byte from offset 24 to the end
//   24      16*N  index: uint32 type, uint32 id, uint32 offset, uint32 size, sorted by
//                 (type, id) with no duplicates; offsets count from the start of the file
//   ...           payloads
//
// Payloads by type: kTypeString holds the UTF-16LE units of the text (no terminator);
// kTypeMenu and kTypeDialog hold the encodings of ResourceData.h; kTypeBitmap, kTypeIcon,
// kTypeCursor and kTypePng hold a PNG file.
//
// Opening checks the magic, version, size, hash and every index entry; a bundle that fails
// any check does not open (the caller gets the reason), so lookups never see damaged data.
#pragma once

#include "resources/ResourceData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace res {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

class ResourceBundle {
public:
    // Reads and checks a bundle file (host path). nullptr and a reason when it cannot.
    static std::shared_ptr<ResourceBundle> OpenFile(const std::string& hostPath, std::string* error = nullptr);
    // A bundle held in memory (a copy is taken).
    static std::shared_ptr<ResourceBundle> OpenMemory(const uint8_t* data, size_t size, std::string* error = nullptr);

    // Raw payload of a resource, or empty when there is none.
    ResourceBytes Find(uint32_t type, uint32_t id) const;
    bool Has(uint32_t type, uint32_t id) const { return static_cast<bool>(Find(type, id)); }
    // Ids of one type, ascending.
    std::vector<uint32_t> Ids(uint32_t type) const;

    // The string with this id; false when missing. An empty string counts as missing, as the
    // platform's string loading has it.
    bool LoadString(uint32_t id, std::u16string& text) const;
    // LoadStringW semantics: copies at most bufferMax-1 units and a terminator and returns the
    // units copied; 0 (with an empty buffer) when the string is missing. With bufferMax 0,
    // 'buffer' receives a pointer to the read-only, unterminated text (const char16_t**
    // passed as char16_t*) and the full length is returned.
    int LoadStringW(uint32_t id, char16_t* buffer, int bufferMax) const;

    bool LoadMenu(uint32_t id, ResMenu& menu) const;
    bool LoadDialog(uint32_t id, ResDialog& dialog) const;
    // The PNG bytes of an image resource of the given type (kTypeBitmap, kTypeIcon,
    // kTypeCursor or kTypePng).
    ResourceBytes LoadImage(uint32_t type, uint32_t id) const;

    // Where the bundle was read from (host path), empty for memory bundles.
    const std::string& HostPath() const { return m_hostPath; }

private:
    struct Entry {
        uint32_t type, id, offset, size;
    };
    bool Parse(std::string* error);

    std::vector<uint8_t> m_bytes;
    std::vector<Entry> m_entries;
    // Strings are stored aligned to nothing in the file, so they are copied into their own
    // buffer once at opening; this also gives LoadStringW's read-only pointer a home.
    std::map<uint32_t, std::u16string> m_strings;
    std::string m_hostPath;
};

// Builds a bundle. Adding a (type, id) twice replaces the earlier payload.
class ResourceBundleWriter {
public:
    void Add(uint32_t type, uint32_t id, std::vector<uint8_t> payload);
    void AddString(uint32_t id, const std::u16string& text);
    void AddMenu(uint32_t id, const ResMenu& menu);
    void AddDialog(uint32_t id, const ResDialog& dialog);
    std::vector<uint8_t> Build() const;
    // Writes atomically (temp file + rename): a failed build never leaves half a bundle.
    bool WriteFile(const std::string& hostPath, std::string* error = nullptr) const;

private:
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> m_entries;
};

} // namespace res
