// Helpers shared by the control classes and the dialog manager.
#pragma once

#include "win/Controls.h"
#include "win/Dialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace winctl {

inline int CtrlId(HWND h) { return GetDlgCtrlID(h); }

inline void NotifyParent(HWND h, UINT code)
{
    HWND parent = GetParent(h);
    if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(CtrlId(h), code), reinterpret_cast<LPARAM>(h));
}

// Fills in the header of a WM_NOTIFY block for control 'h' and sends it to the parent; 0 when
// there is none.
inline LRESULT SendNotify(HWND h, NMHDR* hdr, UINT code)
{
    hdr->hwndFrom = h;
    hdr->idFrom = static_cast<UINT_PTR>(CtrlId(h));
    hdr->code = code;
    HWND parent = GetParent(h);
    return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Asks the parent of owner-drawn control 'h' to draw one item (or the whole control): in full,
// or only what 'action' names (ODA_SELECT, ODA_FOCUS).
inline void SendDrawItem(HWND h, UINT ctlType, UINT itemId, UINT itemState, HDC dc, const RECT& rc, ULONG_PTR itemData = 0,
                         UINT action = ODA_DRAWENTIRE)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.CtlID = static_cast<UINT>(CtrlId(h));
    dis.itemID = itemId;
    dis.itemAction = action;
    dis.itemState = itemState;
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = itemData;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The metrics of 'font' (the DC's own font when null) on a DC of window 'h'.
inline TEXTMETRICW FontMetrics(HWND h, HFONT font)
{
    HDC dc = GetDC(h);
    if (font) SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(h, dc);
    return tm;
}

// One drawing path for WM_PAINT and WM_PRINTCLIENT: the first paints through
// BeginPaint/EndPaint, the second into the caller's DC, whose state is given
// back as it was lent.
class ClientPaint {
public:
    ClientPaint(HWND h, UINT msg, WPARAM wp) : h_(h), painting_(msg == WM_PAINT)
    {
        dc_ = painting_ ? BeginPaint(h, &ps_) : reinterpret_cast<HDC>(wp);
        if (!painting_) saved_ = SaveDC(dc_);
    }
    ~ClientPaint()
    {
        if (painting_) EndPaint(h_, &ps_);
        else RestoreDC(dc_, saved_);
    }
    ClientPaint(const ClientPaint&) = delete;
    ClientPaint& operator=(const ClientPaint&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND h_;
    bool painting_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
    int saved_ = 0;
};

inline DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

std::u16string WindowText(HWND h);

// Makes 'edit' the in-place label editor of control 'owner': Enter ends the edit keeping the
// text, Esc ends it dropping the text, and losing the focus ends it keeping the text, each by
// end(owner, keep). The edit takes every key while it is open (a dialog around the control
// does not see Enter, Esc or Tab), and gets its own procedure back when it is destroyed.
void SubclassLabelEdit(HWND edit, HWND owner, void (*end)(HWND owner, bool keep));
// The text with '&' mnemonic markers removed ("&&" stays one '&'), and the mnemonic character.
std::u16string StripMnemonic(const std::u16string& text, char16_t* mnemonic = nullptr);

// Per-window state, keyed by handle so that subclassing (which replaces the procedure) keeps it.
template <class T>
class StateMap {
public:
    T* Get(HWND h)
    {
        auto it = m_map.find(h);
        if (it != m_map.end()) return it->second.get();
        auto& slot = m_map[h];
        slot = std::make_unique<T>();
        return slot.get();
    }
    void Drop(HWND h) { m_map.erase(h); }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> m_map;
};

// The brush a parent answers to WM_CTLCOLOR* for a control, or the system colour's brush.
HBRUSH ControlBrush(HWND h, HDC dc, UINT ctlColorMsg, int sysColor);

void RegisterControlClassesOnce();

LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxExProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StatusBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);

// The modal loop of dialogs: runs until EndDialog with the owner disabled. 'pretranslate' takes
// the place of IsDialogMessage for callers with their own message filtering.
INT_PTR RunModal(HWND dlg, HWND owner, const std::function<bool(MSG*)>& pretranslate = {});

// Checks the auto radio button 'h' and clears the others of its group.
void CheckRadioInGroup(HWND h);

} // namespace winctl
