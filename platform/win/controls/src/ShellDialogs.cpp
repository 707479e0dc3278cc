// The item-based dialogs and the folder browser over the open/save dialog of FileDialog.cpp.
#include "FileDialogCore.h"

#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "win/ShellDialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Interface ids of this layer (no other party reads them).
const IID IID_IUnknown = {0x6b2f0001, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IModalWindow = {0x6b2f0002, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileDialog = {0x6b2f0003, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileOpenDialog = {0x6b2f0004, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileSaveDialog = {0x6b2f0005, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileDialogCustomize = {0x6b2f0006, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileDialogEvents = {0x6b2f0007, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IFileDialogControlEvents = {0x6b2f0008, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IOleWindow = {0x6b2f0009, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IShellItem = {0x6b2f000a, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const IID IID_IShellItemArray = {0x6b2f000b, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const CLSID CLSID_FileOpenDialog = {0x6b2f0101, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};
const CLSID CLSID_FileSaveDialog = {0x6b2f0102, 0x7a31, 0x4c1e, {0x9a, 0x10, 0x57, 0x65, 0x62, 0x7a, 0x6c, 0x01}};

void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

namespace {

using namespace winctl;

LPWSTR DupString(const std::u16string& s)
{
    auto* out = static_cast<char16_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return out;
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(path.c_str()); }

// Reference counting shared by the objects here.
template <class Base>
class Counted : public Base {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~Counted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class ShellItem final : public Counted<IShellItem> {
public:
    explicit ShellItem(std::u16string path) : m_path(std::move(path)) {}
    const std::u16string& Path() const { return m_path; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellItem) {
            *out = static_cast<IShellItem*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetParent(IShellItem** parent) override
    {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        size_t slash = m_path.find_last_of(u'\\');
        if (slash == std::u16string::npos || slash + 1 == m_path.size()) return E_FAIL; // a drive's root has none here
        std::u16string up = m_path.substr(0, slash);
        if (up.size() == 2 && up[1] == u':') up += u'\\';
        *parent = new ShellItem(up);
        return S_OK;
    }
    HRESULT GetDisplayName(SIGDN form, LPWSTR* name) override
    {
        if (!name) return E_POINTER;
        std::u16string out = m_path;
        if (form == SIGDN_NORMALDISPLAY || form == SIGDN_PARENTRELATIVEPARSING || form == SIGDN_PARENTRELATIVEEDITING) {
            size_t slash = m_path.find_last_of(u'\\');
            if (slash != std::u16string::npos && slash + 1 < m_path.size()) out = m_path.substr(slash + 1);
        }
        *name = DupString(out);
        return S_OK;
    }
    HRESULT GetAttributes(SFGAOF mask, SFGAOF* attributes) override
    {
        DWORD a = Attributes(m_path);
        SFGAOF have = SFGAO_FILESYSTEM;
        if (a != INVALID_FILE_ATTRIBUTES) have |= (a & FILE_ATTRIBUTE_DIRECTORY) ? SFGAO_FOLDER : SFGAO_STREAM;
        if (attributes) *attributes = have & mask;
        return (have & mask) == mask ? S_OK : S_FALSE;
    }
    HRESULT Compare(IShellItem* other, DWORD, int* order) override
    {
        if (!other || !order) return E_INVALIDARG;
        LPWSTR theirs = nullptr;
        if (FAILED(other->GetDisplayName(SIGDN_FILESYSPATH, &theirs))) return E_FAIL;
        std::u16string t = theirs;
        CoTaskMemFree(theirs);
        *order = m_path == t ? 0 : (m_path < t ? -1 : 1);
        return *order == 0 ? S_OK : S_FALSE;
    }

private:
    std::u16string m_path;
};

class ShellItemArray final : public Counted<IShellItemArray> {
public:
    explicit ShellItemArray(std::vector<std::u16string> paths) : m_paths(std::move(paths)) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellItemArray) {
            *out = static_cast<IShellItemArray*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetCount(DWORD* count) override
    {
        if (!count) return E_POINTER;
        *count = static_cast<DWORD>(m_paths.size());
        return S_OK;
    }
    HRESULT GetItemAt(DWORD index, IShellItem** item) override
    {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (index >= m_paths.size()) return E_INVALIDARG;
        *item = new ShellItem(m_paths[index]);
        return S_OK;
    }

private:
    std::vector<std::u16string> m_paths;
};

std::u16string PathOf(IShellItem* item)
{
    if (!item) return {};
    LPWSTR s = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &s)) || !s) return {};
    std::u16string out = s;
    CoTaskMemFree(s);
    return out;
}

// One custom control of the caller's, and the row it sits in.
struct CustomItem {
    DWORD id;
    std::u16string label;
};
enum class Kind { PushButton, ComboBox, CheckButton, EditBox, Separator, Text, Group };
struct CustomControl {
    DWORD id = 0;
    Kind kind = Kind::Text;
    std::u16string label; // button and group labels, the text of texts and edits
    bool checked = false;
    DWORD state = CDCS_ENABLEDVISIBLE;
    std::vector<CustomItem> items;
    DWORD selected = 0;
    bool hasSelection = false;
    int group = -1; // index of the group it belongs to
    bool prominent = false;
    int window = 0;     // its child control id while shown
    int labelWindow = 0; // a group's label
};

constexpr int kFirstCustomWindowId = 0x7000;

class FileItemDialog;
std::map<HWND, FileItemDialog*> g_shownDialogs; // for the test steps

class FileItemDialog final : public IFileOpenDialog,
                             public IFileSaveDialog,
                             public IFileDialogCustomize,
                             public IOleWindow,
                             public FileDialogHooks {
public:
    explicit FileItemDialog(bool save) : m_save(save)
    {
        m_options = save ? (FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR)
                         : (FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
    }

    // IUnknown (one count for every interface) ----------------------------------------------------
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog)
            *out = m_save ? static_cast<IFileDialog*>(static_cast<IFileSaveDialog*>(this))
                          : static_cast<IFileDialog*>(static_cast<IFileOpenDialog*>(this));
        else if (iid == IID_IFileOpenDialog && !m_save) *out = static_cast<IFileOpenDialog*>(this);
        else if (iid == IID_IFileSaveDialog && m_save) *out = static_cast<IFileSaveDialog*>(this);
        else if (iid == IID_IFileDialogCustomize) *out = static_cast<IFileDialogCustomize*>(this);
        else if (iid == IID_IOleWindow) *out = static_cast<IOleWindow*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

    // IModalWindow / IFileDialog -----------------------------------------------------------------
    HRESULT Show(HWND owner) override;
    HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override
    {
        if (!types || count == 0) return E_INVALIDARG;
        if (m_dialog) return E_UNEXPECTED; // before showing
        m_types.clear();
        for (UINT i = 0; i < count; ++i)
            m_types.emplace_back(types[i].pszName ? types[i].pszName : u"", types[i].pszSpec ? types[i].pszSpec : u"");
        return S_OK;
    }
    HRESULT SetFileTypeIndex(UINT index) override
    {
        m_typeIndex = index ? index : 1;
        if (m_dialog && m_typeIndex <= m_types.size()) {
            HWND types = GetDlgItem(m_dialog, kFileTypeControl);
            SendMessage(types, CB_SETCURSEL, m_typeIndex - 1, 0);
            SendMessage(m_dialog, WM_COMMAND, MAKEWPARAM(kFileTypeControl, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        }
        return S_OK;
    }
    HRESULT GetFileTypeIndex(UINT* index) override
    {
        if (!index) return E_POINTER;
        if (m_dialog) *index = static_cast<UINT>(SendDlgItemMessage(m_dialog, kFileTypeControl, CB_GETCURSEL, 0, 0) + 1);
        else *index = m_typeIndex;
        return S_OK;
    }
    HRESULT Advise(IFileDialogEvents* events, DWORD* cookie) override
    {
        if (!events || !cookie) return E_INVALIDARG;
        events->AddRef();
        *cookie = ++m_nextCookie;
        m_sinks[*cookie] = events;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        auto it = m_sinks.find(cookie);
        if (it == m_sinks.end()) return E_INVALIDARG;
        IFileDialogEvents* e = it->second;
        m_sinks.erase(it);
        e->Release();
        return S_OK;
    }
    HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override
    {
        m_options = options;
        return S_OK;
    }
    HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override
    {
        if (!options) return E_POINTER;
        *options = m_options;
        return S_OK;
    }
    HRESULT SetDefaultFolder(IShellItem* folder) override
    {
        if (!folder) return E_INVALIDARG;
        m_defaultFolder = PathOf(folder);
        return S_OK;
    }
    HRESULT SetFolder(IShellItem* folder) override
    {
        if (!folder) return E_INVALIDARG;
        std::u16string path = PathOf(folder);
        if (m_dialog) return FileDialogGoTo(m_dialog, path) ? S_OK : E_FAIL;
        m_folder = path;
        return S_OK;
    }
    HRESULT GetFolder(IShellItem** folder) override
    {
        if (!folder) return E_POINTER;
        std::u16string f = m_dialog ? FileDialogFolder(m_dialog) : (m_lastFolder.empty() ? m_folder : m_lastFolder);
        *folder = f.empty() ? nullptr : new ShellItem(f);
        return f.empty() ? E_FAIL : S_OK;
    }
    HRESULT GetCurrentSelection(IShellItem** item) override
    {
        if (!item) return E_POINTER;
        std::u16string s = m_dialog ? FileDialogSelection(m_dialog) : std::u16string();
        *item = s.empty() ? nullptr : new ShellItem(s);
        return s.empty() ? E_FAIL : S_OK;
    }
    HRESULT SetFileName(LPCWSTR name) override
    {
        m_fileName = name ? name : u"";
        if (m_dialog) SetDlgItemText(m_dialog, kFileNameControl, m_fileName.c_str());
        return S_OK;
    }
    HRESULT GetFileName(LPWSTR* name) override
    {
        if (!name) return E_POINTER;
        *name = DupString(m_dialog ? WindowText(GetDlgItem(m_dialog, kFileNameControl)) : m_fileName);
        return S_OK;
    }
    HRESULT SetTitle(LPCWSTR title) override
    {
        m_title = title ? title : u"";
        if (m_dialog) SetWindowText(m_dialog, m_title.c_str());
        return S_OK;
    }
    HRESULT SetOkButtonLabel(LPCWSTR text) override
    {
        m_okLabel = text ? text : u"";
        if (m_dialog) SetDlgItemText(m_dialog, IDOK, m_okLabel.c_str());
        return S_OK;
    }
    HRESULT SetFileNameLabel(LPCWSTR label) override
    {
        m_nameLabel = label ? label : u"";
        if (m_dialog) SetDlgItemText(m_dialog, 1090, m_nameLabel.c_str());
        return S_OK;
    }
    HRESULT GetResult(IShellItem** item) override
    {
        if (!item) return E_POINTER;
        *item = m_results.empty() ? nullptr : new ShellItem(m_results[0]);
        return m_results.empty() ? E_UNEXPECTED : S_OK;
    }
    HRESULT SetDefaultExtension(LPCWSTR extension) override
    {
        m_defExt = extension ? extension : u"";
        while (!m_defExt.empty() && m_defExt[0] == u'.') m_defExt.erase(m_defExt.begin());
        return S_OK;
    }
    HRESULT Close(HRESULT result) override
    {
        if (!m_dialog) return E_UNEXPECTED;
        m_closeResult = result;
        EndDialog(m_dialog, IDCANCEL);
        return S_OK;
    }
    HRESULT GetResults(IShellItemArray** items) override
    {
        if (!items) return E_POINTER;
        *items = m_results.empty() ? nullptr : new ShellItemArray(m_results);
        return m_results.empty() ? E_UNEXPECTED : S_OK;
    }
    HRESULT GetSelectedItems(IShellItemArray** items) override
    {
        if (!items) return E_POINTER;
        std::u16string s = m_dialog ? FileDialogSelection(m_dialog) : std::u16string();
        *items = s.empty() ? nullptr : new ShellItemArray({s});
        return s.empty() ? E_FAIL : S_OK;
    }
    HRESULT SetSaveAsItem(IShellItem* item) override
    {
        std::u16string p = PathOf(item);
        if (p.empty()) return E_INVALIDARG;
        size_t slash = p.find_last_of(u'\\');
        if (slash == std::u16string::npos) return E_INVALIDARG;
        m_folder = p.substr(0, slash ? slash : 1);
        m_fileName = p.substr(slash + 1);
        return S_OK;
    }

    // IFileDialogCustomize -----------------------------------------------------------------------
    HRESULT AddPushButton(DWORD id, LPCWSTR label) override { return Add(id, Kind::PushButton, label); }
    HRESULT AddComboBox(DWORD id) override { return Add(id, Kind::ComboBox, nullptr); }
    HRESULT AddCheckButton(DWORD id, LPCWSTR label, BOOL checked) override
    {
        HRESULT hr = Add(id, Kind::CheckButton, label);
        if (SUCCEEDED(hr)) m_controls.back().checked = checked != FALSE;
        return hr;
    }
    HRESULT AddEditBox(DWORD id, LPCWSTR text) override { return Add(id, Kind::EditBox, text); }
    HRESULT AddSeparator(DWORD id) override { return Add(id, Kind::Separator, nullptr); }
    HRESULT AddText(DWORD id, LPCWSTR text) override { return Add(id, Kind::Text, text); }
    HRESULT SetControlLabel(DWORD id, LPCWSTR label) override
    {
        CustomControl* c = Find(id);
        if (!c) return E_INVALIDARG;
        c->label = label ? label : u"";
        if (HWND w = Window(*c, true)) SetWindowText(w, c->label.c_str());
        return S_OK;
    }
    HRESULT GetControlState(DWORD id, CDCONTROLSTATEF* state) override
    {
        CustomControl* c = Find(id);
        if (!c || !state) return E_INVALIDARG;
        *state = static_cast<CDCONTROLSTATEF>(c->state);
        return S_OK;
    }
    HRESULT SetControlState(DWORD id, CDCONTROLSTATEF state) override
    {
        CustomControl* c = Find(id);
        if (!c) return E_INVALIDARG;
        c->state = state;
        ApplyState(*c);
        return S_OK;
    }
    HRESULT GetEditBoxText(DWORD id, WCHAR** text) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::EditBox || !text) return E_INVALIDARG;
        if (HWND w = Window(*c)) c->label = WindowText(w);
        *text = DupString(c->label);
        return S_OK;
    }
    HRESULT SetEditBoxText(DWORD id, LPCWSTR text) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::EditBox) return E_INVALIDARG;
        c->label = text ? text : u"";
        if (HWND w = Window(*c)) SetWindowText(w, c->label.c_str());
        return S_OK;
    }
    HRESULT GetCheckButtonState(DWORD id, BOOL* checked) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::CheckButton || !checked) return E_INVALIDARG;
        if (HWND w = Window(*c)) c->checked = SendMessage(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
        *checked = c->checked;
        return S_OK;
    }
    HRESULT SetCheckButtonState(DWORD id, BOOL checked) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::CheckButton) return E_INVALIDARG;
        c->checked = checked != FALSE;
        if (HWND w = Window(*c)) SendMessage(w, BM_SETCHECK, c->checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return S_OK;
    }
    HRESULT AddControlItem(DWORD id, DWORD itemId, LPCWSTR label) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox) return E_INVALIDARG;
        for (auto& it : c->items)
            if (it.id == itemId) return E_INVALIDARG;
        c->items.push_back({itemId, label ? label : u""});
        if (HWND w = Window(*c)) {
            LRESULT at = SendMessage(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->items.back().label.c_str()));
            SendMessage(w, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(itemId));
        }
        return S_OK;
    }
    HRESULT RemoveControlItem(DWORD id, DWORD itemId) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox) return E_INVALIDARG;
        auto it = std::find_if(c->items.begin(), c->items.end(), [&](const CustomItem& i) { return i.id == itemId; });
        if (it == c->items.end()) return E_INVALIDARG;
        if (HWND w = Window(*c)) SendMessage(w, CB_DELETESTRING, static_cast<WPARAM>(it - c->items.begin()), 0);
        c->items.erase(it);
        if (c->hasSelection && c->selected == itemId) c->hasSelection = false;
        return S_OK;
    }
    HRESULT RemoveAllControlItems(DWORD id) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox) return E_INVALIDARG;
        c->items.clear();
        c->hasSelection = false;
        if (HWND w = Window(*c)) SendMessage(w, CB_RESETCONTENT, 0, 0);
        return S_OK;
    }
    HRESULT GetSelectedControlItem(DWORD id, DWORD* itemId) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox || !itemId) return E_INVALIDARG;
        if (!c->hasSelection) return E_FAIL;
        *itemId = c->selected;
        return S_OK;
    }
    HRESULT SetSelectedControlItem(DWORD id, DWORD itemId) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox) return E_INVALIDARG;
        auto it = std::find_if(c->items.begin(), c->items.end(), [&](const CustomItem& i) { return i.id == itemId; });
        if (it == c->items.end()) return E_INVALIDARG;
        c->selected = itemId;
        c->hasSelection = true;
        if (HWND w = Window(*c)) SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(it - c->items.begin()), 0);
        return S_OK;
    }
    HRESULT StartVisualGroup(DWORD id, LPCWSTR label) override
    {
        if (m_openGroup >= 0) return E_UNEXPECTED;
        HRESULT hr = Add(id, Kind::Group, label);
        if (SUCCEEDED(hr)) m_openGroup = static_cast<int>(m_controls.size() - 1);
        return hr;
    }
    HRESULT EndVisualGroup() override
    {
        if (m_openGroup < 0) return E_UNEXPECTED;
        m_openGroup = -1;
        return S_OK;
    }
    HRESULT MakeProminent(DWORD id) override
    {
        CustomControl* c = Find(id);
        if (!c || (c->kind != Kind::PushButton && c->kind != Kind::ComboBox && c->kind != Kind::CheckButton &&
                   c->kind != Kind::Group))
            return E_INVALIDARG;
        for (auto& o : m_controls) o.prominent = false;
        c->prominent = true;
        return S_OK;
    }
    HRESULT SetControlItemText(DWORD id, DWORD itemId, LPCWSTR label) override
    {
        CustomControl* c = Find(id);
        if (!c || c->kind != Kind::ComboBox) return E_INVALIDARG;
        auto it = std::find_if(c->items.begin(), c->items.end(), [&](const CustomItem& i) { return i.id == itemId; });
        if (it == c->items.end()) return E_INVALIDARG;
        it->label = label ? label : u"";
        if (HWND w = Window(*c)) {
            int at = static_cast<int>(it - c->items.begin());
            LRESULT sel = SendMessage(w, CB_GETCURSEL, 0, 0);
            SendMessage(w, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
            SendMessage(w, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(it->label.c_str()));
            SendMessage(w, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(itemId));
            if (sel == at) SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
        return S_OK;
    }

    HWND ControlWindow(DWORD id)
    {
        CustomControl* c = Find(id);
        return c ? Window(*c) : nullptr;
    }

    // IOleWindow ---------------------------------------------------------------------------------
    HRESULT GetWindow(HWND* hwnd) override
    {
        if (!hwnd) return E_POINTER;
        *hwnd = m_dialog;
        return m_dialog ? S_OK : E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }

    // FileDialogHooks ----------------------------------------------------------------------------
    bool PickFolders() const override { return (m_options & FOS_PICKFOLDERS) != 0; }
    void ExtendTemplate(res::ResDialog& t) override;
    void Initialised(HWND dlg) override;
    bool Command(HWND dlg, int id, UINT code, HWND control) override;
    bool FolderChanging(const std::u16string& folder) override
    {
        if (!m_dialog) return true;
        bool ok = true;
        ShellItem* item = new ShellItem(folder);
        ForEachSink([&](IFileDialogEvents* e) {
            if (ok && FAILED(e->OnFolderChanging(Self(), item)) ) ok = false;
        });
        item->Release();
        return ok;
    }
    void FolderChanged() override
    {
        if (m_dialog) ForEachSink([&](IFileDialogEvents* e) { e->OnFolderChange(Self()); });
    }
    void SelectionChanged() override
    {
        ForEachSink([&](IFileDialogEvents* e) { e->OnSelectionChange(Self()); });
    }
    void TypeChanged() override
    {
        ForEachSink([&](IFileDialogEvents* e) { e->OnTypeChange(Self()); });
    }
    int Overwrite(const std::u16string& path) override
    {
        int answer = -1;
        ShellItem* item = new ShellItem(path);
        ForEachSink([&](IFileDialogEvents* e) {
            FDE_OVERWRITE_RESPONSE r = FDEOR_DEFAULT;
            if (answer < 0 && SUCCEEDED(e->OnOverwrite(Self(), item, &r)) && r != FDEOR_DEFAULT) answer = r == FDEOR_ACCEPT ? 1 : 0;
        });
        item->Release();
        return answer;
    }
    bool FileOk(const std::vector<std::u16string>& chosen) override
    {
        m_results = chosen; // GetResult answers while the sinks decide
        bool ok = true;
        ForEachSink([&](IFileDialogEvents* e) {
            if (!ok) return;
            HRESULT hr = e->OnFileOk(Self());
            if (hr != S_OK && hr != E_NOTIMPL) ok = false;
        });
        if (!ok) m_results.clear();
        return ok;
    }
    void Closing(HWND) override
    {
        // The states as the user left them stay readable after Show.
        for (auto& c : m_controls) {
            HWND w = Window(c);
            if (!w) continue;
            if (c.kind == Kind::EditBox) c.label = WindowText(w);
            if (c.kind == Kind::CheckButton) c.checked = SendMessage(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
        m_lastFolder = FileDialogFolder(m_dialog);
        g_shownDialogs.erase(m_dialog);
        m_dialog = nullptr;
    }

private:
    ~FileItemDialog()
    {
        for (auto& [cookie, sink] : m_sinks) sink->Release();
    }

    IFileDialog* Self() { return m_save ? static_cast<IFileDialog*>(static_cast<IFileSaveDialog*>(this)) : static_cast<IFileDialog*>(static_cast<IFileOpenDialog*>(this)); }

    template <class F>
    void ForEachSink(F f)
    {
        // A sink may unadvise itself from its handler: walk a copy that holds references.
        std::vector<IFileDialogEvents*> sinks;
        for (auto& [cookie, s] : m_sinks) {
            s->AddRef();
            sinks.push_back(s);
        }
        for (IFileDialogEvents* s : sinks) {
            f(s);
            s->Release();
        }
    }
    template <class F>
    void ForEachControlSink(F f)
    {
        ForEachSink([&](IFileDialogEvents* e) {
            IFileDialogControlEvents* c = nullptr;
            if (SUCCEEDED(e->QueryInterface(IID_IFileDialogControlEvents, reinterpret_cast<void**>(&c))) && c) {
                f(c);
                c->Release();
            }
        });
    }

    HRESULT Add(DWORD id, Kind kind, LPCWSTR label)
    {
        if (m_dialog) return E_UNEXPECTED; // the dialog's layout is made when it is shown
        if (Find(id)) return E_INVALIDARG;
        CustomControl c;
        c.id = id;
        c.kind = kind;
        c.label = label ? label : u"";
        c.group = kind == Kind::Group ? -1 : m_openGroup;
        m_controls.push_back(std::move(c));
        return S_OK;
    }
    CustomControl* Find(DWORD id)
    {
        for (auto& c : m_controls)
            if (c.id == id) return &c;
        return nullptr;
    }
    HWND Window(const CustomControl& c, bool labelOfGroup = false) const
    {
        if (!m_dialog) return nullptr;
        int id = labelOfGroup && c.kind == Kind::Group ? c.labelWindow : c.window;
        return id ? GetDlgItem(m_dialog, id) : nullptr;
    }
    void ApplyState(const CustomControl& c)
    {
        if (!m_dialog) return;
        bool visible = (c.state & CDCS_VISIBLE) && (c.group < 0 || (m_controls[static_cast<size_t>(c.group)].state & CDCS_VISIBLE));
        bool enabled = (c.state & CDCS_ENABLED) && (c.group < 0 || (m_controls[static_cast<size_t>(c.group)].state & CDCS_ENABLED));
        for (HWND w : {Window(c), c.kind == Kind::Group ? GetDlgItem(m_dialog, c.labelWindow) : nullptr}) {
            if (!w) continue;
            ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
            EnableWindow(w, enabled);
        }
        if (c.kind == Kind::Group)
            for (auto& o : m_controls)
                if (o.group >= 0 && m_controls[static_cast<size_t>(o.group)].id == c.id) ApplyState(o);
    }

    std::atomic<ULONG> m_refs{1};
    bool m_save;
    FILEOPENDIALOGOPTIONS m_options;
    std::vector<std::pair<std::u16string, std::u16string>> m_types;
    UINT m_typeIndex = 1;
    std::map<DWORD, IFileDialogEvents*> m_sinks;
    DWORD m_nextCookie = 0;
    std::u16string m_folder, m_defaultFolder, m_lastFolder;
    std::u16string m_fileName, m_title, m_okLabel, m_nameLabel, m_defExt;
    std::vector<std::u16string> m_results;
    std::vector<CustomControl> m_controls;
    int m_openGroup = -1;
    HWND m_dialog = nullptr;
    HRESULT m_closeResult = S_OK;
    bool m_showing = false;
};

void FileItemDialog::ExtendTemplate(res::ResDialog& t)
{
    // Rows under the standard controls: a group's label on the left and its controls beside it;
    // a prominent push button goes under Cancel.
    int y = t.cy;
    int nextId = kFirstCustomWindowId;
    const DWORD child = WS_CHILD;
    auto add = [&](DWORD style, short x, short cy, short cx, int id, const char16_t* cls, const std::u16string& text) {
        t.controls.push_back({child | style, 0, x, static_cast<short>(y), cx, cy, static_cast<WORD>(id), cls, text});
    };
    auto place = [&](CustomControl& c, short& x) {
        c.window = nextId++;
        switch (c.kind) {
        case Kind::PushButton:
            if (c.prominent && c.group < 0) {
                t.controls.push_back({child | BS_PUSHBUTTON | WS_TABSTOP, 0, 226, 160, 46, 14, static_cast<WORD>(c.window),
                                      u"Button", c.label});
                return;
            }
            add(BS_PUSHBUTTON | WS_TABSTOP, x, 14, 60, c.window, u"Button", c.label);
            x = static_cast<short>(x + 64);
            break;
        case Kind::ComboBox:
            add(CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, x, 100, 120, c.window, u"ComboBox", u"");
            x = static_cast<short>(x + 124);
            break;
        case Kind::CheckButton:
            add(BS_AUTOCHECKBOX | WS_TABSTOP, x, 12, 120, c.window, u"Button", c.label);
            x = static_cast<short>(x + 124);
            break;
        case Kind::EditBox:
            add(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, x, 14, 120, c.window, u"Edit", c.label);
            x = static_cast<short>(x + 124);
            break;
        case Kind::Separator:
            add(SS_ETCHEDHORZ, 8, 2, 264, c.window, u"Static", u"");
            break;
        case Kind::Text:
            add(SS_LEFT | SS_NOPREFIX, x, 10, 140, c.window, u"Static", c.label);
            x = static_cast<short>(x + 144);
            break;
        case Kind::Group: break;
        }
    };
    for (size_t i = 0; i < m_controls.size(); ++i) {
        CustomControl& c = m_controls[i];
        if (c.group >= 0) continue;
        short x = 70;
        if (c.kind == Kind::Group) {
            c.labelWindow = nextId++;
            c.window = 0;
            add(SS_LEFT, 8, 10, 60, c.labelWindow, u"Static", c.label);
            for (auto& member : m_controls)
                if (member.group == static_cast<int>(i)) place(member, x);
        } else if (c.kind == Kind::PushButton && c.prominent) {
            place(c, x);
            continue;
        } else {
            place(c, x);
        }
        y += 18;
    }
    if (y > t.cy) t.cy = static_cast<short>(y + 4);
}

void FileItemDialog::Initialised(HWND dlg)
{
    m_dialog = dlg;
    g_shownDialogs[dlg] = this;
    if (!m_okLabel.empty()) SetDlgItemText(dlg, IDOK, m_okLabel.c_str());
    else if (PickFolders()) SetDlgItemText(dlg, IDOK, u"Select Folder");
    if (!m_nameLabel.empty()) SetDlgItemText(dlg, 1090, m_nameLabel.c_str());
    else if (PickFolders()) SetDlgItemText(dlg, 1090, u"Fol&der:");
    for (auto& c : m_controls) {
        HWND w = Window(c);
        if (c.kind == Kind::ComboBox && w) {
            for (size_t i = 0; i < c.items.size(); ++i) {
                SendMessage(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.items[i].label.c_str()));
                SendMessage(w, CB_SETITEMDATA, i, static_cast<LPARAM>(c.items[i].id));
                if (c.hasSelection && c.items[i].id == c.selected) SendMessage(w, CB_SETCURSEL, i, 0);
            }
        }
        if (c.kind == Kind::CheckButton && w) SendMessage(w, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        if (w) ShowWindow(w, SW_SHOWNA);
        if (c.kind == Kind::Group && c.labelWindow) ShowWindow(GetDlgItem(dlg, c.labelWindow), SW_SHOWNA);
    }
    for (auto& c : m_controls) ApplyState(c);
    FolderChanged();
}

bool FileItemDialog::Command(HWND, int id, UINT code, HWND)
{
    for (auto& c : m_controls) {
        if (c.window != id || !c.window) continue;
        DWORD cid = c.id;
        if (c.kind == Kind::PushButton && code == BN_CLICKED) {
            ForEachControlSink([&](IFileDialogControlEvents* e) { e->OnButtonClicked(this, cid); });
        } else if (c.kind == Kind::CheckButton && code == BN_CLICKED) {
            BOOL checked = SendMessage(Window(c), BM_GETCHECK, 0, 0) == BST_CHECKED;
            c.checked = checked != FALSE;
            ForEachControlSink([&](IFileDialogControlEvents* e) { e->OnCheckButtonToggled(this, cid, checked); });
        } else if (c.kind == Kind::ComboBox && code == CBN_SELCHANGE) {
            LRESULT at = SendMessage(Window(c), CB_GETCURSEL, 0, 0);
            if (at >= 0 && static_cast<size_t>(at) < c.items.size()) {
                DWORD item = c.items[static_cast<size_t>(at)].id;
                c.selected = item;
                c.hasSelection = true;
                ForEachControlSink([&](IFileDialogControlEvents* e) { e->OnItemSelected(this, cid, item); });
            }
        } else if (c.kind == Kind::ComboBox && code == CBN_DROPDOWN) {
            ForEachControlSink([&](IFileDialogControlEvents* e) { e->OnControlActivating(this, cid); });
        }
        return true;
    }
    return false;
}

// Builds the classic dialog's fields from the options and runs it.
HRESULT FileItemDialog::Show(HWND owner)
{
    if (m_showing) return E_UNEXPECTED;
    m_showing = true;
    m_results.clear();
    m_closeResult = S_OK;
    std::u16string filter;
    for (auto& [name, spec] : m_types) {
        filter += name;
        filter += u'\0';
        filter += spec;
        filter += u'\0';
    }
    filter += u'\0';
    std::vector<char16_t> buffer(32768, 0);
    std::copy(m_fileName.begin(), m_fileName.begin() + std::min<size_t>(m_fileName.size(), buffer.size() - 1), buffer.begin());
    std::u16string folder = !m_folder.empty() ? m_folder : !m_lastFolder.empty() ? m_lastFolder : m_defaultFolder;
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = m_types.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = m_typeIndex;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    std::u16string title = !m_title.empty() ? m_title : PickFolders() ? u"Select Folder" : m_save ? u"Save As" : u"Open";
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    struct Map {
        DWORD fos, ofn;
    };
    for (Map mp : {Map{FOS_OVERWRITEPROMPT, OFN_OVERWRITEPROMPT}, Map{FOS_NOCHANGEDIR, OFN_NOCHANGEDIR},
                   Map{FOS_NOVALIDATE, OFN_NOVALIDATE}, Map{FOS_ALLOWMULTISELECT, OFN_ALLOWMULTISELECT},
                   Map{FOS_PATHMUSTEXIST, OFN_PATHMUSTEXIST}, Map{FOS_FILEMUSTEXIST, OFN_FILEMUSTEXIST},
                   Map{FOS_CREATEPROMPT, OFN_CREATEPROMPT}, Map{FOS_NOREADONLYRETURN, OFN_NOREADONLYRETURN},
                   Map{FOS_NODEREFERENCELINKS, OFN_NODEREFERENCELINKS}, Map{FOS_DONTADDTORECENT, OFN_DONTADDTORECENT}})
        if (m_options & mp.fos) ofn.Flags |= mp.ofn;
    if (PickFolders()) ofn.Flags &= ~(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT);
    AddRef(); // a sink may drop the caller's last reference while the dialog is up
    FileDialogOutcome outcome;
    BOOL ok = RunFileDialog(&ofn, m_save && !PickFolders(), this, &outcome);
    m_dialog = nullptr;
    m_lastFolder = outcome.folder;
    m_typeIndex = ofn.nFilterIndex ? ofn.nFilterIndex : m_typeIndex;
    HRESULT hr;
    if (ok && !outcome.chosen.empty()) {
        m_results = outcome.chosen;
        size_t slash = m_results[0].find_last_of(u'\\');
        m_fileName = slash == std::u16string::npos ? m_results[0] : m_results[0].substr(slash + 1);
        hr = S_OK;
    } else {
        m_results.clear();
        hr = m_closeResult != S_OK ? m_closeResult : HRESULT_FROM_WIN32_ERROR_CANCELLED;
        if (!ok && CommDlgExtendedError()) hr = E_FAIL;
    }
    m_showing = false;
    Release();
    return hr;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return E_INVALIDARG;
    bool save;
    if (clsid == CLSID_FileOpenDialog) save = false;
    else if (clsid == CLSID_FileSaveDialog) save = true;
    else return CLASS_E_CLASSNOTAVAILABLE;
    auto* d = new FileItemDialog(save);
    HRESULT hr = d->QueryInterface(iid, out);
    d->Release();
    return hr;
}

HRESULT SHCreateItemFromParsingName(LPCWSTR path, void* bindContext, REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!path || !*path || bindContext) return E_INVALIDARG;
    std::u16string full;
    if (!win::GetFullWinPath(path, full)) return E_INVALIDARG;
    while (full.size() > 3 && full.back() == u'\\') full.pop_back();
    if (Attributes(full) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32_ERROR_FILE_NOT_FOUND;
    auto* item = new ShellItem(full);
    HRESULT hr = item->QueryInterface(iid, out);
    item->Release();
    return hr;
}

// Item id lists ------------------------------------------------------------------------------------
struct ITEMIDLIST {
    uint32_t length; // characters of the path
    char16_t path[1];
};

PIDLIST_ABSOLUTE ILCreateFromPath(LPCWSTR path)
{
    if (!path) return nullptr;
    size_t n = std::char_traits<char16_t>::length(path);
    auto* p = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST) + n * sizeof(char16_t)));
    p->length = static_cast<uint32_t>(n);
    std::copy(path, path + n, p->path);
    p->path[n] = 0;
    return p;
}

void ILFree(ITEMIDLIST* pidl) { CoTaskMemFree(pidl); }

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR path)
{
    if (!pidl || !path) return FALSE;
    if (pidl->length + 1 > MAX_PATH) {
        path[0] = 0;
        return FALSE;
    }
    std::copy(pidl->path, pidl->path + pidl->length + 1, path);
    return TRUE;
}

// The folder browser ----------------------------------------------------------------------------
namespace {

// The browser is the item dialog picking folders, with the callback's messages handled on the
// dialog window: the callback's SendMessage(BFFM_*) reach the subclass below.
struct Browser {
    BROWSEINFOW* info = nullptr;
    HWND dlg = nullptr;
    WNDPROC previous = nullptr;
    std::u16string root;
};
Browser* g_browser = nullptr;

LRESULT BrowserProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Browser* b = g_browser;
    if (!b || b->dlg != h) return 0;
    switch (msg) {
    case BFFM_SETSELECTIONW: {
        std::u16string path;
        if (wp) path = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
        else if (lp) path = reinterpret_cast<PCIDLIST_ABSOLUTE>(lp)->path;
        if (!path.empty()) FileDialogGoTo(h, path);
        return 0;
    }
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(h, IDOK), lp != 0);
        return 0;
    case BFFM_SETOKTEXT:
        if (lp) SetDlgItemText(h, IDOK, reinterpret_cast<LPCWSTR>(lp));
        return 0;
    case BFFM_SETSTATUSTEXTW:
    case BFFM_SETEXPANDED:
        return 0;
    default:
        return CallWindowProc(b->previous, h, msg, wp, lp);
    }
}

constexpr DWORD kNewFolderButton = 1;

class BrowserSink final : public StackDialogEvents { // lives on Browse's stack
public:
    explicit BrowserSink(Browser* b) : m_b(b) {}
    // "Make New Folder": a new folder in the one shown, named for the user to choose it or type another.
    HRESULT OnButtonClicked(IFileDialogCustomize*, DWORD id) override
    {
        if (id != kNewFolderButton || !m_b->dlg) return S_OK;
        std::u16string folder = FileDialogFolder(m_b->dlg);
        std::u16string base = folder.empty() || folder.back() == u'\\' ? folder : folder + u'\\';
        std::u16string name = u"New Folder";
        for (int n = 2; Attributes(base + name) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n) {
            name = u"New Folder (";
            for (char c : std::to_string(n)) name += static_cast<char16_t>(c);
            name += u')';
        }
        if (!CreateDirectoryW((base + name).c_str(), nullptr)) {
            MessageBox(m_b->dlg, (u"The folder " + name + u" cannot be made here.").c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
            return S_OK;
        }
        FileDialogGoTo(m_b->dlg, folder); // shows the new entry
        SetDlgItemText(m_b->dlg, kFileNameControl, name.c_str());
        Changed(base + name);
        return S_OK;
    }
    HRESULT OnItemSelected(IFileDialogCustomize*, DWORD, DWORD) override { return S_OK; }
    HRESULT OnCheckButtonToggled(IFileDialogCustomize*, DWORD, BOOL) override { return S_OK; }
    HRESULT OnControlActivating(IFileDialogCustomize*, DWORD) override { return S_OK; }
    HRESULT OnFileOk(IFileDialog* d) override
    {
        // A typed name that is no folder goes to the callback, which may keep the browser open.
        if (!(m_b->info->ulFlags & BIF_VALIDATE) || !m_b->info->lpfn) return S_OK;
        IShellItem* item = nullptr;
        if (SUCCEEDED(d->GetResult(&item)) && item) {
            std::u16string p = PathOf(item);
            item->Release();
            DWORD a = Attributes(p);
            if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return S_OK;
            return m_b->info->lpfn(m_b->dlg, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(p.c_str()), m_b->info->lParam)
                       ? S_FALSE
                       : S_OK;
        }
        return S_OK;
    }
    HRESULT OnFolderChanging(IFileDialog*, IShellItem* folder) override
    {
        // The browser stays inside its root.
        if (m_b->root.empty()) return S_OK;
        std::u16string p = PathOf(folder);
        bool inside = p.size() >= m_b->root.size() && p.compare(0, m_b->root.size(), m_b->root) == 0 &&
                      (p.size() == m_b->root.size() || p[m_b->root.size()] == u'\\' || m_b->root.back() == u'\\');
        return inside ? S_OK : E_ABORT;
    }
    HRESULT OnFolderChange(IFileDialog* d) override
    {
        if (!m_b->dlg) {
            HWND dlg = nullptr;
            IOleWindow* w = nullptr;
            if (SUCCEEDED(d->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w)))) {
                w->GetWindow(&dlg);
                w->Release();
            }
            if (!dlg) return S_OK;
            m_b->dlg = dlg;
            m_b->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BrowserProc)));
            if (m_b->info->lpszTitle) {
                // The caller's text stands above the folders, where the type label would be.
                SetDlgItemText(dlg, 1089, m_b->info->lpszTitle);
                ShowWindow(GetDlgItem(dlg, 1089), SW_SHOWNA);
            }
            if (!(m_b->info->ulFlags & BIF_EDITBOX)) {
                ShowWindow(GetDlgItem(dlg, kFileNameControl), SW_HIDE);
                ShowWindow(GetDlgItem(dlg, 1090), SW_HIDE);
            }
            if (m_b->info->lpfn) m_b->info->lpfn(dlg, BFFM_INITIALIZED, 0, m_b->info->lParam);
        }
        Changed(FileDialogFolder(m_b->dlg));
        return S_OK;
    }
    HRESULT OnSelectionChange(IFileDialog*) override
    {
        if (m_b->dlg) {
            std::u16string s = FileDialogSelection(m_b->dlg);
            Changed(s.empty() ? FileDialogFolder(m_b->dlg) : s);
        }
        return S_OK;
    }
    HRESULT OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
    HRESULT OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

private:
    void Changed(const std::u16string& path)
    {
        if (!m_b->info->lpfn || path.empty()) return;
        PIDLIST_ABSOLUTE p = ILCreateFromPath(path.c_str());
        m_b->info->lpfn(m_b->dlg, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(p), m_b->info->lParam);
        ILFree(p);
    }
    Browser* m_b;
};

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFOW* info)
{
    if (!info || g_browser) return nullptr;
    IFileOpenDialog* d = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&d))))
        return nullptr;
    Browser b;
    b.info = info;
    if (info->pidlRoot) b.root = info->pidlRoot->path;
    FILEOPENDIALOGOPTIONS options = FOS_PICKFOLDERS | FOS_NOCHANGEDIR | FOS_DONTADDTORECENT;
    if (!(info->ulFlags & BIF_VALIDATE)) options |= FOS_PATHMUSTEXIST;
    d->SetOptions(options);
    if (!b.root.empty()) {
        IShellItem* root = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(b.root.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&root)))) {
            d->SetFolder(root);
            root->Release();
        }
    }
    d->SetTitle(u"Browse For Folder");
    d->SetOkButtonLabel(u"OK");
    if ((info->ulFlags & BIF_NEWDIALOGSTYLE) && !(info->ulFlags & BIF_NONEWFOLDERBUTTON)) {
        IFileDialogCustomize* c = nullptr;
        if (SUCCEEDED(d->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&c)))) {
            c->AddPushButton(kNewFolderButton, u"&Make New Folder");
            c->MakeProminent(kNewFolderButton);
            c->Release();
        }
    }
    BrowserSink sink(&b);
    DWORD cookie = 0;
    d->Advise(&sink, &cookie);
    g_browser = &b;
    HRESULT hr = d->Show(info->hwndOwner);
    g_browser = nullptr;
    d->Unadvise(cookie);
    PIDLIST_ABSOLUTE out = nullptr;
    IShellItem* result = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(d->GetResult(&result)) && result) {
        std::u16string path = PathOf(result);
        result->Release();
        out = ILCreateFromPath(path.c_str());
        if (info->pszDisplayName) {
            size_t slash = path.find_last_of(u'\\');
            std::u16string name = slash == std::u16string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
            size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
            std::copy(name.begin(), name.begin() + static_cast<long>(n), info->pszDisplayName);
            info->pszDisplayName[n] = 0;
        }
    }
    d->Release();
    return out;
}

// Test steps ---------------------------------------------------------------------------------------
namespace win {

HWND FileDialogCustomControl(HWND dialog, DWORD id)
{
    auto it = g_shownDialogs.find(dialog);
    return it == g_shownDialogs.end() ? nullptr : it->second->ControlWindow(id);
}

HRESULT PressFileDialogButton(HWND dialog, DWORD id)
{
    HWND c = FileDialogCustomControl(dialog, id);
    if (!c) return E_INVALIDARG;
    PostMessage(c, BM_CLICK, 0, 0);
    return S_OK;
}

HRESULT ChooseFileDialogItem(HWND dialog, DWORD id, DWORD itemId)
{
    HWND c = FileDialogCustomControl(dialog, id);
    if (!c) return E_INVALIDARG;
    LRESULT n = SendMessage(c, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (static_cast<DWORD>(SendMessage(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == itemId) {
            SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
            return S_OK;
        }
    return E_INVALIDARG;
}

void OpenFileDialogFolder(HWND dialog, const std::u16string& name)
{
    HWND list = GetDlgItem(dialog, kFileListControl);
    std::u16string entry = u"[" + name + u"]";
    LRESULT i = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    if (i < 0) return;
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFileListControl, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
}

} // namespace win
