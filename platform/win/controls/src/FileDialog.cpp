// The open/save dialog. Paths are internal (Windows-form) paths; the folder listing goes
// through the file API, so the dialog sees exactly the files the program can open.
#include "FileDialogCore.h"

#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "win/CommDlg.h"

#include <algorithm>
#include <functional>

using namespace winctl;

namespace {

DWORD g_lastError = 0;

struct FilterEntry {
    std::u16string name;
    std::vector<std::u16string> patterns;
};

struct FileDialog {
    OPENFILENAMEW* ofn = nullptr;
    bool save = false;
    std::vector<FilterEntry> filters;
    std::u16string folder;
    std::u16string pattern; // typed wildcard, overriding the type's patterns
    std::u16string result;  // what goes back to lpstrFile
    std::vector<std::u16string> chosen;
    std::u16string selection; // full path of the entry selected in the list
    bool bufferTooSmall = false;
    FileDialogHooks* hooks = nullptr;
    bool PickFolders() const { return hooks && hooks->PickFolders(); }
};

FileDialog* DialogOf(HWND dlg) { return reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWLP_USER)); }

std::vector<FilterEntry> ParseFilter(LPCWSTR f)
{
    std::vector<FilterEntry> out;
    if (!f) return out;
    while (*f) {
        FilterEntry e;
        e.name = f;
        f += e.name.size() + 1;
        if (!*f) break;
        std::u16string pats = f;
        f += pats.size() + 1;
        size_t start = 0;
        while (start <= pats.size()) {
            size_t semi = pats.find(u';', start);
            std::u16string p = pats.substr(start, semi == std::u16string::npos ? std::u16string::npos : semi - start);
            while (!p.empty() && p.front() == u' ') p.erase(p.begin());
            if (!p.empty()) e.patterns.push_back(p);
            if (semi == std::u16string::npos) break;
            start = semi + 1;
        }
        out.push_back(std::move(e));
    }
    return out;
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Wildcard match, case-insensitive; "*.*" matches names without a dot too, as users expect.
bool Match(const std::u16string& pat, const std::u16string& name)
{
    if (pat == u"*.*" || pat == u"*") return true;
    size_t p = 0, n = 0, star = std::u16string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == u'?' || Lower(pat[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == u'*') {
            star = p++;
            mark = n;
        } else if (star != std::u16string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == u'*') ++p;
    return p == pat.size();
}

bool HasWildcard(const std::u16string& s) { return s.find_first_of(u"*?") != std::u16string::npos; }

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(path.c_str()); }
bool IsFolder(const std::u16string& path)
{
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::u16string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::u16string Join(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty()) return name;
    return folder.back() == u'\\' ? folder + name : folder + u'\\' + name;
}

std::u16string Full(const FileDialog& d, const std::u16string& name)
{
    bool absolute = (name.size() >= 2 && name[1] == u':') || (!name.empty() && name[0] == u'\\');
    std::u16string full;
    if (!win::GetFullWinPath(absolute ? name : Join(d.folder, name), full)) return absolute ? name : Join(d.folder, name);
    return full;
}

std::vector<std::u16string> CurrentPatterns(HWND dlg, FileDialog* d)
{
    if (!d->pattern.empty()) return {d->pattern};
    LRESULT i = SendDlgItemMessage(dlg, kFileTypeControl, CB_GETCURSEL, 0, 0);
    if (i >= 0 && static_cast<size_t>(i) < d->filters.size()) return d->filters[static_cast<size_t>(i)].patterns;
    return {u"*.*"};
}

void Notify(HWND dlg, FileDialog* d, UINT code, bool* rejected = nullptr)
{
    if (!(d->ofn->Flags & OFN_ENABLEHOOK) || !d->ofn->lpfnHook) return;
    OFNOTIFYW n{};
    n.hdr.hwndFrom = dlg;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d->ofn;
    SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
    UINT_PTR r = d->ofn->lpfnHook(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    if (rejected) *rejected = r != 0 || GetWindowLongPtr(dlg, DWLP_MSGRESULT) != 0;
}

void Refill(HWND dlg, FileDialog* d)
{
    HWND list = GetDlgItem(dlg, kFileListControl);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::u16string> folders, files;
    WIN32_FIND_DATAW fd{};
    HANDLE h = FindFirstFileW(Join(d->folder, u"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::u16string name = fd.cFileName;
            if (name == u"." || name == u"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(u"[" + name + u"]");
            } else if (!d->PickFolders()) {
                for (const auto& p : CurrentPatterns(dlg, d))
                    if (Match(p, name)) {
                        files.push_back(name);
                        break;
                    }
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (auto& f : folders) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    for (auto& f : files) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

// Goes to 'folder', unless the hooks keep the dialog where it is.
bool GoTo(HWND dlg, FileDialog* d, const std::u16string& folder)
{
    if (d->hooks && !d->hooks->FolderChanging(folder)) return false;
    d->folder = folder;
    d->selection.clear();
    Refill(dlg, d);
    Notify(dlg, d, CDN_FOLDERCHANGE);
    if (d->hooks) d->hooks->FolderChanged();
    return true;
}

std::vector<std::u16string> SplitNames(const std::u16string& text, bool multi)
{
    std::vector<std::u16string> names;
    if (multi && text.find(u'"') != std::u16string::npos) {
        size_t i = 0;
        while ((i = text.find(u'"', i)) != std::u16string::npos) {
            size_t end = text.find(u'"', i + 1);
            if (end == std::u16string::npos) break;
            if (end > i + 1) names.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        return names;
    }
    std::u16string t = text;
    while (!t.empty() && t.back() == u' ') t.pop_back();
    while (!t.empty() && t.front() == u' ') t.erase(t.begin());
    if (!t.empty()) names.push_back(t);
    return names;
}

std::u16string ExtensionOf(const std::u16string& name)
{
    size_t slash = name.find_last_of(u"\\/");
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    return name.substr(dot + 1);
}

// OK pressed: a wildcard filters, a folder is entered, a file name is checked against the flags.
bool Accept(HWND dlg, FileDialog* d)
{
    OPENFILENAMEW* ofn = d->ofn;
    std::u16string typed = WindowText(GetDlgItem(dlg, kFileNameControl));
    bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) && !d->save;
    std::vector<std::u16string> names = SplitNames(typed, multi);
    if (d->PickFolders()) {
        // A folder is chosen: the one typed or, with nothing typed, the one shown.
        std::u16string chosen = names.empty() ? d->folder : Full(*d, names[0]);
        if (!IsFolder(chosen)) {
            if (!(ofn->Flags & OFN_NOVALIDATE)) {
                MessageBox(dlg, (names[0] + u"\nThe folder does not exist.").c_str(), ofn->lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
        }
        d->chosen = {chosen};
        d->result = chosen;
        if (d->hooks && !d->hooks->FileOk(d->chosen)) return false;
        if (d->result.size() + 1 > ofn->nMaxFile) {
            d->bufferTooSmall = true;
            return true;
        }
        std::copy(d->result.begin(), d->result.end(), ofn->lpstrFile);
        ofn->lpstrFile[d->result.size()] = 0;
        return true;
    }
    if (names.empty()) return false;
    if (names.size() == 1 && HasWildcard(names[0])) {
        d->pattern = names[0];
        Refill(dlg, d);
        return false;
    }
    if (names.size() == 1 && IsFolder(Full(*d, names[0]))) {
        if (GoTo(dlg, d, Full(*d, names[0]))) SetDlgItemText(dlg, kFileNameControl, u"");
        return false;
    }
    std::vector<std::u16string> paths;
    for (auto name : names) {
        if (ExtensionOf(name).empty() && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
            // The default extension, or the current type's when it names one.
            std::u16string ext = ofn->lpstrDefExt;
            auto pats = CurrentPatterns(dlg, d);
            if (!pats.empty() && pats[0].rfind(u"*.", 0) == 0 && !HasWildcard(pats[0].substr(2))) ext = pats[0].substr(2);
            if (!name.empty() && name.back() != u'.') name += u'.' + ext;
        }
        std::u16string full = Full(*d, name);
        if (!(ofn->Flags & OFN_NOVALIDATE)) {
            for (char16_t c : name)
                if (c == u'<' || c == u'>' || c == u'|' || c == u'"' || c == u'*' || c == u'?') {
                    MessageBox(dlg, (name + u"\nThe file name is not valid.").c_str(), ofn->lpstrTitle, MB_OK | MB_ICONEXCLAMATION);
                    return false;
                }
            size_t slash = full.find_last_of(u'\\');
            std::u16string folder = slash == std::u16string::npos ? d->folder : full.substr(0, slash ? slash : 1);
            if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
            if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
                MessageBox(dlg, (name + u"\nPath does not exist.\nCheck the path and try again.").c_str(), ofn->lpstrTitle,
                           MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            bool exists = Exists(full);
            if (!d->save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
                MessageBox(dlg, (name + u"\nFile not found.\nCheck the file name and try again.").c_str(), ofn->lpstrTitle,
                           MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            if (!d->save && (ofn->Flags & OFN_CREATEPROMPT) && !exists &&
                MessageBox(dlg, (name + u"\nThis file does not exist.\nCreate the file?").c_str(), ofn->lpstrTitle,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            if (d->save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists) {
                int answer = d->hooks ? d->hooks->Overwrite(full) : -1;
                if (answer == 0) return false;
                if (answer < 0 && MessageBox(dlg, (name + u" already exists.\nDo you want to replace it?").c_str(), ofn->lpstrTitle,
                                             MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                    return false;
            }
        }
        paths.push_back(full);
    }
    d->chosen = paths;
    if (d->hooks && !d->hooks->FileOk(d->chosen)) return false;
    // The result as the caller's buffer will hold it.
    if (paths.size() == 1) {
        d->result = paths[0];
    } else {
        d->result = d->folder + u'\0';
        for (auto& p : paths) d->result += p.substr(p.find_last_of(u'\\') + 1) + u'\0';
    }
    std::u16string forHook = d->result;
    ofn->nFilterIndex = static_cast<DWORD>(SendDlgItemMessage(dlg, kFileTypeControl, CB_GETCURSEL, 0, 0) + 1);
    if (d->result.size() + 1 > ofn->nMaxFile) {
        d->bufferTooSmall = true;
        return true;
    }
    std::copy(d->result.begin(), d->result.end(), ofn->lpstrFile);
    ofn->lpstrFile[d->result.size()] = 0;
    // An empty name ends the list, whatever an earlier answer left in the buffer.
    if (d->result.size() + 1 < ofn->nMaxFile) ofn->lpstrFile[d->result.size() + 1] = 0;
    bool rejected = false;
    Notify(dlg, d, CDN_FILEOK, &rejected);
    if (!rejected && paths.size() == 1) {
        // The hook may have corrected the name in the caller's buffer: that is the answer.
        std::u16string now(ofn->lpstrFile, std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, u'\0'));
        if (!now.empty() && now != d->result) {
            d->result = now;
            d->chosen = {now};
        }
    }
    return !rejected;
}

INT_PTR FileDialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtr(h, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(h, DWLP_USER, lp);
        d = reinterpret_cast<FileDialog*>(lp);
        HWND types = GetDlgItem(h, kFileTypeControl);
        for (auto& f : d->filters) SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
        DWORD index = d->ofn->nFilterIndex ? d->ofn->nFilterIndex - 1 : 0;
        SendMessage(types, CB_SETCURSEL, index < d->filters.size() ? index : 0, 0);
        std::u16string initial = d->ofn->lpstrFile ? d->ofn->lpstrFile : u"";
        size_t slash = initial.find_last_of(u'\\');
        if (slash != std::u16string::npos) initial = initial.substr(slash + 1);
        SetDlgItemText(h, kFileNameControl, initial.c_str());
        if (d->ofn->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(h, kReadOnlyControl), SW_HIDE);
        else CheckDlgButton(h, kReadOnlyControl, (d->ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        if (d->PickFolders() || (d->hooks && d->filters.empty())) {
            ShowWindow(GetDlgItem(h, kFileTypeControl), SW_HIDE);
            ShowWindow(GetDlgItem(h, 1089), SW_HIDE);
        }
        Refill(h, d);
        if (d->hooks) d->hooks->Initialised(h);
        if (d->ofn->Flags & OFN_ENABLEHOOK && d->ofn->lpfnHook)
            d->ofn->lpfnHook(h, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(d->ofn));
        Notify(h, d, CDN_INITDONE);
        SendMessage(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(h, kFileNameControl)), TRUE);
        return FALSE;
    }
    case WM_DESTROY:
        if (d && d->hooks) d->hooks->Closing(h);
        return FALSE;
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wp);
        UINT code = HIWORD(wp);
        if (d->hooks && d->hooks->Command(h, id, code, reinterpret_cast<HWND>(lp))) return TRUE;
        if (id == IDOK && code == BN_CLICKED) {
            if (Accept(h, d)) EndDialog(h, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
            EndDialog(h, IDCANCEL);
            return TRUE;
        }
        if (id == kFileTypeControl && code == CBN_SELCHANGE) {
            d->pattern.clear();
            d->ofn->nFilterIndex = static_cast<DWORD>(SendDlgItemMessage(h, kFileTypeControl, CB_GETCURSEL, 0, 0) + 1);
            Refill(h, d);
            Notify(h, d, CDN_TYPECHANGE);
            if (d->hooks) d->hooks->TypeChanged();
            return TRUE;
        }
        if (id == kFileListControl && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            HWND list = GetDlgItem(h, kFileListControl);
            LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
            if (i < 0) return TRUE;
            char16_t buf[MAX_PATH + 3] = {};
            if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) > MAX_PATH + 2) return TRUE;
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            std::u16string item = buf;
            bool folder = item.size() > 2 && item.front() == u'[' && item.back() == u']';
            if (folder && code == LBN_DBLCLK) {
                GoTo(h, d, Full(*d, item.substr(1, item.size() - 2)));
            } else if (folder) {
                // A folder picker takes the folder selected as its answer.
                d->selection = Full(*d, item.substr(1, item.size() - 2));
                if (d->PickFolders()) SetDlgItemText(h, kFileNameControl, item.substr(1, item.size() - 2).c_str());
                if (d->hooks) d->hooks->SelectionChanged();
            } else {
                d->selection = Full(*d, item);
                SetDlgItemText(h, kFileNameControl, item.c_str());
                Notify(h, d, CDN_SELCHANGE);
                if (d->hooks) d->hooks->SelectionChanged();
                if (code == LBN_DBLCLK) PostMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

BOOL Run(OPENFILENAMEW* ofn, bool save, FileDialogHooks* hooks, FileDialogOutcome* outcome)
{
    g_lastError = 0;
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW) - sizeof(void*) - 2 * sizeof(DWORD)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.hooks = hooks;
    d.filters = ParseFilter(ofn->lpstrFilter);
    std::u16string initial = ofn->lpstrFile;
    size_t slash = initial.find_last_of(u'\\');
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        d.folder = Full(d, ofn->lpstrInitialDir);
    } else if (slash != std::u16string::npos) {
        d.folder = Full(d, initial.substr(0, slash ? slash : 1));
    } else {
        d.folder = win::GetCurrentWinFolder();
    }
    if (!IsFolder(d.folder)) d.folder = win::GetCurrentWinFolder();

    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT |
              ((ofn->Flags & OFN_ENABLESIZING) ? WS_THICKFRAME : 0);
    t.cx = 280;
    t.cy = 180;
    t.caption = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? u"Save As" : u"Open");
    const DWORD child = WS_VISIBLE;
    t.controls = {
        {child | LBS_NOTIFY | LBS_HASSTRINGS | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_GROUP, 0, 8, 8, 264, 110, kFileListControl, u"ListBox", u""},
        {child | SS_LEFT, 0, 8, 126, 60, 10, 1090, u"Static", u"File &name:"},
        {child | CBS_DROPDOWN | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 70, 124, 150, 14, kFileNameControl, u"ComboBox", u""},
        {child | SS_LEFT, 0, 8, 144, 60, 10, 1089, u"Static", save ? u"Save as &type:" : u"Files of &type:"},
        {child | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP | WS_GROUP, 0, 70, 142, 150, 14, kFileTypeControl, u"ComboBox", u""},
        {child | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 70, 160, 120, 12, kReadOnlyControl, u"Button", u"Open as &read-only"},
        {child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 226, 124, 46, 14, IDOK, u"Button", save ? u"&Save" : u"&Open"},
        {child | BS_PUSHBUTTON | WS_TABSTOP, 0, 226, 142, 46, 14, IDCANCEL, u"Button", u"Cancel"},
    };
    if (hooks) hooks->ExtendTemplate(t);
    HWND dlg = CreateDialogIndirectParam(nullptr, t, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    if (!dlg) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    INT_PTR r = winctl::RunModal(dlg, ofn->hwndOwner);
    if (outcome) {
        outcome->folder = d.folder;
        if (r == IDOK && !d.bufferTooSmall) outcome->chosen = d.chosen;
    }
    if (r != IDOK) return FALSE;
    if (d.bufferTooSmall) {
        // The size needed goes in the first two bytes of the buffer, as callers expect.
        size_t need = d.result.size() + 1;
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<char16_t>(std::min<size_t>(need, 0xFFFF));
        g_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    const std::u16string& first = d.chosen.size() == 1 ? d.chosen[0] : d.folder;
    size_t nameAt = d.chosen.size() == 1 ? first.find_last_of(u'\\') + 1 : d.folder.size() + 1;
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    if (d.chosen.size() == 1) {
        size_t dot = first.rfind(u'.');
        ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= nameAt ? dot + 1 : 0);
        std::u16string ext = ExtensionOf(first);
        if (ofn->lpstrDefExt && ext.size() && std::u16string(ofn->lpstrDefExt) != ext) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
        else ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
            std::u16string title = first.substr(nameAt);
            size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
            std::copy(title.begin(), title.begin() + static_cast<long>(n), ofn->lpstrFileTitle);
            ofn->lpstrFileTitle[n] = 0;
        }
    } else {
        ofn->nFileExtension = 0;
    }
    return TRUE;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAMEW* ofn) { return Run(ofn, false, nullptr, nullptr); }
BOOL GetSaveFileName(OPENFILENAMEW* ofn) { return Run(ofn, true, nullptr, nullptr); }

namespace winctl {

BOOL RunFileDialog(OPENFILENAMEW* ofn, bool save, FileDialogHooks* hooks, FileDialogOutcome* outcome)
{
    return Run(ofn, save, hooks, outcome);
}

bool FileDialogGoTo(HWND dlg, const std::u16string& folder)
{
    FileDialog* d = DialogOf(dlg);
    if (!d || !IsFolder(folder)) return false;
    std::u16string full = Full(*d, folder);
    return GoTo(dlg, d, full);
}

std::u16string FileDialogFolder(HWND dlg)
{
    FileDialog* d = DialogOf(dlg);
    return d ? d->folder : std::u16string();
}

std::u16string FileDialogSelection(HWND dlg)
{
    FileDialog* d = DialogOf(dlg);
    return d ? d->selection : std::u16string();
}

} // namespace winctl
DWORD CommDlgExtendedError() { return g_lastError; }
void winctl::SetCommonDialogError(DWORD error) { g_lastError = error; }

namespace win {

void QueueFileDialogAnswer(const std::u16string& name, int typeIndex)
{
    QueueDialogStep([name, typeIndex](HWND dlg) {
        if (typeIndex >= 0) {
            HWND types = GetDlgItem(dlg, kFileTypeControl);
            SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(typeIndex), 0);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kFileTypeControl, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        }
        SetDlgItemText(dlg, kFileNameControl, name.c_str());
        PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
}

void QueueFileDialogCancel()
{
    QueueDialogStep([](HWND dlg) { PostMessage(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0); });
}

} // namespace win
