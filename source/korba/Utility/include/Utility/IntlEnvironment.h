// What the international layer and the text-file classes need from the rest of the program:
// preferences, the application object, its string resources and the desktop. The application
// installs its own implementation at start-up; until then the defaults below answer with the
// preferences' default values and facts taken from PlatformConfig.
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <vector>

class IntlEnvironment {
public:
    virtual ~IntlEnvironment() = default;

    // "Default Encoding" as the encodings table accepts it (default 65001).
    virtual int GetNewDocumentCodePage();
    // "Use default encoding when opening files without a specified encoding" (default on).
    virtual bool GetUseDefaultEncodingPreference();
    // The code page stored in the encodings table for a code page, 0 when it has no entry.
    virtual int GetMappedCodePage(int codePage);
    // "Bidirectional Locale".
    virtual bool IsBidirectionalLocale();

    // The application object: whether the conversion services may be created at all.
    virtual bool IsComInitialized();
    // A string of the localised resource library (2101: three-letter language code such as
    // "jpn"; 3063: a text whose units 4 and 5 are the two-letter language code).
    virtual std::u16string LoadAppString(UINT id);
    virtual bool IsLocaleInstalled(const std::u16string& locale);
    // Stores the chosen locale into the application's two user-interface locale fields.
    virtual void SetUILocale(const std::u16string& locale);

    // The desktop: character set and face of the stock user-interface font, the language of
    // the keyboard layout and of the user's interface, and the user's language order.
    virtual int GetStockFontCharset();
    virtual std::u16string GetStockFontFaceName();
    virtual uint16_t GetKeyboardLanguageId();
    virtual uint16_t GetUserDefaultUILanguage();
    // Orders the names by the user's preferred languages; names the user did not ask for
    // keep their order behind the preferred ones. Returns a status for the log (0 = done).
    virtual int SortLocalesByPreference(std::vector<std::u16string>& locales);
};

// The installed environment (never null). Passing null restores the defaults. The caller
// keeps ownership.
IntlEnvironment& GetIntlEnvironment();
void SetIntlEnvironment(IntlEnvironment* environment);
