#include "Utility/FakeConfigFolderSource.h"

FakeConfigFolderSource::FakeConfigFolderSource()
{
    SetConfigFolderSource(this);
    ResetConfigFolderState();
}

FakeConfigFolderSource::~FakeConfigFolderSource()
{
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
