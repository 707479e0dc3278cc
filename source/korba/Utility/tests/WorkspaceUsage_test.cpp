#include "Utility/WorkspaceUsage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RecordingServices : WorkspaceUsageServices {
    int kind = 0;
    std::vector<std::string> categories;
    int GetFirstRunWorkspaceKind() override { return kind; }
    void LogUsageEventString(const std::string& category, const char16_t*, const char16_t*) override
    {
        categories.push_back(category);
    }
};

} // namespace

TEST(WorkspaceUsageTest, CategoryFollowsTheWorkspaceKind)
{
    RecordingServices services;
    SetWorkspaceUsageServices(&services);
    for (int kind : {0, 1, 2, -1}) {
        services.kind = kind;
        LogWorkspaceUsageEvent(u"_CodeView", u"Open", u"1");
    }
    SetWorkspaceUsageServices(nullptr);
    LogWorkspaceUsageEvent(u"_CodeView", u"Open", u"1");  // nothing installed: dropped
    EXPECT_EQ(services.categories, (std::vector<std::string>{"Developer_CodeView", "Standard_CodeView",
                                                             "Custom_CodeView", "Custom_CodeView"}));
    EXPECT_TRUE(IsWindows8OrLater() && IsWindows81OrLater());
}
