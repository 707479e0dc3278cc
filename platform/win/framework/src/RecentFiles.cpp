#include "winfw/RecentFiles.h"

#include "winfw/Menu.h"
#include "winfw/WinApp.h"

#include <algorithm>

CRecentFileList::CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size, int maxDisplayLength)
    : m_start(start), m_section(section ? section : u""), m_entryFormat(entryFormat ? entryFormat : u"File%d"),
      m_size(std::clamp(size, 1, 16)), m_maxDisplayLength(std::max(4, maxDisplayLength))
{
}

void CRecentFileList::Add(LPCWSTR path)
{
    if (!path || !*path) return;
    CString p(path);
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(), [&](const CString& f) { return f.CompareNoCase(p) == 0; }),
                  m_files.end());
    m_files.insert(m_files.begin(), p);
    if (static_cast<int>(m_files.size()) > m_size) m_files.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetCount()) m_files.erase(m_files.begin() + index);
}

CString CRecentFileList::GetDisplayName(int index) const
{
    const CString& path = m_files.at(static_cast<size_t>(index));
    if (path.GetLength() <= m_maxDisplayLength) return path;
    // Keep the root and the file name: "C:\...\folder\name.htm".
    int lastSep = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    CString name = path.Mid(lastSep + 1);
    int firstSep = path.Find(u'\\');
    CString root = firstSep >= 0 ? path.Left(firstSep + 1) : CString();
    CString shortened = root + u"...\\" + name;
    return shortened.GetLength() <= path.GetLength() ? shortened : path;
}

void CRecentFileList::UpdateMenu(CCmdUI* ui)
{
    CMenu* menu = ui->m_pMenu;
    if (!menu) return;
    if (m_originalText.IsEmpty()) menu->GetMenuString(ui->m_nIndex, m_originalText, MF_BYPOSITION);
    // Remove the entries a previous update inserted after the first one.
    for (UINT id = m_start + 1; id < m_start + static_cast<UINT>(m_size); ++id) menu->DeleteMenu(id, MF_BYCOMMAND);
    if (m_files.empty()) {
        menu->ModifyMenu(ui->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_start, m_originalText.GetString());
        ui->m_bEnableChanged = TRUE;
        return;
    }
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        CString name = GetDisplayName(i);
        name.Replace(u"&", u"&&");
        if (i < 9) text.Format(u"&%d %s", i + 1, name.GetString());
        else text.Format(u"%d %s", i + 1, name.GetString());
        if (i == 0)
            menu->ModifyMenu(ui->m_nIndex, MF_BYPOSITION | MF_STRING, m_start, text.GetString());
        else
            menu->InsertMenu(ui->m_nIndex + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, m_start + static_cast<UINT>(i),
                             text.GetString());
    }
    // The items now in the menu are current: the update loop goes on after them.
    ui->m_nIndex += static_cast<UINT>(GetCount() - 1);
    ui->m_nIndexMax = menu->GetMenuItemCount();
    ui->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        CString entry;
        entry.Format(m_entryFormat.GetString(), i + 1);
        CString path = app->GetProfileString(m_section.GetString(), entry.GetString(), u"");
        if (!path.IsEmpty()) m_files.push_back(path);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // The section is written whole, so entries of a longer old list do not linger.
    app->WriteProfileString(m_section.GetString(), nullptr, nullptr);
    for (int i = 0; i < GetCount(); ++i) {
        CString entry;
        entry.Format(m_entryFormat.GetString(), i + 1);
        app->WriteProfileString(m_section.GetString(), entry.GetString(), m_files[static_cast<size_t>(i)].GetString());
    }
}
