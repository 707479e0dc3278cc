#pragma once
// The attribute side of the tag validator's check: an attribute as written in
// the page being checked (Attribute) and an attribute description of the
// validator's database (vAttribDesc) with the values allowed for it. The
// allowed values are the validator's value descriptions, owned by its value
// table; a description only points at them.

#include <cstdint>
#include <string>
#include <vector>

// One allowed value of the validator's value map. The validator supplies the
// matching rule (quoting, patterns, case).
class ValueValid {
public:
    virtual ~ValueValid() = default;
    virtual bool Matches(const std::u16string& value) const = 0;
    std::u16string GetNote() const { return note; }

    std::u16string text;
    bool isPattern = false;
    std::u16string note;
};

class Attribute {
public:
    Attribute(std::u16string name, int32_t line, int32_t start, int32_t end)
        : name(std::move(name)), line(line), start(start), end(end) {}
    virtual ~Attribute() = default;
    void SetValue(const std::u16string& newValue) { value = newValue; }

    std::u16string name;
    std::u16string value;
    int32_t line;
    int32_t start;
    int32_t end;
};

class vAttribDesc {
public:
    vAttribDesc(std::u16string name, std::u16string version) : name(std::move(name)), version(std::move(version)) {}

    void AddAllowedValue(const ValueValid* value) {
        if (value) allowedValues.push_back(value);
    }
    std::u16string GetVersion() const { return version; }
    // Whether some allowed value accepts the value; false for an empty list.
    bool MatchesAnyValue(const std::u16string& value) const;
    // Appends the allowed values, separated by ", " (a pattern by its note).
    void GetAllowedValuesText(std::u16string& text) const;

    std::u16string name;
    std::u16string version;
    std::vector<const ValueValid*> allowedValues;
};
