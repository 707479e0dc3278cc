#include "DocumentModel/ParserSource.h"

#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"

#include <cstdlib>
#include <cstring>

ParserSource::ParserSource() = default;

ParserSource::~ParserSource() { std::free(ownedBuffer); }

bool ParserSource::ReplaceOwnedBuffer(int32_t bytes) {
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
    if (!buffer) return false;
    std::free(ownedBuffer);
    ownedBuffer = bufferStart = readPointer = buffer;
    capacity = bytes;
    consumed = 0;
    return true;
}

int32_t ParserSource::Fill() {
    available = 0;
    if (!file) return 0;
    int64_t chars = file->GetLengthInChars();
    if (chars < 0 || chars > INT32_MAX / 2) return 0;
    int32_t bytes = static_cast<int32_t>(2 * chars);
    if (bytes == capacity && ownedBuffer) return 0;  // read already
    if (!ReplaceOwnedBuffer(bytes)) return 0;
    int64_t read = file->ReadChars(reinterpret_cast<char16_t*>(ownedBuffer), chars);
    available = read > 0 ? static_cast<int32_t>(2 * read) : 0;
    return available;
}

void ParserSource::Rewind() {
    if (file) {
        int64_t chars = file->GetLengthInChars();
        if (ownedBuffer && chars >= 0 && 2 * chars == capacity) {
            readPointer = bufferStart;
            available = capacity;
            consumed = 0;
            return;
        }
        file->Seek(startPosition);
        bufferStart = readPointer = ownedBuffer;
        available = capacity = consumed = 0;
        return;
    }
    readPointer = bufferStart;
    consumed = 0;
    available = length * width;
}

bool ParserSource::SetBuffer8(const uint8_t* data, int32_t count) {
    if (file || bufferStart || !data || count <= 0) return false;
    bufferStart = readPointer = const_cast<uint8_t*>(data);
    width = 1;
    length = count;
    available = count;
    consumed = 0;
    return true;
}

bool ParserSource::SetBuffer16(const char16_t* data, int32_t count) {
    if (file || bufferStart || !data || count <= 0 || count > INT32_MAX / 2) return false;
    bufferStart = readPointer = reinterpret_cast<uint8_t*>(const_cast<char16_t*>(data));
    width = 2;
    length = count;
    available = 2 * count;
    consumed = 0;
    return true;
}

bool ParserSource::Unget(const char16_t* characters, int32_t count) {
    if (count <= 0) return true;
    // Characters are put back in the source's own width, so that an 8-bit
    // source steps back one byte per character.
    int32_t bytes = count * width;
    if (consumed >= bytes) {
        readPointer -= bytes;
        consumed -= bytes;
        return true;
    }
    int32_t unread = available - consumed;
    if (!ownedBuffer || capacity - unread < bytes) return false;
    std::memmove(ownedBuffer + bytes, readPointer, static_cast<size_t>(unread));
    for (int32_t i = 0; i < count; ++i) {
        if (width == 2)
            std::memcpy(ownedBuffer + 2 * i, &characters[i], 2);
        else
            ownedBuffer[i] = static_cast<uint8_t>(characters[i]);
    }
    bufferStart = readPointer = ownedBuffer;
    consumed = 0;
    available = bytes + unread;
    return true;
}

char16_t ParserSource::ReadChar() {
    if (consumed >= available && Fill() <= 0) return kEndOfInput;
    if (consumed + width > available) {
        consumed = available;
        return kEndOfInput;
    }
    char16_t c;
    if (width == 2)
        c = static_cast<char16_t>(readPointer[0] | (readPointer[1] << 8));
    else
        c = readPointer[0];
    readPointer += width;
    consumed += width;
    return c;
}

char16_t ParserSource::ReadByte() {
    if (consumed >= available && Fill() <= 0) return kEndOfInput;
    char16_t c = readPointer[0];
    readPointer += 1;
    consumed += 1;
    return c;
}

char16_t ParserSource::PeekChar() {
    if (consumed >= available && Fill() <= 0) return kEndOfInput;
    if (consumed + width > available) return kEndOfInput;
    return width == 2 ? static_cast<char16_t>(readPointer[0] | (readPointer[1] << 8)) : readPointer[0];
}

char16_t ParserSource::ReadFrom(void* source) {
    return source ? static_cast<ParserSource*>(source)->ReadChar() : kEndOfInput;
}

ParserSourceFromFile::ParserSourceFromFile(int32_t, IParserTextFile* f) {
    file = f;
    startPosition = f ? f->GetPosition() : 0;
}

// ---------------------------------------------------------------- flags from a document type

namespace {
// The name "is" a type when it equals the type name or ends with "." and it.
bool NameIsType(const std::u16string& name, std::u16string_view type) {
    if (!type.empty() && type[0] == u'.') type.remove_prefix(1);
    if (dmtext::EqualNoCase(name, type)) return true;
    if (name.size() <= type.size()) return false;
    std::u16string_view tail = std::u16string_view(name).substr(name.size() - type.size() - 1);
    return tail[0] == u'.' && dmtext::EqualNoCase(tail.substr(1), type);
}
} // namespace

void ParseFlagsFromDocType(int32_t& flags, const std::u16string& name) {
    if (flags >= 512) flags = 1;
    bool matched = false;
    if (NameIsType(name, u"XML") || NameIsType(name, u"ZRML")) {
        flags |= 0x2;
        matched = true;
    } else if (NameIsType(name, u"CSS")) {
        flags |= 0x20;
        matched = true;
    }
    if (flags & (0x10 | 0x20)) return;
    if (name.empty() || name.find(u'.') == std::u16string::npos) {
        flags |= 0x8;
    } else if (!matched) {
        auto find = DocumentModelHooks().documentTypeForFileName;
        int kind = 0;
        std::u16string typeName;
        if (find && find(name, &kind, &typeName)) {
            if (kind == 1)
                flags |= 0x2;
            else if (typeName == u"CSS")
                flags |= 0x20;
            else if (kind == -1 || kind == -2)
                flags |= 0x8;
        } else {
            flags |= 0x8;
        }
    }
    if ((flags & 0x2) && (flags & 0x8)) flags &= ~0x2;
}
