#include "Utility/FakeConfigFolderSource.h"

#include "Utility/FileCache.h"
#include "Utility/FolderManifest.h"

FakeConfigFolderSource::FakeConfigFolderSource()
{
    SetConfigFolderSource(this);
    ResetConfigFolderState();
    ResetFolderManifestsForTesting();
}

FakeConfigFolderSource::~FakeConfigFolderSource()
{
    // The file cache read through these layers goes with them.
    SaveFileCache(false);
    SetConfigFolderSource(nullptr);
    ResetConfigFolderState();
}

bool FakeConfigFolderSource::GetUserConfigFolder(CString& folder)
{
    folder = user;
    return !user.IsEmpty();
}

bool FakeConfigFolderSource::GetAllUsersConfigFolder(CString& folder)
{
    ++allUsersQueries;
    folder = allUsers;
    return !allUsers.IsEmpty();
}
