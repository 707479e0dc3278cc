#pragma once
// What an XML data parse learned about one element declaration: the names of
// the attributes seen on its elements, in the order first met. Shared between
// the parse handler and whoever reads the results after the parse.

#include <algorithm>
#include <string>
#include <vector>

class ParsedXmlElement {
public:
    // The declaration belongs to the parser's grammar and may be gone once the
    // parser is; the element's name stays readable.
    ParsedXmlElement(const void* declaration, std::u16string name)
        : declaration_(declaration), name_(std::move(name)) {}

    const void* Declaration() const { return declaration_; }
    const std::u16string& Name() const { return name_; }
    const std::vector<std::u16string>& AttributeNames() const { return attributeNames_; }
    bool HasAttributeName(const std::u16string& name) const {
        return std::find(attributeNames_.begin(), attributeNames_.end(), name) != attributeNames_.end();
    }
    void AddAttributeName(const std::u16string& name) {
        if (!HasAttributeName(name)) attributeNames_.push_back(name);
    }

private:
    const void* declaration_;
    std::u16string name_;
    std::vector<std::u16string> attributeNames_;
};
