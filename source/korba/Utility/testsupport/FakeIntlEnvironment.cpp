#include "Utility/FakeIntlEnvironment.h"

#include "Utility/IntlUtil.h"

#include <algorithm>

FakeIntlEnvironment::FakeIntlEnvironment()
{
    SetIntlEnvironment(this);
    ResetIntlForTesting();
}

FakeIntlEnvironment::~FakeIntlEnvironment()
{
    SetIntlEnvironment(nullptr);
    ResetIntlForTesting();
}

std::u16string FakeIntlEnvironment::LoadAppString(UINT id)
{
    if (id == 2101)
        return language3;
    if (id == 3063)
        return u"ui: " + language2;
    return {};
}

int FakeIntlEnvironment::SortLocalesByPreference(std::vector<std::u16string>& locales)
{
    std::stable_sort(locales.begin(), locales.end(), [&](const std::u16string& a, const std::u16string& b) {
        auto rank = [&](const std::u16string& s) {
            const auto it = std::find(preferredLocales.begin(), preferredLocales.end(), s);
            return it == preferredLocales.end() ? preferredLocales.size() : size_t(it - preferredLocales.begin());
        };
        return rank(a) < rank(b);
    });
    return 0;
}

void FakeIntlEnvironment::UseInterface(int cs, const std::u16string& three, const std::u16string& two)
{
    charset = cs;
    language3 = three;
    language2 = two;
    ResetIntlForTesting();
    InitIntl();
}
