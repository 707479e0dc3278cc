#include "DocumentModel/UserMessages.h"

#include "DocumentModel/NeighbourServices.h"

#include <gtest/gtest.h>

namespace {

std::u16string FakeStrings(uint32_t id) {
    switch (id) {
    case 1: return u"Tag <%s> has attribute %ls.";
    case 2: return u"[%s|%s|%s|%s] 100%%";
    case 3: return u"%-4s|%3s|%.2s|%d";
    default: return u"";
    }
}

struct StringsInstalled : ::testing::Test {
    decltype(DocumentModelHooks().loadString) saved = DocumentModelHooks().loadString;
    StringsInstalled() { DocumentModelHooks().loadString = FakeStrings; }
    ~StringsInstalled() override { DocumentModelHooks().loadString = saved; }
};

TEST_F(StringsInstalled, ArgumentsAreShortenedPastTheLimit) {
    const std::u16string exact(128, u'a');
    const std::u16string longer = std::u16string(128, u'b') + std::u16string(72, u'c');
    struct Case {
        std::u16string arg, expected;
    } cases[] = {
        {u"", u""},
        {exact, exact},
        {exact + u"x", exact + u". . ."},
        {longer, std::u16string(128, u'b') + u". . ."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMessage2(1, u"TD", c.arg), u"Tag <TD> has attribute " + c.expected + u".");
    }
}

TEST_F(StringsInstalled, FormatsEveryArityInOrder) {
    EXPECT_EQ(FormatMessage1(2, u"a"), u"[a|||] 100%");
    EXPECT_EQ(FormatMessage3(2, u"a", u"b", u"c"), u"[a|b|c|] 100%");
    EXPECT_EQ(FormatMessage4(2, u"a", u"b", u"c", u"d"), u"[a|b|c|d] 100%");
    // Width, precision; a non-string conversion is left as written.
    EXPECT_EQ(FormatMessage3(3, u"x", u"y", u"zzz"), u"x   |  y|zz|%d");
}

TEST_F(StringsInstalled, MissingFormatStringGivesEmptyMessage) {
    EXPECT_EQ(LoadMessage(99), u"");
    EXPECT_EQ(FormatMessage1(99, u"anything"), u"");
    EXPECT_EQ(FormatMessage4(99, u"a", u"b", u"c", std::u16string(300, u'x')), u"");
    EXPECT_EQ(LoadMessage(1), u"Tag <%s> has attribute %ls.");
}

// Test-only mail component recording what it was asked.
struct FakeMail : IMailComponent {
    static inline bool available = true;
    static inline int answer = 1;
    static inline std::u16string attachment, subject;
    static inline uint32_t flags = 0;
    static inline int sends = 0;
    bool IsMailAvailable() override { return available; }
    void AddAttachment(const std::u16string& p) override { attachment = p; }
    void SetSubject(const std::u16string& s) override { subject = s; }
    int Send(uint32_t f) override {
        flags = f;
        ++sends;
        return answer;
    }
};

TEST(SendFileByMail, HandsTheFileToTheComposeWindow) {
    MailComponentFactory saved = MailComponentHook();
    MailComponentHook() = nullptr;
    EXPECT_EQ(SendFileByMail(u"C:\\s\\a.htm", u"Page"), 0);

    MailComponentHook() = [] { return std::unique_ptr<IMailComponent>(new FakeMail); };
    FakeMail::sends = 0;
    FakeMail::available = false;
    EXPECT_EQ(SendFileByMail(u"C:\\s\\a.htm", u"Page"), 0);
    EXPECT_EQ(FakeMail::sends, 0);

    FakeMail::available = true;
    for (int answer : {1, 0}) {
        FakeMail::answer = answer;
        EXPECT_EQ(SendFileByMail(u"C:\\s\\a.htm", u"Page"), answer);
    }
    EXPECT_EQ(FakeMail::attachment, u"C:\\s\\a.htm");
    EXPECT_EQ(FakeMail::subject, u"Page");
    EXPECT_EQ(FakeMail::flags, IMailComponent::ShowDialog | IMailComponent::LogonUI);
    MailComponentHook() = saved;
}

} // namespace
