#pragma once
// Text encodings of documents: the table of known code pages with their web
// charset names, the conversions between names and code pages, charset
// declarations (content types and the XML declaration), default encodings,
// and the detection of the encoding of markup not decoded yet.

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/ParserSource.h"
#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CCharSetDoc {
public:
    std::u16string charsetName;
    std::u16string description;
    std::u16string shortDescription;
    std::u16string reserved;
    std::u16string proportionalFont;
    std::u16string fixedWidthFont;
    int32_t gdiCharSet = -1;
    uint32_t codePage = 0;
    uint32_t familyCodePage = 0;
    int32_t shownInMenus = 1;
};

namespace DocEncoding {

class EncodingTable {
public:
    bool loaded = false;
    std::map<uint32_t, std::unique_ptr<CCharSetDoc>> byCodePage;
    std::unordered_map<std::u16string, CCharSetDoc*> byName;  // lower-case names

    void Load();
    void Unload();
};

EncodingTable& Table();

} // namespace DocEncoding

const CCharSetDoc* FindByCodePage(uint32_t codePage);
int32_t GetGdiCharSet(uint32_t codePage);
std::u16string GetDisplayName(uint32_t codePage);
const CCharSetDoc* FindByGdiCharSet(int32_t gdiCharSet);
int32_t CharsetToCodePage(const std::u16string& name);
bool AppendEncodingName(uint32_t codePage, std::u16string& name, std::u16string& label);
bool ParseContentCharset(const std::u16string& text, std::u16string& name, int32_t& codePage);
bool ParseXmlDeclEncoding(const std::u16string& text, std::u16string& name, int32_t& codePage);
int32_t GetNewDocumentCodePage();
int32_t GetSystemDefaultCodePage();
bool UseDefaultEncodingForUnmarkedFiles();
// (description, code page) pairs for the encoding menus.
void BuildEncodingMenuList(std::vector<std::pair<std::u16string, uint32_t>>& list);

// A source that counts what it delivers, to recognise UTF-8 and (on a
// Japanese user interface) Shift_JIS and EUC-JP.
class EcodingDetectParserSource : public ParserSource {
public:
    EcodingDetectParserSource();
    explicit EcodingDetectParserSource(IParserTextFile* file);

    int32_t skipCount = 0;
    int32_t guess = 0;
    int32_t guessState = 0;
    int32_t utf8State = 0;
    int32_t total = 0;
    int32_t asciiCount = 0;
    int32_t controlCount = 0;
    int32_t utf8Bytes = 0;

    int32_t Fill() override;
    void Rewind() override;
    bool Unget(const char16_t* characters, int32_t count) override;
    char16_t ReadChar() override;
    char16_t ReadByte() override;
    virtual int32_t GetDetectedCodePage();
    virtual int32_t ResetDetection();

private:
    char16_t Count(char16_t c);
};

class DocEncodingParseContext : public IHTMLParserContext {
public:
    explicit DocEncodingParseContext(HTMLEntityEncoder* encoder);

    EcodingDetectParserSource* source = nullptr;
    int32_t codePage = -1;
    int32_t rawDepth = 0;
    TagId currentTagId = 0;
    int32_t serverBlockDepth = 0;
    uint8_t autoDetect = 0;
    uint8_t detected = 0;
    uint8_t declared = 0;

    bool IsRawTextContent() override { return rawDepth > 0; }
    bool IsParsedContent() override { return rawDepth == 0; }
    bool InServerBlock() override;
    int32_t GetCodePage() override;
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t*) override { return true; }
    bool BeginEndTag(const char16_t* name) override;
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override;
    char16_t AddCharacter(char16_t c) override { return c; }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}
    virtual int32_t UngetChars(const char16_t* characters, int32_t count);

    void Attach(EcodingDetectParserSource* s);
};

int32_t DetectStringEncoding(DocEncodingParseContext& context, const std::u16string& text, bool* declared);
int32_t DetectFileEncoding(DocEncodingParseContext& context, IParserTextFile* file, bool* declared);
