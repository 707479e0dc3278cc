#include "Utility/IntlEnvironment.h"

#include "base/CodePage.h"
#include "base/FileApi.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"
#include "resources/ResourceLoader.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

IntlEnvironment& DefaultEnvironment()
{
    static IntlEnvironment* instance = new IntlEnvironment;   // never destroyed: used at exit
    return *instance;
}

IntlEnvironment* g_environment = nullptr;

std::string UiLanguage()
{
    return PlatformConfig::Instance().UiLanguage();
}

struct LanguageRow {
    const char* prefix;   // "ja" or "zh_TW"
    uint16_t languageId;
    const char16_t* threeLetter;
    int charset;
};

// The most specific prefix must come first.
constexpr LanguageRow kLanguages[] = {
    {"zh_TW", 0x0404, u"cht", 136}, {"zh_HK", 0x0C04, u"cht", 136}, {"zh_MO", 0x1404, u"cht", 136},
    {"zh", 0x0804, u"chs", 134},    {"ja", 0x0411, u"jpn", 128},    {"ko", 0x0412, u"kor", 129},
    {"ru", 0x0419, u"rus", 204},    {"cs", 0x0405, u"cze", 238},    {"pl", 0x0415, u"pol", 238},
    {"tr", 0x041F, u"tur", 162},    {"de", 0x0407, u"deu", 0},      {"fr", 0x040C, u"fra", 0},
    {"es", 0x0C0A, u"esn", 0},      {"it", 0x0410, u"ita", 0},      {"nl", 0x0413, u"nld", 0},
    {"pt", 0x0416, u"ptb", 0},      {"sv", 0x041D, u"sve", 0},      {"en", 0x0409, u"enu", 0},
};

const LanguageRow& RowFor(const std::string& language)
{
    for (const auto& row : kLanguages) {
        const std::string_view prefix(row.prefix);
        if (language.compare(0, prefix.size(), prefix) == 0)
            return row;
    }
    return kLanguages[std::size(kLanguages) - 1];
}

std::u16string Widen(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

} // namespace

IntlEnvironment& GetIntlEnvironment()
{
    return g_environment ? *g_environment : DefaultEnvironment();
}

void SetIntlEnvironment(IntlEnvironment* environment)
{
    g_environment = environment;
}

int IntlEnvironment::GetNewDocumentCodePage()
{
    return 65001;
}

bool IntlEnvironment::GetUseDefaultEncodingPreference()
{
    return true;
}

int IntlEnvironment::GetMappedCodePage(int codePage)
{
    switch (codePage) {
    case 1200: case 1201: case 12000: case 12001: case 65001:
        return codePage;
    default:
        return codePage > 0 && IsValidCodePage(static_cast<UINT>(codePage)) ? codePage : 0;
    }
}

bool IntlEnvironment::IsBidirectionalLocale()
{
    const std::string language = UiLanguage();
    return language == "en_AE" || language == "en_IL";
}

bool IntlEnvironment::IsComInitialized()
{
    return true;
}

std::u16string IntlEnvironment::LoadAppString(UINT id)
{
    std::u16string text;
    if (res::LoadString(id, text) && !text.empty())
        return text;
    // No resource library loaded: the same answers from the configured language.
    const std::string language = UiLanguage();
    if (id == 2101)
        return RowFor(language).threeLetter;
    if (id == 3063)
        return u"lang" + Widen(language.substr(0, 2));
    if (id == 3)
        return u"Resources.dll";
    return {};
}

bool IntlEnvironment::IsLocaleInstalled(const std::u16string& locale)
{
    return res::HasResourceLibrary(locale, LoadAppString(3));
}

void IntlEnvironment::SetUILocale(const std::u16string&) {}

int IntlEnvironment::GetStockFontCharset()
{
    return RowFor(UiLanguage()).charset;
}

std::u16string IntlEnvironment::GetStockFontFaceName()
{
    return u"Sans Serif";
}

uint16_t IntlEnvironment::GetKeyboardLanguageId()
{
    return RowFor(UiLanguage()).languageId;
}

uint16_t IntlEnvironment::GetUserDefaultUILanguage()
{
    return RowFor(UiLanguage()).languageId;
}

int IntlEnvironment::SortLocalesByPreference(std::vector<std::u16string>& locales)
{
    // $LANGUAGE is the user's ordered list ("fr:en"); LANG adds one more preference.
    std::vector<std::string> preferred;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            preferred.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    preferred.push_back(UiLanguage());
    std::vector<std::u16string> ordered;
    for (const auto& want : preferred) {
        if (want.size() < 2)
            continue;
        const std::u16string wide = Widen(want);
        for (const auto& name : locales) {
            const bool exact = name == wide.substr(0, std::min<size_t>(wide.size(), 5));
            const bool sameLanguage = want.size() == 2 && name.compare(0, 2, wide) == 0;
            if ((exact || sameLanguage) && std::find(ordered.begin(), ordered.end(), name) == ordered.end())
                ordered.push_back(name);
        }
    }
    for (const auto& name : locales)
        if (std::find(ordered.begin(), ordered.end(), name) == ordered.end())
            ordered.push_back(name);
    locales = std::move(ordered);
    return 0;
}
