// Test stand-in for the preferences, the application object and the desktop, with every
// answer settable. Installs itself for its lifetime and resets the international layer.
#pragma once

#include "Utility/IntlEnvironment.h"

#include <set>
#include <string>
#include <vector>

class FakeIntlEnvironment : public IntlEnvironment {
public:
    FakeIntlEnvironment();
    ~FakeIntlEnvironment() override;

    int GetNewDocumentCodePage() override { return newDocumentCodePage; }
    bool GetUseDefaultEncodingPreference() override { return useDefaultEncoding; }
    int GetMappedCodePage(int codePage) override { return IntlEnvironment::GetMappedCodePage(codePage); }
    bool IsBidirectionalLocale() override { return bidirectional; }
    bool IsComInitialized() override { return comInitialized; }
    std::u16string LoadAppString(UINT id) override;
    bool IsLocaleInstalled(const std::u16string& locale) override { return installed.count(locale) != 0; }
    void SetUILocale(const std::u16string& locale) override { uiLocale = locale; }
    int GetStockFontCharset() override { return charset; }
    std::u16string GetStockFontFaceName() override { return fontFace; }
    uint16_t GetKeyboardLanguageId() override { return keyboardLanguage; }
    uint16_t GetUserDefaultUILanguage() override { return uiLanguage; }
    int SortLocalesByPreference(std::vector<std::u16string>& locales) override;

    // Sets the interface's character set and the matching language strings.
    void UseInterface(int charset, const std::u16string& threeLetter, const std::u16string& twoLetter);

    int newDocumentCodePage = 65001;
    bool useDefaultEncoding = true;
    bool bidirectional = false;
    bool comInitialized = true;
    int charset = 0;
    std::u16string language3 = u"enu";
    std::u16string language2 = u"en";
    std::u16string fontFace = u"Test Sans";
    uint16_t keyboardLanguage = 0x0409;
    uint16_t uiLanguage = 0x0409;
    std::set<std::u16string> installed;
    std::vector<std::u16string> preferredLocales;
    std::u16string uiLocale;
};
