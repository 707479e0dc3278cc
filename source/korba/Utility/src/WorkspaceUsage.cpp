#include "Utility/WorkspaceUsage.h"

#include "Fundament/Transcoder.h"

namespace {

WorkspaceUsageServices& DefaultServices()
{
    static WorkspaceUsageServices services;
    return services;
}

WorkspaceUsageServices* g_services = nullptr;

} // namespace

bool IsWindows8OrLater()
{
    return true;
}

bool IsWindows81OrLater()
{
    return true;
}

void SetWorkspaceUsageServices(WorkspaceUsageServices* services)
{
    g_services = services;
}

void LogWorkspaceUsageEvent(const char16_t* categorySuffix, const char16_t* eventName, const char16_t* value)
{
    WorkspaceUsageServices& services = g_services ? *g_services : DefaultServices();
    const int kind = services.GetFirstRunWorkspaceKind();
    std::u16string category = kind == 0 ? u"Developer" : kind == 1 ? u"Standard" : u"Custom";
    if (categorySuffix)
        category += categorySuffix;
    services.LogUsageEventString(VX::Transcoder::asUTF8(category), eventName, value);
}
