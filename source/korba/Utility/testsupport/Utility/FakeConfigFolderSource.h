// Test stand-in for the configuration layers: four settable folders (empty: not available).
// Installs itself for its lifetime and starts from a fresh configuration state; the file
// cache loaded through it is dropped (unsaved) when it goes.
#pragma once

#include "Utility/ConfigFolder.h"

class FakeConfigFolderSource : public ConfigFolderSource {
public:
    FakeConfigFolderSource();
    ~FakeConfigFolderSource() override;

    bool GetUserConfigFolder(CString& folder) override;
    bool GetAllUsersConfigFolder(CString& folder) override;
    CString GetLocalizedConfigurationFolder() override { return localized; }
    CString GetAppConfigurationFolder() override { return shared; }

    CString user;
    CString allUsers;
    CString localized;
    CString shared;
    int allUsersQueries = 0;
};
