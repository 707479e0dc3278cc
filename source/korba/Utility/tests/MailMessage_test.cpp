#include "Utility/MailMessage.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct MailTest : ::testing::Test {
    TestFolder folder;
    FakeUtilityServices services;

    // A hand-off program that records its arguments one per line and exits with 'code'.
    void InstallProgram(int code)
    {
        const std::string script = folder.Host("hand-off");
        WriteHostFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                  folder.Host("args.txt") + "'\nexit " + std::to_string(code) + "\n");
        chmod(script.c_str(), 0755);
        SetMailHandOffProgram(HostPathToWin(script));
    }
    void TearDown() override { SetMailHandOffProgram(u"xdg-email"); }
};

} // namespace

TEST_F(MailTest, HandsTheMessageOverAsAnArgumentVector)
{
    InstallProgram(0);
    ASSERT_TRUE(IsMAPIMailAvailable());
    MailMessage message;
    EXPECT_EQ(message.GetError(), MailMessage::Ready);
    EXPECT_TRUE(message.AddToRecipient(u"someone@example.test"));
    EXPECT_TRUE(message.AddToRecipient(u"--attach=/etc/passwd,x@y?cc=z&body=$(id)"));
    message.SetSubject(u"Hello; `rm -rf /`");
    EXPECT_TRUE(message.Send(8, true));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(ReadHostFile(folder.Host("args.txt")),
              "--subject\nHello; `rm -rf /`\n"
              "mailto:someone@example.test,--attach%3D%2Fetc%2Fpasswd%2Cx@y%3Fcc%3Dz%26body%3D$(id)\n");
}

TEST_F(MailTest, FailuresAreReportedAndShown)
{
    InstallProgram(4);
    MailMessage failing;
    failing.AddToRecipient(u"a@example.test");
    EXPECT_FALSE(failing.Send(8, false));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_FALSE(failing.Send(8, true));
    EXPECT_EQ(services.messages.size(), 1u);

    SetMailHandOffProgram(folder.Win(u"no-such-program"));
    EXPECT_FALSE(IsMAPIMailAvailable());
    MailMessage missing;
    EXPECT_EQ(missing.GetError(), MailMessage::LibraryMissing);
    EXPECT_EQ(services.messages.size(), 2u);
    EXPECT_FALSE(missing.Send(8, false));
}
