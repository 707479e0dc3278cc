#pragma once
// Character sources a parser context reads from: a memory buffer (8-bit or
// UTF-16, not owned) or a text file read whole at the first read.

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <string>
#include <vector>

class HTMLParserContext;
class RunList;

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

// A page on disk as the parser reads it. The file's bytes are read once
// through the platform's file calls; the text is decoded with the page's own
// encoding: a byte-order mark, else the charset the page declares (META or
// XML declaration), else what the bytes show (UTF-8), else the default
// encoding for files that say nothing. Text positions count UTF-16
// characters of the decoded text, raw positions count bytes; a file is read
// one way or the other.
class ParserTextFile : public IParserTextFile {
public:
    ParserTextFile() = default;
    // Reads the file at an internal path; false (with the platform's error
    // number in *error when given) when it cannot be read.
    bool Open(const std::u16string& path, uint32_t* error = nullptr);
    // Takes bytes already in memory; the name only hints at the document type.
    void Attach(const std::u16string& name, std::vector<uint8_t> bytes);
    // A code page the caller knows (-1: find it out). Takes effect before the
    // first text read.
    void SetCodePage(int32_t codePage) { forcedCodePage_ = codePage; }

    // The encoding the text was decoded with, and how it was found.
    int32_t GetCodePage();
    bool HasByteOrderMark();
    bool EncodingDeclared();

    std::u16string GetFileName() override { return name_; }
    int64_t GetPosition() override { return textPosition_; }
    bool Seek(int64_t position) override;
    int64_t GetLengthInChars() override;
    int64_t ReadChars(char16_t* buffer, int64_t count) override;
    int64_t ReadRaw(uint8_t* buffer, int64_t count) override;

private:
    void Decode();

    std::u16string name_;
    std::vector<uint8_t> bytes_;
    std::u16string text_;
    bool decoded_ = false;
    int32_t forcedCodePage_ = -1;
    int32_t codePage_ = -1;
    bool byteOrderMark_ = false;
    bool declared_ = false;
    int64_t textPosition_ = 0;
    int64_t rawPosition_ = 0;
};

// Parses a file into runs under parent: the document type follows from the
// file's name (ParseFlagsFromDocType), the whole text is read in one read and
// handed to the context. The results are those of HTMLParserContext::ParseString,
// except that an empty file parses (as an empty document) where an empty
// string is refused; ParseNoSource when there is no file. A style-sheet parse (styleSheetFlag)
// tells the document's style table that its style sheets are read anew.
int32_t ParseSource(HTMLParserContext& context, IParserTextFile* file, RunList* parent, int32_t flags,
                    int32_t options, int32_t styleSheetFlag = 0);
// The same with an explicit content model ("{SGML-HTML}" or BODY) and the
// encoding fixed or free to follow the page's declarations.
int32_t ParseSourceImpl(HTMLParserContext& context, IParserTextFile* file, RunList* parent, TagId contentModel,
                        int32_t flags, int32_t options, int32_t encodingFixed, int32_t styleSheetFlag = 0);

// Parse flags for a document of the given type or file name: bit 0x2 XML,
// 0x8 script text, 0x20 style sheet.
void ParseFlagsFromDocType(int32_t& flags, const std::u16string& name);
