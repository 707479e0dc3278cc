#include "Utility/FileViewScopes.h"

namespace {
CFileView* g_localFilesView = nullptr;
ExpandedFoldersStore* g_expandedFolders = nullptr;
} // namespace

void SetExpandedFoldersStore(ExpandedFoldersStore* store) { g_expandedFolders = store; }

CFileView::CFileView() : SiteFileViewBase(100, 2000)
{
    g_localFilesView = this;
    LoadExpandedFolders();
}

void CFileView::LoadExpandedFolders()
{
    if (g_expandedFolders)
        m_expandedFolders = g_expandedFolders->Load();
}

void CFileView::SaveExpandedFolders()
{
    if (g_expandedFolders)
        g_expandedFolders->Save(m_expandedFolders);
}

CFileView::~CFileView()
{
    SaveExpandedFolders();
    for (CString* text : m_ownedStrings)
        delete text;
    m_ownedStrings.clear();
    if (g_localFilesView == this)
        g_localFilesView = nullptr;
}

CFileView* CFileView::LocalFilesView() { return g_localFilesView; }

StDisableTreeUpdates::~StDisableTreeUpdates()
{
    if (!m_frame)
        return;
    m_frame->EnableTreeUpdates(CFileView::LocalFilesView(), true);
    m_frame->EnableTreeUpdates(m_frame->RemoteFilesView(), true);
    m_frame = nullptr;
}
