// An in-memory localiser: dictionaries are lists of key/translation pairs given by path.
// Installs itself for its lifetime.
#pragma once

#include "Utility/StringTables.h"

#include <map>
#include <string>
#include <vector>

class FakeStringLocalizer : public StringLocalizer {
public:
    FakeStringLocalizer();
    ~FakeStringLocalizer() override;

    // Dictionaries that AddDictionary can load, by full path.
    std::map<std::u16string, std::map<std::string, std::u16string>> available;
    // Loaded translations (AddDictionary merges into these).
    std::map<std::string, std::u16string> translations;
    std::vector<std::u16string> added;

    bool AddDictionary(const char16_t* path) override;
    std::u16string Translate(const char* utf8Key) override;
};
