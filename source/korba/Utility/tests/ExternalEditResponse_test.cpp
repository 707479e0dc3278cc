#include "Utility/ExternalEditResponse.h"
#include "Utility/URLHelpers.h"
#include "Fundament/Transcoder.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RecordingOwner : ExternalEditSession::Owner {
    int finished = 0;
    int takenBack = 0;
    std::u16string dropped;
    void Finish() override { ++finished; }
    void DropInPlaceImageSession(const CString& link) override { dropped = static_cast<const char16_t*>(link); }
    void TakeBackTemporaryDocument() override { ++takenBack; }
};

std::u16string S(const CString& text)
{
    return static_cast<const char16_t*>(text);
}

} // namespace

TEST(ResponseLineTest, ScansLikeTheWideScanFormat)
{
    const std::u16string longPath(300, u'p');
    const struct { std::u16string line; int fields; const char16_t* word; const char16_t* action; std::u16string path; } cases[] = {
        {u"QF U \"C:\\img\\a.png\"", 3, u"QF", u"U", u"C:\\img\\a.png"},
        {u"  QF\tDone   \"C:\\with space\\b.gif\" trailing", 3, u"QF", u"Done", u"C:\\with space\\b.gif"},
        {u"QF C", 2, u"QF", u"C", u""},
        {u"QF U C:\\unquoted.png", 2, u"QF", u"U", u""},
        {u"QF U \"\"", 2, u"QF", u"U", u""},
        {u"QF", 1, u"QF", u"", u""},
        {u"   ", -1, u"", u"", u""},
        {u"QF U \"" + longPath + u"\"", 3, u"QF", u"U", longPath.substr(0, 259)},
        {std::u16string(40, u'w') + u" U", 2, nullptr, u"wwwwwwwww", u""},  // the word runs over
    };
    for (const auto& c : cases) {
        char16_t word[kResponseWordSize] = {}, action[kResponseWordSize] = {}, path[kResponsePathSize] = {};
        EXPECT_EQ(ScanResponseLine(c.line.c_str(), word, action, path), c.fields);
        if (c.word)
            EXPECT_EQ(std::u16string(word), c.word);
        EXPECT_EQ(std::u16string(action), c.action);
        EXPECT_EQ(std::u16string(path), c.path);
    }
}

TEST(ExternalEditSessionTest, ReadsTheLastLineAndRecordsRenames)
{
    TestFolder folder;
    FakeUtilityServices services;
    // The document lives in the test folder; the edited image is img/a.png beside it.
    CString documentFolderUrl;
    LocalPathToFileURL(folder.win.c_str(), documentFolderUrl);
    ExternalEditSession session(documentFolderUrl, u"", u"img/a.png");
    const std::u16string original = S(session.OriginalLink());
    ASSERT_FALSE(original.empty());
    EXPECT_NE(original.find(u"img/a.png"), std::u16string::npos);

    const std::u16string response = folder.Win(u"response.txt");
    RecordingOwner owner;
    WriteHostFile(folder.Host("response.txt"),
                  "QF U \"" + folder.Host("ignored.png") + "\"\n   QF U \"" +
                      std::string(VX::Transcoder::asUTF8(folder.Win(u"img\\renamed.png"))) + "\"\n\n  \n");
    EXPECT_TRUE(session.ReadResponse(response.c_str(), owner));
    EXPECT_EQ(owner.finished, 0);
    EXPECT_EQ(owner.takenBack, 1);
    EXPECT_NE(S(session.NewLink()).find(u"img/renamed.png"), std::u16string::npos);

    CString oldPath, newPath;
    EXPECT_TRUE(session.TakeNewLink(oldPath, newPath));
    EXPECT_EQ(S(oldPath), folder.Win(u"img\\a.png"));
    EXPECT_EQ(S(newPath), folder.Win(u"img\\renamed.png"));
    EXPECT_FALSE(session.TakeNewLink(oldPath, newPath));

    // Closing without a path goes back to the original link and ends the edit.
    WriteHostFile(folder.Host("response.txt"), "QF close\n");
    EXPECT_FALSE(session.ReadResponse(response.c_str(), owner));
    EXPECT_EQ(owner.finished, 1);
    EXPECT_EQ(S(session.NewLink()), original);

    // Done with the same file: the in-place session goes, nothing to rename, the edit ends.
    ExternalEditSession done(documentFolderUrl, u"", u"img/a.png");
    RecordingOwner doneOwner;
    WriteHostFile(folder.Host("response.txt"),
                  "QF d \"" + std::string(VX::Transcoder::asUTF8(folder.Win(u"img\\a.png"))) + "\"\n");
    EXPECT_TRUE(done.ReadResponse(response.c_str(), doneOwner));
    EXPECT_EQ(doneOwner.finished, 1);
    EXPECT_EQ(doneOwner.dropped, original);
    EXPECT_TRUE(S(done.NewLink()).empty());

    // A response file the editor never wrote ends the edit; an empty one does not.
    RecordingOwner missingOwner;
    EXPECT_FALSE(done.ReadResponse(folder.Win(u"never.txt").c_str(), missingOwner));
    EXPECT_EQ(missingOwner.finished, 1);
    WriteHostFile(folder.Host("response.txt"), "\n \n");
    EXPECT_FALSE(done.ReadResponse(response.c_str(), missingOwner));
    EXPECT_EQ(missingOwner.finished, 1);
    WriteHostFile(folder.Host("response.txt"), "QF X \"a\"\nunparsable\n");
    EXPECT_TRUE(done.ReadResponse(response.c_str(), missingOwner));
}
