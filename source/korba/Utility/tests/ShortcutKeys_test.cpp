#include "Utility/KeyboardLayout.h"
#include "Utility/ShortcutKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Key = TableKeyboardLayout::Key;

std::vector<Key> Digits(const char16_t* shifted)
{
    std::vector<Key> keys;
    for (int d = 0; d < 10; ++d) {
        keys.push_back({static_cast<char16_t>(u'0' + d), static_cast<uint8_t>('0' + d), 0});
        if (shifted[d] != u' ')
            keys.push_back({shifted[d], static_cast<uint8_t>('0' + d), 1});
    }
    return keys;
}

std::vector<Key> With(std::vector<Key> keys, std::initializer_list<Key> more)
{
    keys.insert(keys.end(), more);
    return keys;
}

// Small models of real layouts: the characters the checks below depend on.
const TableKeyboardLayout kGerman(0x04070407u, u"de-DE",
    With(Digits(u"=!\"\u00A7$%&/()"), {{u'@', 'Q', 6}, {u'{', '7', 6}, {u'[', '8', 6}, {u']', '9', 6},
                                       {u'}', '0', 6}, {u'?', 0xDB, 1}, {u'\\', 0xDB, 6}, {u'+', 0xBB, 0},
                                       {u'*', 0xBB, 1}, {u'~', 0xBB, 6}, {u'^', 0xDC, 0}, {u'<', 0xE2, 0},
                                       {u'>', 0xE2, 1}, {u',', 0xBC, 0}, {u';', 0xBC, 1}, {u'.', 0xBE, 0},
                                       {u':', 0xBE, 1}, {u'-', 0xBD, 0}, {u'_', 0xBD, 1}}),
    {0xDC});
const TableKeyboardLayout kSwissGerman(0x08070807u, u"de-CH",
    With(Digits(u"=+\"*\u00E7%&/()"), {{u'@', '2', 6}, {u'#', '3', 6}, {u'-', 0xBD, 0}, {u'_', 0xBD, 1}}));
const TableKeyboardLayout kIcelandic(0x040F040Fu, u"is-IS", Digits(u"=!\"#$%&/()"));
const TableKeyboardLayout kDanish(0x04060406u, u"da-DK", Digits(u"=!\"#\u00A4%&/()"));
const TableKeyboardLayout kHebrew(0x040D040Du, u"he-IL", With(Digits(u")!@#$%^&*("), {{u'[', 0xDB, 0}, {u']', 0xDD, 0}}));
const TableKeyboardLayout kGreek(0x04080408u, u"el-GR", With(Digits(u")!@#$%^&*("), {{u'<', 0xE2, 0}, {u'>', 0xE2, 1}}));
const TableKeyboardLayout kChinese(0x08040804u, u"zh-SG", With(Digits(u")!@#$%^&*("), {{u'`', 0xC0, 0}}));

struct ShortcutTest : ::testing::Test {
    void TearDown() override
    {
        SetKeyboardLayout(nullptr);
        ClearKeyNameTranslations();
    }
    static int Reason(char16_t key, bool ctrl, bool alt, bool shift)
    {
        int reason = -1;
        const bool rejected = CheckShortcutKey(key, ctrl, alt, shift, reason);
        EXPECT_EQ(rejected, reason != 0);
        return reason;
    }
};

} // namespace

TEST_F(ShortcutTest, NormalizesModifierOrder)
{
    const struct { const char16_t* in; const char16_t* out; } cases[] = {
        {u"Shift+Ctrl+A", u"Ctrl+Shift+A"}, {u"Cmd++", u"Cmd++"}, {u"F5", u"F5"},
        {u"Alt+Shift+Cmd+F2", u"Cmd+Alt+Shift+F2"}, {u"Opt+Shift++", u"Opt+Shift++"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(NormalizeShortcut(c.in)), c.out) << std::string(c.in, c.in + 3);
}

TEST_F(ShortcutTest, ConvertsBetweenStoreAndDisplayForms)
{
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Cmd+Opt+S", u"display")), u"Ctrl+Alt+S");
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Ctrl+Alt+S", u"store")), u"Cmd+Opt+S");
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Ctrl+S", u"Display")), u"Ctrl+S");

    AddKeyNameTranslation(u"Cmd+Shift+Z", u"Strg+Umschalt+Z");
    CString out;
    EXPECT_TRUE(StoreToDisplayShortcut(u"Shift+Cmd+Z", out, false));
    EXPECT_EQ(std::u16string(out), u"Strg+Umschalt+Z");
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Strg+Umschalt+Z", u"store")), u"Cmd+Shift+Z");
    EXPECT_FALSE(RemoveKeyNameTranslation(u"Strg+Z"));
    EXPECT_TRUE(RemoveKeyNameTranslation(u"Strg+Umschalt+Z"));
    EXPECT_FALSE(StoreToDisplayShortcut(u"Cmd+Shift+Z", out, false));
    EXPECT_EQ(std::u16string(out), u"Cmd+Shift+Z");

    // A shortcut the layout cannot use is emptied.
    SetKeyboardLayout(&kGerman);
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Cmd+Opt+Q", u"display")), u"");
    EXPECT_EQ(std::u16string(ConvertShortcut(u"Cmd+Opt+S", u"display")), u"Ctrl+Alt+S");
}

TEST_F(ShortcutTest, LayoutChecksGiveTheirReasons)
{
    const struct { const KeyboardLayout* layout; char16_t key; bool ctrl, alt, shift; int reason; } cases[] = {
        {nullptr, u'S', true, true, false, ShortcutUsable},
        {nullptr, u'!', true, false, false, ShortcutShiftMismatch},
        {nullptr, u'1', true, false, true, ShortcutUsable},
        {&kGerman, u'Q', true, true, false, ShortcutAltGrCollision},
        {&kGerman, u'E', true, true, false, ShortcutAltGrCollision},
        {&kGerman, u'S', true, true, false, ShortcutUsable},
        {&kGerman, u'^', true, false, false, ShortcutDeadKey},
        {&kGerman, u'[', true, false, false, ShortcutAltGrCollision},
        {&kGerman, u'[', true, true, true, ShortcutUsable},
        {&kGerman, u'|', true, false, false, ShortcutCharacterMissing},
        {&kSwissGerman, u'Q', true, true, false, ShortcutUsable},
        {&kSwissGerman, u'5', true, true, false, ShortcutAltGrCollision},
        {&kSwissGerman, u'2', true, true, false, ShortcutAltGrCollision},
        {&kIcelandic, u'3', true, true, false, ShortcutUsable},
        {&kDanish, u'3', true, true, false, ShortcutAltGrCollision},
        {&kDanish, u'[', true, false, false, ShortcutCharacterMissing},
        {&kChinese, u'`', true, false, false, ShortcutCtrlGraveOnEastAsian},
    };
    for (const auto& c : cases) {
        SetKeyboardLayout(c.layout);
        EXPECT_EQ(Reason(c.key, c.ctrl, c.alt, c.shift), c.reason)
            << GetKeyboardLayout().GetLanguageName().size() << " key " << char(c.key);
    }
}

TEST_F(ShortcutTest, KeysAndLocaleNamesFollowTheLayout)
{
    int key = 0;
    bool shift = false, ctrlAlt = false;
    SetKeyboardLayout(&kHebrew);
    GetKeyForCharacter(u'[', key, shift, ctrlAlt);
    EXPECT_EQ(key, 221);
    SetKeyboardLayout(&kGreek);
    GetKeyForCharacter(u'<', key, shift, ctrlAlt);
    EXPECT_EQ(key, 188);
    EXPECT_TRUE(shift);
    GetKeyForCharacter(u'>', key, shift, ctrlAlt);
    EXPECT_EQ(key, 190);
    SetKeyboardLayout(&kGerman);
    GetKeyForCharacter(u'@', key, shift, ctrlAlt);
    EXPECT_EQ(key, 'Q');
    EXPECT_TRUE(ctrlAlt);
    EXPECT_EQ(LookupShiftedKeyChar(0xBB), u'*');
    GetKeyForCharacter(u'|', key, shift, ctrlAlt);
    EXPECT_EQ(key, -1);

    const TableKeyboardLayout turkishF(0xF014041Fu, u"tr-TR", {});
    const TableKeyboardLayout polishPro(0x04150415u, u"pl-PL", {});
    const TableKeyboardLayout belgian(0x080C080Cu, u"fr-BE", {});
    const struct { const KeyboardLayout* layout; const char16_t* name; } names[] = {
        {nullptr, u"en-us"}, {&kGerman, u"de-de"}, {&kHebrew, u"he-il"}, {&turkishF, u"tr-f"},
        {&polishPro, u"pl-pro"}, {&belgian, u"nl-be"}, {&kChinese, u"zh-cn"},
    };
    for (const auto& n : names) {
        SetKeyboardLayout(n.layout);
        CString name;
        EXPECT_TRUE(GetKeyboardLocaleName(name, true));
        EXPECT_EQ(std::u16string(name), n.name);
    }
}
