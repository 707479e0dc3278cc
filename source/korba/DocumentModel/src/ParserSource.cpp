#include "DocumentModel/ParserSource.h"

#include "DocumentModel/DocEncoding.h"
#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"
#include "base/CodePage.h"
#include "base/FileApi.h"
#include "base/LastError.h"

#include <algorithm>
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

// ---------------------------------------------------------------- text files

bool ParserTextFile::Open(const std::u16string& path, uint32_t* error) {
    auto fail = [&]() {
        if (error) *error = GetLastError();
        return false;
    };
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0 || size.QuadPart > INT32_MAX / 2) {
        // A page larger than one parse buffer can hold is refused whole.
        if (size.QuadPart > INT32_MAX / 2) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        uint32_t e = GetLastError();
        CloseHandle(h);
        SetLastError(e);
        return fail();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        if (!ReadFile(h, bytes.data() + done, want, &got, nullptr)) {
            uint32_t e = GetLastError();
            CloseHandle(h);
            SetLastError(e);
            return fail();
        }
        if (got == 0) break;  // the file shrank while being read
        done += got;
    }
    bytes.resize(done);
    CloseHandle(h);
    Attach(path, std::move(bytes));
    return true;
}

void ParserTextFile::Attach(const std::u16string& name, std::vector<uint8_t> bytes) {
    name_ = name;
    bytes_ = std::move(bytes);
    text_.clear();
    decoded_ = byteOrderMark_ = declared_ = false;
    codePage_ = -1;
    textPosition_ = rawPosition_ = 0;
}

void ParserTextFile::Decode() {
    if (decoded_) return;
    decoded_ = true;
    const uint8_t* b = bytes_.data();
    size_t n = bytes_.size();
    size_t skip = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        codePage_ = 65001;
        skip = 3;
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        codePage_ = 1200;
        skip = 2;
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        codePage_ = 1201;
        skip = 2;
    }
    byteOrderMark_ = skip > 0;
    if (!byteOrderMark_) {
        if (forcedCodePage_ >= 0) {
            codePage_ = forcedCodePage_;
        } else {
            // The detection reads the raw bytes from the start; the text
            // cursor is left where it is.
            int64_t keep = rawPosition_;
            rawPosition_ = 0;
            DocEncodingParseContext context(nullptr);
            bool declared = false;
            int32_t cp = DetectFileEncoding(context, this, &declared);
            rawPosition_ = keep;
            declared_ = declared && cp > 0;
            if (!declared_ && !context.detected) {
                cp = UseDefaultEncodingForUnmarkedFiles() ? GetNewDocumentCodePage() : GetSystemDefaultCodePage();
                // Bytes that are no UTF-8 would be lost decoding them as
                // UTF-8; the system's code page keeps every byte.
                if (cp == 65001 && n > 0 &&
                    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(b),
                                        static_cast<int>(n), nullptr, 0) == 0)
                    cp = GetSystemDefaultCodePage();
            }
            codePage_ = cp;
        }
    }
    if (codePage_ == 1200 || codePage_ == 1201) {
        bool big = codePage_ == 1201;
        text_.resize((n - skip) / 2);
        for (size_t i = 0; i < text_.size(); ++i) {
            uint8_t lo = b[skip + 2 * i + (big ? 1 : 0)], hi = b[skip + 2 * i + (big ? 0 : 1)];
            text_[i] = static_cast<char16_t>(lo | (hi << 8));
        }
        return;
    }
    std::string_view raw(reinterpret_cast<const char*>(b) + skip, n - skip);
    if (raw.empty()) return;
    if (codePage_ <= 0 || !IsValidCodePage(static_cast<UINT>(codePage_))) codePage_ = GetSystemDefaultCodePage();
    text_ = codepage::ToWide(static_cast<UINT>(codePage_), raw);
    if (text_.empty()) {
        // A declared charset the converters cannot decode: the page is read
        // in the system's encoding rather than lost.
        codePage_ = GetSystemDefaultCodePage();
        text_ = codepage::ToWide(static_cast<UINT>(codePage_), raw);
    }
}

int32_t ParserTextFile::GetCodePage() {
    Decode();
    return codePage_;
}

bool ParserTextFile::HasByteOrderMark() {
    Decode();
    return byteOrderMark_;
}

bool ParserTextFile::EncodingDeclared() {
    Decode();
    return declared_;
}

bool ParserTextFile::Seek(int64_t position) {
    if (position < 0) return false;
    textPosition_ = rawPosition_ = position;
    return true;
}

int64_t ParserTextFile::GetLengthInChars() {
    Decode();
    return static_cast<int64_t>(text_.size());
}

int64_t ParserTextFile::ReadChars(char16_t* buffer, int64_t count) {
    Decode();
    if (!buffer || count <= 0 || textPosition_ >= static_cast<int64_t>(text_.size())) return 0;
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text_.size()) - textPosition_);
    std::memcpy(buffer, text_.data() + textPosition_, static_cast<size_t>(n) * sizeof(char16_t));
    textPosition_ += n;
    return n;
}

int64_t ParserTextFile::ReadRaw(uint8_t* buffer, int64_t count) {
    if (!buffer || count <= 0 || rawPosition_ >= static_cast<int64_t>(bytes_.size())) return 0;
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes_.size()) - rawPosition_);
    std::memcpy(buffer, bytes_.data() + rawPosition_, static_cast<size_t>(n));
    rawPosition_ += n;
    return n;
}

// ---------------------------------------------------------------- parsing a file

int32_t ParseSource(HTMLParserContext& context, IParserTextFile* file, RunList* parent, int32_t flags,
                    int32_t options, int32_t styleSheetFlag) {
    return ParseSourceImpl(context, file, parent, TagIdFromName(u"{SGML-HTML}", 0), flags, options, 0,
                           styleSheetFlag);
}

int32_t ParseSourceImpl(HTMLParserContext& context, IParserTextFile* file, RunList* parent, TagId contentModel,
                        int32_t flags, int32_t options, int32_t encodingFixed, int32_t styleSheetFlag) {
    if (!file || !parent) return ParseNoSource;
    ParseFlagsFromDocType(flags, file->GetFileName());
    // The file source reads the whole text once, in one buffer, from where
    // the file stands; the parse then reads that buffer in place.
    ParserSourceFromFile source(flags, file);
    source.Fill();
    const char16_t* text = source.available > 0 ? reinterpret_cast<const char16_t*>(source.bufferStart) : u"";
    int64_t length = source.available / 2;
    int32_t keep = context.encodingFixed;
    context.encodingFixed = encodingFixed;
    // An empty file (or one that could not be read) is an empty document, not
    // a text refused for having nothing in it.
    TagId model = contentModel == TagIds::BODY ? TagId{TagIds::BODY} : TagIdFromName(u"{SGML-HTML}", 0);
    int32_t result = context.ParseText(text, length, parent, model, flags, options, styleSheetFlag);
    context.encodingFixed = keep;
    return result;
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
