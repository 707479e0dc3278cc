// Usage events named after the user's workspace kind, and the system-version tests the desktop
// helpers ask (this host answers as a current system).
#pragma once

#include <string>

bool IsWindows8OrLater();
bool IsWindows81OrLater();

// What the usage events need from the preferences and the usage-data logger; the owners
// install their implementation at start-up. Until then the kind is 0 and nothing is logged.
class WorkspaceUsageServices {
public:
    virtual ~WorkspaceUsageServices() = default;
    // The workspace kind kept in the first-run preference entry.
    virtual int GetFirstRunWorkspaceKind() { return 0; }
    // Logs one usage event (the logger drops empty values).
    virtual void LogUsageEventString(const std::string& categoryUtf8, const char16_t* eventName,
                                     const char16_t* value)
    {
        (void)categoryUtf8, (void)eventName, (void)value;
    }
};

// Null restores the defaults; the caller keeps ownership.
void SetWorkspaceUsageServices(WorkspaceUsageServices* services);

// Logs the event under "Developer", "Standard" or "Custom" (kinds 0, 1, other) followed by the
// suffix ("_CodeView").
void LogWorkspaceUsageEvent(const char16_t* categorySuffix, const char16_t* eventName, const char16_t* value);
