// The recent-file list: the most recently opened documents, newest first, shown as numbered
// items in place of the first recent-file command of a menu and kept in the profile.
#pragma once

#include "winfw/CmdTarget.h"
#include "framework/CString.h"

#include <vector>

class CRecentFileList {
public:
    CRecentFileList(UINT start, LPCWSTR section, LPCWSTR entryFormat, int size, int maxDisplayLength = 60);

    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    const CString& operator[](int index) const { return m_files.at(static_cast<size_t>(index)); }
    // Adds (or moves) a path to the front; paths compare without case.
    void Add(LPCWSTR path);
    void Remove(int index);
    // The menu text of an entry: the file name, with the path shortened to fit.
    CString GetDisplayName(int index) const;
    // Replaces the request's item (and the entries after it) by the list; with an empty list
    // the item stays, disabled, with its original text.
    void UpdateMenu(CCmdUI* ui);
    void ReadList();
    void WriteList();

private:
    UINT m_start;
    CString m_section;
    CString m_entryFormat;
    int m_size;
    int m_maxDisplayLength;
    std::vector<CString> m_files;
    CString m_originalText;
};
