// What the file dialog tests share: a temporary folder of small files, and the names the
// dialog's file list shows.
#pragma once

#include "base/PathMapping.h"
#include "win/CommDlg.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace ctltest {

// A fresh folder under /tmp holding 'folders' (made first) and 'files' (paths relative to it,
// each holding "x"), known to the dialogs by its Windows name. Removed with everything in it.
struct TempFolder {
    std::string host;
    std::u16string win;
    TempFolder(std::initializer_list<const char*> files, std::initializer_list<const char*> folders = {})
    {
        char tmpl[] = "/tmp/wz-filedlg-XXXXXX";
        host = mkdtemp(tmpl);
        for (const char* d : folders) std::filesystem::create_directory(host + "/" + d);
        for (const char* f : files) std::ofstream(host + "/" + f) << "x";
        win = win::HostPathToWin(host);
    }
    ~TempFolder() { std::filesystem::remove_all(host); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::u16string Win(const std::u16string& rel) const { return win + u"\\" + rel; }
};

// The entries of the dialog's file list, in the order shown.
inline std::vector<std::u16string> ListItems(HWND dlg)
{
    std::vector<std::u16string> out;
    HWND list = GetDlgItem(dlg, kFileListControl);
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        char16_t buf[300];
        SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

} // namespace ctltest
