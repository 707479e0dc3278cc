#include "Utility/ExtDocTemplate.h"
#include "Utility/KorbaValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

struct RecordingDocument : ExtMenuDocument {
    void DeleteContents() override { g_events.push_back("doc:delete-contents"); }
    void OnCloseDocument() override { g_events.push_back("doc:close"); }
};

struct RecordingMenu : ExtTemplateMenu {
    explicit RecordingMenu(std::string n) : name(std::move(n)) {}
    ~RecordingMenu() override { g_events.push_back(name + ":deleted"); }
    void DestroyMenu() override { g_events.push_back(name + ":destroyed"); }
    std::string name;
};

struct RecordingEngine : CoValidator {
    ~RecordingEngine() override { g_events.push_back("engine:deleted"); }
};

struct RecordingClient : ValidatorHTTPClient {
    ~RecordingClient() override { g_events.push_back("client:deleted"); }
    void Release() override { g_events.push_back("client:release"); }
};

} // namespace

TEST(ExtDocTemplateTeardown, ClosesTheDocumentThenDestroysEachMenu)
{
    g_events.clear();
    RecordingDocument document;
    {
        BaseExtDocTemplate tmpl;
        tmpl.SetMenuDocument(&document);
        tmpl.AddMenu(new RecordingMenu("m1"));
        tmpl.AddMenu(new RecordingMenu("m2"));
        tmpl.Names()[CString(u"a")] = CString(u"b");
        tmpl.m_owned.push_back(std::make_unique<CString>(u"owned"));
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"doc:delete-contents", "doc:close", "m1:destroyed", "m1:deleted",
                                                  "m2:destroyed", "m2:deleted"}));

    // Released once already: the teardown finds nothing more to do.
    g_events.clear();
    {
        BaseExtDocTemplate tmpl;
        tmpl.SetMenuDocument(&document);
        tmpl.ReleaseTemplate();
        EXPECT_EQ(tmpl.GetMenuDocument(), nullptr);
        EXPECT_TRUE(tmpl.Names().empty());
    }
    EXPECT_EQ(g_events.size(), 2u);
}

TEST(KorbaValidatorLifetime, EngineThenClientReleaseThenClient)
{
    g_events.clear();
    SetValidatorParts({[] { return new RecordingEngine; }, [] { return new RecordingClient; }});
    std::shared_ptr<ValidatorHTTPClient> extra;
    {
        KorbaValidator validator;
        ASSERT_NE(validator.Engine(), nullptr);
        ASSERT_NE(validator.Client(), nullptr);
        // The client hands out owners of itself.
        EXPECT_EQ(validator.Client()->SharedOwner(), validator.Client());
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"engine:deleted", "client:release", "client:deleted"}));

    // Another owner keeps the client beyond the validator.
    g_events.clear();
    {
        KorbaValidator validator;
        extra = validator.Client()->SharedOwner();
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"engine:deleted", "client:release"}));
    extra.reset();
    EXPECT_EQ(g_events.back(), "client:deleted");

    // Without an engine no client is made, and none is told to release.
    g_events.clear();
    bool clientMade = false;
    SetValidatorParts({[] { return static_cast<CoValidator*>(nullptr); }, [&] {
                           clientMade = true;
                           return new RecordingClient;
                       }});
    {
        KorbaValidator validator;
        EXPECT_EQ(validator.Engine(), nullptr);
        EXPECT_EQ(validator.Client(), nullptr);
    }
    EXPECT_FALSE(clientMade);
    EXPECT_TRUE(g_events.empty());
    SetValidatorParts({});
}
