// CFileDialog over the open/save dialog and the item dialog.
#include "win/AfxFileDialog.h"

#include "FileDialogCore.h"

#include <algorithm>

namespace {

std::u16string NamePart(const std::u16string& path)
{
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string PathOfItem(IShellItem* item)
{
    LPWSTR s = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &s)) || !s) return {};
    std::u16string out = s;
    CoTaskMemFree(s);
    return out;
}

struct FlagMap {
    DWORD ofn, fos;
};
constexpr FlagMap kFlagMap[] = {
    {OFN_ALLOWMULTISELECT, FOS_ALLOWMULTISELECT}, {OFN_FILEMUSTEXIST, FOS_FILEMUSTEXIST},
    {OFN_PATHMUSTEXIST, FOS_PATHMUSTEXIST},       {OFN_OVERWRITEPROMPT, FOS_OVERWRITEPROMPT},
    {OFN_CREATEPROMPT, FOS_CREATEPROMPT},         {OFN_NOCHANGEDIR, FOS_NOCHANGEDIR},
    {OFN_NOVALIDATE, FOS_NOVALIDATE},             {OFN_NOREADONLYRETURN, FOS_NOREADONLYRETURN},
    {OFN_DONTADDTORECENT, FOS_DONTADDTORECENT},   {OFN_NODEREFERENCELINKS, FOS_NODEREFERENCELINKS},
};

} // namespace

// The classic dialog's notifications, turned into the object's virtuals.
UINT_PTR CFileDialogHook(HWND h, UINT msg, WPARAM, LPARAM lp)
{
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lp);
        if (ofn) reinterpret_cast<CFileDialog*>(ofn->lCustData)->m_hWnd = h;
        return 0;
    }
    if (msg != WM_NOTIFY) return 0;
    auto* n = reinterpret_cast<OFNOTIFYW*>(lp);
    if (!n || !n->lpOFN) return 0;
    auto* d = reinterpret_cast<CFileDialog*>(n->lpOFN->lCustData);
    d->m_hWnd = h;
    switch (n->hdr.code) {
    case CDN_INITDONE: d->OnInitDone(); break;
    case CDN_SELCHANGE: d->OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: d->OnFolderChange(); break;
    case CDN_TYPECHANGE: d->OnTypeChange(); break;
    case CDN_FILEOK: {
        d->m_confirming = true;
        BOOL refuse = d->OnFileNameOK();
        d->m_confirming = false;
        return refuse ? 1 : 0;
    }
    default: break;
    }
    return 0;
}

// The newer style's events, turned into the same virtuals.
class CFileDialogSink final : public winctl::StackDialogEvents { // lives on DoModal's stack
public:
    explicit CFileDialogSink(CFileDialog* d) : m_d(d) {}

    HRESULT OnFileOk(IFileDialog*) override
    {
        m_d->UpdateOFNFromShellDialog();
        m_d->m_confirming = true;
        BOOL refuse = m_d->OnFileNameOK();
        m_d->m_confirming = false;
        return refuse ? S_FALSE : S_OK;
    }
    HRESULT OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT OnFolderChange(IFileDialog* dialog) override
    {
        if (!m_started) {
            // The first event comes as the dialog opens.
            m_started = true;
            IOleWindow* w = nullptr;
            if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
                w->GetWindow(&m_d->m_hWnd);
                w->Release();
            }
            m_d->OnInitDone();
        }
        m_d->OnFolderChange();
        return S_OK;
    }
    HRESULT OnSelectionChange(IFileDialog*) override
    {
        m_d->OnFileNameChange();
        return S_OK;
    }
    HRESULT OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
    HRESULT OnTypeChange(IFileDialog* dialog) override
    {
        UINT index = 0;
        if (SUCCEEDED(dialog->GetFileTypeIndex(&index))) m_d->m_ofn.nFilterIndex = index;
        m_d->OnTypeChange();
        return S_OK;
    }
    HRESULT OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }
    HRESULT OnItemSelected(IFileDialogCustomize*, DWORD id, DWORD item) override
    {
        m_d->OnItemSelected(id, item);
        return S_OK;
    }
    HRESULT OnButtonClicked(IFileDialogCustomize*, DWORD id) override
    {
        m_d->OnButtonClicked(id);
        return S_OK;
    }
    HRESULT OnCheckButtonToggled(IFileDialogCustomize*, DWORD id, BOOL checked) override
    {
        m_d->OnCheckButtonToggled(id, checked);
        return S_OK;
    }
    HRESULT OnControlActivating(IFileDialogCustomize*, DWORD id) override
    {
        m_d->OnControlActivating(id);
        return S_OK;
    }

private:
    CFileDialog* m_d;
    bool m_started = false;
};

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent, DWORD size, BOOL vistaStyle)
    : m_bOpenFileDialog(openFileDialog)
{
    m_pParentWnd = parent;
    m_fileBuffer.assign(MAX_PATH, 0);
    if (fileName) {
        std::u16string f = fileName;
        f.resize(std::min<size_t>(f.size(), MAX_PATH - 1));
        std::copy(f.begin(), f.end(), m_fileBuffer.begin());
    }
    if (defExt) m_defExt = defExt;
    m_ofn.lStructSize = size ? size : sizeof(OPENFILENAMEW);
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
    m_ofn.lpstrDefExt = defExt ? m_defExt.c_str() : nullptr;
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (filter) {
        m_strFilter = filter;
        std::u16string f = filter;
        std::replace(f.begin(), f.end(), u'|', u'\0');
        m_strFilter = CString(f.c_str(), static_cast<int>(f.size()));
        m_ofn.lpstrFilter = m_strFilter.GetString();
    }
    if (vistaStyle)
        CoCreateInstance(openFileDialog ? CLSID_FileOpenDialog : CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IFileDialog, reinterpret_cast<void**>(&m_pIFileDialog));
}

CFileDialog::~CFileDialog()
{
    if (m_pIFileDialog) m_pIFileDialog->Release();
    m_hWnd = nullptr; // the dialog window was never the object's own
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerWindow();
    INT_PTR result;
    if (m_pIFileDialog) {
        ApplyOFNToShellDialog();
        CFileDialogSink sink(this);
        DWORD cookie = 0;
        m_pIFileDialog->Advise(&sink, &cookie);
        HRESULT hr = m_pIFileDialog->Show(m_ofn.hwndOwner);
        m_pIFileDialog->Unadvise(cookie);
        if (SUCCEEDED(hr)) UpdateOFNFromShellDialog();
        result = SUCCEEDED(hr) ? IDOK : IDCANCEL;
    } else {
        m_ofn.Flags |= OFN_ENABLEHOOK | OFN_EXPLORER;
        m_ofn.lpfnHook = CFileDialogHook;
        m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
        BOOL ok = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
        result = ok ? IDOK : IDCANCEL;
    }
    m_hWnd = nullptr;
    return result;
}

// The names in m_ofn.lpstrFile: one full path, or a folder followed by names.
std::vector<std::u16string> CFileDialog::Paths() const
{
    std::vector<std::u16string> out;
    if (!m_ofn.lpstrFile) return out;
    const char16_t* p = m_ofn.lpstrFile;
    const char16_t* end = p + m_ofn.nMaxFile;
    std::u16string first(p, std::find(p, end, u'\0'));
    const char16_t* next = p + first.size() + 1;
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || next >= end || !*next) {
        if (!first.empty()) out.push_back(first);
        return out;
    }
    while (next < end && *next) {
        std::u16string name(next, std::find(next, end, u'\0'));
        out.push_back(first.empty() || first.back() == u'\\' ? first + name : first + u'\\' + name);
        next += name.size() + 1;
    }
    return out;
}

CString CFileDialog::GetPathName() const
{
    if (m_hWnd && !m_confirming) {
        // While the user chooses: what the box holds, in the folder shown.
        std::u16string typed = winctl::WindowText(::GetDlgItem(m_hWnd, kFileNameControl));
        std::u16string folder = winctl::FileDialogFolder(m_hWnd);
        if (typed.empty()) return CString();
        return CString((folder.empty() || folder.back() == u'\\' ? folder : folder + u'\\') .append(typed).c_str());
    }
    auto paths = Paths();
    if (paths.size() == 1) return CString(paths[0].c_str());
    if (paths.empty()) return CString();
    return GetFolderPath();
}

CString CFileDialog::GetFileName() const { return CString(NamePart(GetPathName().GetString()).c_str()); }

CString CFileDialog::GetFileExt() const
{
    std::u16string name = NamePart(GetPathName().GetString());
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const
{
    std::u16string name = NamePart(GetPathName().GetString());
    size_t dot = name.rfind(u'.');
    return CString((dot == std::u16string::npos ? name : name.substr(0, dot)).c_str());
}

CString CFileDialog::GetFolderPath() const
{
    if (m_hWnd) return CString(winctl::FileDialogFolder(m_hWnd).c_str());
    auto paths = Paths();
    if (paths.empty()) return CString();
    size_t slash = paths[0].find_last_of(u'\\');
    return slash == std::u16string::npos ? CString() : CString(paths[0].substr(0, slash).c_str());
}

POSITION CFileDialog::GetStartPosition() const
{
    return Paths().empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    auto paths = Paths();
    size_t i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
    if (!pos || i >= paths.size()) {
        pos = nullptr;
        return CString();
    }
    pos = i + 1 < paths.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(i + 2)) : nullptr;
    return CString(paths[i].c_str());
}

void CFileDialog::SetControlText(int id, LPCWSTR text)
{
    if (m_hWnd) ::SetDlgItemText(m_hWnd, id, text);
}

void CFileDialog::HideControl(int id)
{
    if (m_hWnd) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
}

void CFileDialog::SetDefExt(LPCWSTR ext)
{
    m_defExt = ext ? ext : u"";
    m_ofn.lpstrDefExt = ext ? m_defExt.c_str() : nullptr;
    if (m_pIFileDialog) m_pIFileDialog->SetDefaultExtension(m_defExt.c_str());
}

IFileOpenDialog* CFileDialog::GetIFileOpenDialog()
{
    IFileOpenDialog* p = nullptr;
    if (m_pIFileDialog) m_pIFileDialog->QueryInterface(IID_IFileOpenDialog, reinterpret_cast<void**>(&p));
    return p;
}

IFileSaveDialog* CFileDialog::GetIFileSaveDialog()
{
    IFileSaveDialog* p = nullptr;
    if (m_pIFileDialog) m_pIFileDialog->QueryInterface(IID_IFileSaveDialog, reinterpret_cast<void**>(&p));
    return p;
}

IFileDialogCustomize* CFileDialog::GetIFileDialogCustomize()
{
    IFileDialogCustomize* p = nullptr;
    if (m_pIFileDialog) m_pIFileDialog->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&p));
    return p;
}

void CFileDialog::ApplyOFNToShellDialog()
{
    IFileDialog* d = m_pIFileDialog;
    if (!d) return;
    // Types from the double-NUL list.
    std::vector<std::u16string> parts;
    for (const char16_t* f = m_ofn.lpstrFilter; f && *f;) {
        parts.emplace_back(f);
        f += parts.back().size() + 1;
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) specs.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    if (!specs.empty()) {
        d->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        d->SetFileTypeIndex(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1);
    }
    FILEOPENDIALOGOPTIONS options = 0;
    d->GetOptions(&options);
    for (const FlagMap& f : kFlagMap) options = (m_ofn.Flags & f.ofn) ? (options | f.fos) : (options & ~f.fos);
    d->SetOptions(options);
    // The initial name without its folder; the folder from the initial folder or that name.
    std::u16string initial = m_ofn.lpstrFile ? m_ofn.lpstrFile : u"";
    size_t slash = initial.find_last_of(u'\\');
    std::u16string folder = m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir ? std::u16string(m_ofn.lpstrInitialDir)
                            : slash != std::u16string::npos ? initial.substr(0, slash ? slash : 1)
                                                            : std::u16string();
    d->SetFileName(NamePart(initial).c_str());
    if (!folder.empty()) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)))) {
            d->SetFolder(item);
            item->Release();
        }
    }
    if (m_ofn.lpstrDefExt) d->SetDefaultExtension(m_ofn.lpstrDefExt);
    if (m_ofn.lpstrTitle) d->SetTitle(m_ofn.lpstrTitle);
}

void CFileDialog::UpdateOFNFromShellDialog()
{
    IFileDialog* d = m_pIFileDialog;
    if (!d || !m_ofn.lpstrFile || !m_ofn.nMaxFile) return;
    std::vector<std::u16string> paths;
    IFileOpenDialog* open = GetIFileOpenDialog();
    if (open) {
        IShellItemArray* items = nullptr;
        if (SUCCEEDED(open->GetResults(&items)) && items) {
            DWORD n = 0;
            items->GetCount(&n);
            for (DWORD i = 0; i < n; ++i) {
                IShellItem* item = nullptr;
                if (SUCCEEDED(items->GetItemAt(i, &item))) {
                    paths.push_back(PathOfItem(item));
                    item->Release();
                }
            }
            items->Release();
        }
        open->Release();
    } else {
        IShellItem* item = nullptr;
        if (SUCCEEDED(d->GetResult(&item)) && item) {
            paths.push_back(PathOfItem(item));
            item->Release();
        }
    }
    UINT index = 0;
    if (SUCCEEDED(d->GetFileTypeIndex(&index))) m_ofn.nFilterIndex = index;
    if (paths.empty()) return;
    std::u16string out;
    WORD offset;
    if (paths.size() == 1) {
        out = paths[0];
        size_t slash = out.find_last_of(u'\\');
        offset = static_cast<WORD>(slash == std::u16string::npos ? 0 : slash + 1);
    } else {
        size_t slash = paths[0].find_last_of(u'\\');
        out = paths[0].substr(0, slash);
        offset = static_cast<WORD>(out.size() + 1);
        out += u'\0';
        for (auto& p : paths) out += NamePart(p) + u'\0';
    }
    if (out.size() + 1 > m_ofn.nMaxFile) return; // the caller's buffer cannot hold the answer
    std::copy(out.begin(), out.end(), m_ofn.lpstrFile);
    m_ofn.lpstrFile[out.size()] = 0;
    // The list ends with an empty name, so that what an earlier answer left behind is not read.
    if (out.size() + 2 <= m_ofn.nMaxFile) m_ofn.lpstrFile[out.size() + 1] = 0;
    m_ofn.nFileOffset = offset;
    size_t dot = paths.size() == 1 ? out.rfind(u'.') : std::u16string::npos;
    m_ofn.nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= offset ? dot + 1 : 0);
}
