#pragma once
// Messages of the validators: an error or a warning with its text, the line it
// refers to, two position fields and a category. XML data parsing collects the
// XML parser's complaints in this form so that they can be listed beside the
// validators' own results.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ErrorInterface {
public:
    ErrorInterface(std::u16string text, int32_t line, int32_t position, int32_t endPosition, int32_t category)
        : text(std::move(text)), line(line), position(position), endPosition(endPosition), category(category) {}
    virtual ~ErrorInterface() = default;
    virtual bool IsError() const = 0;

    std::u16string text;
    int32_t line;
    int32_t position;
    int32_t endPosition;
    int32_t category;
};

class vError : public ErrorInterface {
public:
    using ErrorInterface::ErrorInterface;
    bool IsError() const override { return true; }
};

class vWarning : public ErrorInterface {
public:
    using ErrorInterface::ErrorInterface;
    bool IsError() const override { return false; }
};

using ValidatorMessageList = std::vector<std::unique_ptr<ErrorInterface>>;
// Messages per input, keyed by the input's system identifier.
using ValidatorMessageMap = std::map<std::u16string, ValidatorMessageList>;
