#include "Utility/LinkFileSelection.h"

#include "TestFolder.h"

#include "Fundament/Transcoder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::u16string Text(const CString& s) { return static_cast<const char16_t*>(s); }

} // namespace

TEST(LinkFileFilters, EntriesAndKinds)
{
    FileTypeFilter filter;
    AddFileFilter(filter, u"Images", u"*.gif;*.png|GIFf;PNG ");
    AddFileFilter(filter, u"Any", u"*.x");
    AddAllFilesFilter(filter, 99999);   // a string the library does not have: empty description
    EXPECT_EQ(filter.count, 3);
    EXPECT_EQ(Text(filter.text),
              u"Images (*.gif;*.png)|*.gif;*.png|GIFf;PNG |Any (*.x)|*.x| (*.*)|*.*|****||");

    struct Case {
        int kind;
        const char16_t* link;
        int count;
        bool save;
        const char16_t* extension;
        const char16_t* contains;
        bool allFiles;
    } cases[] = {
        {0, u"", 2, false, u"", u"*.gif;*.jpg;*.jpeg;*.png;*.svg;*.psd|GIFf;JPEG;PNG ;8BIM|", true},
        {2, u"", 2, true, u".gif", u"*.psd", true},
        {3, u"images/photo.PNG", 1, true, u".PNG", u"(*.png)|*.png|PNG |", false},
        {3, u"a.gif?x=1", 1, true, u".gif", u"(*.gif)|*.gif|GIFf|", false},
        {3, u"a.bmp", 1, true, u".bmp", u"(*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG|", false},
        {9, u"", 1, false, u"", u"(*.*)|*.*|****||", true},
        {15, u"", 4, false, u"", u"*.aam|****|", true},
        {18, u"", 2, true, u".css", u"*.css|TEXT|", true},
        {24, u"", 2, false, u"", u"*.fla|SPA |", true},
    };
    for (const auto& c : cases) {
        const BrowseKindSetup setup = GetBrowseKindSetup(c.kind, CString(c.link));
        const std::u16string text = Text(setup.filter.text);
        EXPECT_EQ(setup.filter.count, c.count) << c.kind;
        EXPECT_EQ(setup.saveDialog, c.save) << c.kind;
        EXPECT_EQ(Text(setup.defaultExtension), c.extension) << c.kind;
        EXPECT_NE(text.find(c.contains), std::u16string::npos) << c.kind;
        EXPECT_EQ(text.find(u"*.*|****") != std::u16string::npos, c.allFiles) << c.kind;
    }
    EXPECT_TRUE(GetBrowseKindSetup(8, CString()).extraOption);
    EXPECT_FALSE(GetBrowseKindSetup(9, CString()).extraOption);

    // A caller's list: "description (patterns)|patterns|types|" items, empty ones skipped.
    const CString items[] = {CString(u"Scripts (*.js)|*.js|TEXT|"), CString(u""), CString(u"*.txt|TEXT")};
    const BrowseKindSetup custom = GetBrowseKindSetup(26, CString(), items, 3);
    EXPECT_EQ(custom.filter.count, 2);
    EXPECT_EQ(Text(custom.filter.text), u"Scripts (*.js)|*.js|TEXT| (*.txt)|*.txt|TEXT|");
}

TEST(LinkFileFilters, FolderMemoryPerKind)
{
    SetRememberedBrowseFolder(10, CString(u"C:\\maps\\"));
    EXPECT_EQ(Text(GetRememberedBrowseFolder(11)), u"C:\\maps\\");
    EXPECT_EQ(Text(RecallBrowseFolder(11, 0)), u"C:\\maps\\");
    EXPECT_EQ(Text(RecallBrowseFolder(11, 2)), u"") << "mode 2 reads nothing";
    EXPECT_EQ(Text(RecallBrowseFolder(11, 1)), u"") << "mode 1 only stores";

    RememberBrowseFolder(7, 2, CString(u"C:\\pages\\"));
    EXPECT_EQ(Text(GetLastBrowseFolder()), u"C:\\pages\\");
    EXPECT_EQ(Text(GetRememberedBrowseFolder(7)), u"");
    RememberBrowseFolder(7, 1, CString(u"C:\\pages\\"));
    EXPECT_EQ(Text(GetRememberedBrowseFolder(7)), u"C:\\pages\\");
    EXPECT_EQ(Text(GetRememberedBrowseFolder(27)), u"");
}

TEST(LinkFileFilters, MediaKinds)
{
    struct { const char16_t* path; int kind; bool result; } cases[] = {
        {u"C:\\m\\movie.SWF", 22, true},  {u"movie.swf", 21, false}, {u"movie.dcr", 21, true},
        {u"clip.fla", 24, true},          {u"clip.fla", 22, false},  {u"movie.sw", 22, false},
        {u"", 22, false},                 {u"movie.swf", 3, false},  {u"C:\\a.b\\noext", 22, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileOfMediaKind(c.path, c.kind), c.result) << VX::Transcoder::asUTF8(c.path) << " " << c.kind;
}

TEST(LinkFileCopy, CopiesTheFileAndItsDesignNote)
{
    struct Prompts : CopyPrompts {
        bool answer = true;
        int asked = 0;
        std::vector<std::u16string> errors;
        bool ConfirmReplace(const CString&) override { return ++asked, answer; }
        void ShowCopyError(const CString& message) override { errors.push_back(Text(message)); }
    } prompts;
    SetCopyPrompts(&prompts);
    TestFolder folder;
    boost::filesystem::create_directories(folder.host / "src" / "_notes");
    boost::filesystem::create_directories(folder.host / "site" / "_notes");
    boost::filesystem::create_directories(folder.host / "bare");
    std::ofstream((folder.host / "src" / "a.gif").string()) << "GIF";
    std::ofstream((folder.host / "src" / "_notes" / "a.gif.mno").string()) << "note";

    ASSERT_TRUE(CopyFileWithDesignNote(folder.Win(u"src\\a.gif").c_str(), folder.Win(u"site\\copy").c_str(), false));
    EXPECT_EQ(ReadHostFile(folder.Host("site/copy.gif")), "GIF");
    EXPECT_EQ(ReadHostFile(folder.Host("site/_notes/copy.gif.mno")), "note");
    EXPECT_EQ(prompts.asked, 0);

    // Replacing the file so named is asked first; no declines the copy.
    prompts.answer = false;
    EXPECT_FALSE(CopyFileWithDesignNote(folder.Win(u"src\\a.gif").c_str(), folder.Win(u"site\\copy").c_str(), false));
    EXPECT_EQ(prompts.asked, 1);

    // The destination's notes folder is never created.
    ASSERT_TRUE(CopyFileWithDesignNote(folder.Win(u"src\\a.gif").c_str(), folder.Win(u"bare\\b.gif").c_str(), false));
    EXPECT_FALSE(boost::filesystem::exists(folder.host / "bare" / "_notes"));

    // A failure is shown with the platform's error number.
    EXPECT_FALSE(CopyFileWithDesignNote(folder.Win(u"src\\none.gif").c_str(), folder.Win(u"site\\x.gif").c_str(), true));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors[0].find(u" 2: "), std::u16string::npos) << VX::Transcoder::asUTF8(prompts.errors[0]);
    SetCopyPrompts(nullptr);
}
