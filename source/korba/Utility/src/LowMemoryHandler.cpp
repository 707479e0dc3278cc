#include "Utility/LowMemoryHandler.h"

#include <cstdio>
#include <cstring>

void LowMemoryServices::AddIdleHandler(LowMemoryHandler&) {}

int LowMemoryServices::ShowOptionalWarning(UINT, UINT, UINT)
{
    return 1;   // OK
}

bool LowMemoryServices::HasMemoryForBytes(uint64_t bytes)
{
    FILE* meminfo = std::fopen("/proc/meminfo", "r");
    if (!meminfo)
        return true;
    uint64_t available = 0, swapFree = 0;
    bool seen = false;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            available = kb * 1024;
            seen = true;
        } else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
            swapFree = kb * 1024;
        }
    }
    std::fclose(meminfo);
    return !seen || available + swapFree >= bytes;
}

namespace {

LowMemoryServices& DefaultServices()
{
    static LowMemoryServices services;
    return services;
}

LowMemoryServices* g_services = nullptr;
bool g_warningShown = false;

} // namespace

LowMemoryServices& GetLowMemoryServices()
{
    return g_services ? *g_services : DefaultServices();
}

void SetLowMemoryServices(LowMemoryServices* services)
{
    g_services = services;
}

LowMemoryHandler::LowMemoryHandler() = default;

int LowMemoryHandler::Idler()
{
    if (g_warningShown)
        return 1;
    g_warningShown = true;
    GetLowMemoryServices().ShowOptionalWarning(kNameId, kMessageId, kTemplateId);
    g_warningShown = false;
    priority = kDisabled;
    return 0;
}

bool LowMemoryHandler::CheckMemory(bool allocationRefused)
{
    if (!allocationRefused && GetLowMemoryServices().HasMemoryForBytes(kReserveBytes))
        return false;
    priority = 0;
    return true;
}

LowMemoryHandler& GetLowMemoryHandler()
{
    static LowMemoryHandler* handler = [] {
        auto* h = new LowMemoryHandler;
        GetLowMemoryServices().AddIdleHandler(*h);
        return h;
    }();
    return *handler;
}

void NoteLowMemory()
{
    GetLowMemoryHandler().CheckMemory(true);
}
