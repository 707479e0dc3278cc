#pragma once
// Reads extension data (the XML-like files in which server behaviours and
// similar extensions describe themselves) into a tree of extension-data
// records: one record per element, attribute and comment, each element's text
// appended to its record. Uses the markup lexer and nothing of the run tree or
// the tag rules.

#include "DocumentModel/ExtDataServices.h"
#include "DocumentModel/HTMLParserContext.h"

#include <cstdint>
#include <memory>
#include <string>

class EDMParserContext : public IHTMLParserContext {
public:
    explicit EDMParserContext(ExtData* root);
    ~EDMParserContext() override;

    // Both return the lexer's result, or -2 without a root.
    int32_t ParseString(const std::u16string& text);
    // file: a text file reader (GetLength in UTF-16 code units, Read of a
    // byte count answering the code units read; a read error throws).
    template <typename TextFile>
    int32_t ParseFile(TextFile& file);

    int32_t GetContextResult() override { return result_; }
    int32_t GetCodePage() override { return 65001; }
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t* name) override;
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    bool BeginText() override;
    bool FlushText() override;
    char16_t AddCharacter(char16_t character) override;
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override;
    bool EndParse() override;
    bool BeginCDATA() override;
    bool EndCDATA() override;
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

    int32_t LineCount() const { return lineCount_; }
    ExtData* CurrentRecord() const { return current_; }

private:
    static char16_t ReadChar(void* self);
    int32_t Parse(std::unique_ptr<char16_t[]> buffer, int32_t length);
    void MakeParentCurrent();

    std::unique_ptr<char16_t[]> input_;
    int32_t readIndex_ = 0;
    int32_t lineCount_ = 0;
    int32_t unitsRead_ = 0;
    int32_t inputLength_ = 0;
    int32_t result_ = 0;
    ExtData* root_;
    ExtData* current_;
    std::u16string text_;
    int32_t inCDATA_ = 0;
};

template <typename TextFile>
int32_t EDMParserContext::ParseFile(TextFile& file) {
    if (!root_) return -2;
    int64_t length = 0;
    std::unique_ptr<char16_t[]> buffer;
    int64_t read = 0;
    try {
        length = static_cast<int64_t>(file.GetLength());
        if (length < 0 || length > INT32_MAX - 1) length = 0;
        buffer.reset(new char16_t[static_cast<size_t>(length) + 1]);
        read = static_cast<int64_t>(file.Read(buffer.get(), static_cast<uint32_t>(length * 2)));
    } catch (...) {
        read = 0;
    }
    if (!buffer) buffer.reset(new char16_t[1]);
    if (read < 0 || read > length) read = 0;
    buffer[static_cast<size_t>(read)] = 0;
    return Parse(std::move(buffer), static_cast<int32_t>(read));
}
