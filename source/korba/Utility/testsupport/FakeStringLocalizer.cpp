#include "Utility/FakeStringLocalizer.h"

#include "base/WideCrt.h"

FakeStringLocalizer::FakeStringLocalizer() { SetStringLocalizer(this); }

FakeStringLocalizer::~FakeStringLocalizer()
{
    if (GetStringLocalizer() == this) SetStringLocalizer(nullptr);
}

bool FakeStringLocalizer::AddDictionary(const char16_t* path)
{
    added.emplace_back(path);
    auto it = available.find(path);
    if (it == available.end()) return false;
    for (const auto& entry : it->second) translations[entry.first] = entry.second;
    return true;
}

std::u16string FakeStringLocalizer::Translate(const char* utf8Key)
{
    auto it = translations.find(utf8Key);
    return it != translations.end() ? it->second : wcrt::Utf8ToUtf16(utf8Key);
}
