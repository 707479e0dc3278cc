#pragma once
// Character sources a parser context reads from: a memory buffer (8-bit or
// UTF-16, not owned) or a text file read whole at the first read.

#include "DocumentModel/HTMLParserContext.h"

#include <cstdint>
#include <string>

// The text file a file source reads (the program's text-file wrapper).
// Every operation answers -1 (or false) where the file fails.
class IParserTextFile {
public:
    virtual ~IParserTextFile() = default;
    virtual std::u16string GetFileName() = 0;
    virtual int64_t GetPosition() = 0;
    virtual bool Seek(int64_t position) = 0;
    // Length of the decoded text in UTF-16 characters.
    virtual int64_t GetLengthInChars() = 0;
    // Reads decoded characters; the count read.
    virtual int64_t ReadChars(char16_t* buffer, int64_t count) = 0;
    // Reads undecoded bytes; the count read.
    virtual int64_t ReadRaw(uint8_t* buffer, int64_t count) = 0;
};

class ParserSource {
public:
    ParserSource();
    virtual ~ParserSource();
    ParserSource(const ParserSource&) = delete;
    ParserSource& operator=(const ParserSource&) = delete;

    ParserSource* previous = nullptr;
    ParserSource* next = nullptr;
    uint8_t* bufferStart = nullptr;
    uint8_t* readPointer = nullptr;
    int32_t consumed = 0;
    int32_t available = 0;
    int32_t capacity = 0;
    int32_t width = 2;
    IParserTextFile* file = nullptr;
    uint8_t* ownedBuffer = nullptr;
    int64_t startPosition = 0;
    int32_t length = 0;

    virtual int32_t Fill();
    virtual void Rewind();
    virtual bool SetBuffer8(const uint8_t* data, int32_t count);
    virtual bool SetBuffer16(const char16_t* data, int32_t count);
    virtual bool Unget(const char16_t* characters, int32_t count);
    virtual char16_t ReadChar();
    virtual char16_t ReadByte();
    virtual char16_t PeekChar();

    // Suits IHTMLParserContext::SetCharSource with the source as the object.
    static char16_t ReadFrom(void* source);

protected:
    bool ReplaceOwnedBuffer(int32_t bytes);
};

class ParserSourceFromFile : public ParserSource {
public:
    ParserSourceFromFile(int32_t flags, IParserTextFile* file);
};

// Parse flags for a document of the given type or file name: bit 0x2 XML,
// 0x8 script text, 0x20 style sheet.
void ParseFlagsFromDocType(int32_t& flags, const std::u16string& name);
