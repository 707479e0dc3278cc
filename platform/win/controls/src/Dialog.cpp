// The dialog manager: creation from templates, the default dialog procedure, modal runs on the
// window system's GetMessage loop, keyboard navigation and the item helpers.
#include "ControlCommon.h"

#include "base/LastError.h"
#include "resources/ResourceLoader.h"
#include "win/Hooks.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace winctl {
namespace {

struct DialogState {
    DLGPROC proc = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int defId = 0;
    HWND savedFocus = nullptr;
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 0, baseY = 0;
    bool messageBox = false;
};
StateMap<DialogState> g_dialogs;
DLGPROC g_pendingProc = nullptr; // handed to the dialog's first message during creation

std::deque<win::DialogStep> g_dialogSteps;

bool IsDialogWindow(HWND h)
{
    char16_t name[16] = {};
    GetClassName(h, name, 16);
    return std::u16string(name) == WC_DIALOG;
}

DialogState* StateOf(HWND h) { return g_dialogs.Get(h); }

// Messages whose answer is the dialog procedure's return value itself, not DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg)
{
    return msg == WM_INITDIALOG || msg == WM_CTLCOLORMSGBOX || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ||
           msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSCROLLBAR || msg == WM_CTLCOLORSTATIC ||
           msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM;
}

LRESULT DlgCode(HWND h, const MSG* m) { return SendMessage(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)); }

// The control's own state: a dialog not shown yet still has a tab order.
bool Usable(HWND h) { return (Style(h) & WS_VISIBLE) && !(Style(h) & WS_DISABLED); }

// Focus moved by the dialog manager: an edit takes it with its whole text selected.
void DlgSetFocus(HWND dialog, HWND h)
{
    if (!h) return;
    if (DlgCode(h, nullptr) & DLGC_HASSETSEL) SendMessage(h, EM_SETSEL, 0, -1);
    StateOf(dialog)->savedFocus = h;
    SetFocus(h);
}

HWND DefaultButton(HWND dialog, int* id)
{
    LRESULT d = SendMessage(dialog, DM_GETDEFID, 0, 0);
    *id = HIWORD(static_cast<uintptr_t>(d)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(d)) : IDOK;
    return GetDlgItem(dialog, *id);
}

void Collect(HWND parent, std::vector<HWND>& out);

HWND FindDefPushButton(HWND dialog)
{
    std::vector<HWND> all;
    Collect(dialog, all);
    for (HWND c : all)
        if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) return c;
    return nullptr;
}

// Controls of the dialog in tab order (the order they were made in), and the children of
// children that are control parents (WS_EX_CONTROLPARENT), depth first. The window system puts
// each new child below its siblings, so creation order is the z-order read top down.
void Collect(HWND parent, std::vector<HWND>& out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (Usable(c)) Collect(c, out);
        } else {
            out.push_back(c);
        }
    }
}

HWND FindMnemonic(HWND dialog, HWND from, char16_t ch)
{
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    std::vector<HWND> all;
    Collect(dialog, all);
    if (all.empty()) return nullptr;
    size_t start = 0;
    auto it = std::find(all.begin(), all.end(), from);
    if (it != all.end()) start = static_cast<size_t>(it - all.begin()) + 1;
    for (size_t k = 0; k < all.size(); ++k) {
        HWND c = all[(start + k) % all.size()];
        if (!IsWindowVisible(c)) continue;
        LRESULT code = DlgCode(c, nullptr);
        if ((code & DLGC_STATIC) && (Style(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
        char16_t mn = 0;
        StripMnemonic(WindowText(c), &mn);
        if (mn && lower(mn) == lower(ch)) return c;
    }
    return nullptr;
}

// A mnemonic goes to a button (pressed) or, on a label, to the next control that takes focus.
bool DoMnemonic(HWND dialog, HWND focus, char16_t ch)
{
    HWND c = FindMnemonic(dialog, focus, ch);
    if (!c) return false;
    LRESULT code = DlgCode(c, nullptr);
    if ((code & DLGC_STATIC) || !IsWindowEnabled(c)) {
        HWND next = GetNextDlgTabItem(dialog, c, FALSE);
        if (next) DlgSetFocus(dialog, next);
        return true;
    }
    if (code & DLGC_BUTTON) {
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) DlgSetFocus(dialog, c);
        SendMessage(c, BM_CLICK, 0, 0);
        return true;
    }
    DlgSetFocus(dialog, c);
    return true;
}

HWND TopLevel(HWND h)
{
    while (h && (Style(h) & WS_CHILD) && GetParent(h)) h = GetParent(h);
    return h;
}

} // namespace

// The class procedure of "#32770": the dialog procedure first, then the defaults.
LRESULT DialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProc(h, msg, wp, lp); }

} // namespace winctl

using namespace winctl;

LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    DialogState* s = StateOf(h);
    if (g_pendingProc && !s->proc) {
        s->proc = g_pendingProc;
        g_pendingProc = nullptr;
        SetWindowLongPtr(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(s->proc));
    }
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(h, DWLP_DLGPROC));
    if (proc && msg != WM_NCDESTROY) {
        SetWindowLongPtr(h, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(h, msg, wp, lp);
        if (!IsWindow(h)) return r;
        if (r) return ReturnsDirectly(msg) ? r : GetWindowLongPtr(h, DWLP_MSGRESULT);
    }
    switch (msg) {
    case WM_NCDESTROY: {
        if (proc) proc(h, msg, wp, lp);
        if (s->ownsFont && s->font) DeleteObject(s->font);
        g_dialogs.Drop(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(h, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case DM_GETDEFID: {
        if (s->defId) return MAKELRESULT(s->defId, DC_HASDEFID);
        if (HWND b = FindDefPushButton(h)) return MAKELRESULT(GetDlgCtrlID(b), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        int id = static_cast<int>(wp);
        std::vector<HWND> all;
        Collect(h, all);
        for (HWND c : all) {
            LRESULT code = DlgCode(c, nullptr);
            if ((code & DLGC_DEFPUSHBUTTON) && GetDlgCtrlID(c) != id) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if ((code & DLGC_UNDEFPUSHBUTTON) && GetDlgCtrlID(c) == id) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        s->defId = id;
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target = LOWORD(static_cast<uintptr_t>(lp)) ? reinterpret_cast<HWND>(wp)
                                                          : GetNextDlgTabItem(h, GetFocus(), wp != 0);
        DlgSetFocus(h, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(h, f)) s->savedFocus = f;
        } else {
            HWND f = s->savedFocus && IsWindow(s->savedFocus) ? s->savedFocus : GetNextDlgTabItem(h, nullptr, FALSE);
            if (f) SetFocus(f);
            else DefWindowProc(h, msg, wp, lp);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = s->savedFocus && IsWindow(s->savedFocus) ? s->savedFocus : GetNextDlgTabItem(h, nullptr, FALSE);
        if (f && f != h) SetFocus(f);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The background is the brush the dialog gives itself for WM_CTLCOLORDLG, so a dialog
        // procedure (or a framework OnCtlColor) that colours the dialog colours its background.
        auto dc = reinterpret_cast<HDC>(wp);
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(h, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(h)));
        if (!brush || !IsWindow(h)) break;
        RECT rc;
        GetClipBox(dc, &rc);
        FillRect(dc, &rc, brush);
        return 1;
    }
    case WM_SHOWWINDOW:
        if (!wp) {
            HWND f = GetFocus();
            if (f && IsChild(h, f)) s->savedFocus = f;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

HWND CreateDialogIndirectParam(HINSTANCE, const res::ResDialog& t, HWND owner, DLGPROC proc, LPARAM initParam)
{
    RegisterControlClassesOnce();
    // The dialog font and its base units: the average width of the alphabet and the height.
    HFONT font = nullptr;
    bool ownsFont = false;
    if (t.fontPointSize && !t.fontFace.empty()) {
        HDC screen = GetDC(nullptr);
        int px = -MulDiv(t.fontPointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        font = CreateFont(px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, t.fontFace.c_str());
        ownsFont = font != nullptr;
    }
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    int baseX = 0, baseY = 0;
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE sz{};
        GetTextExtentPoint32(dc, alphabet, 52, &sz);
        TEXTMETRICW tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        baseX = (sz.cx / 26 + 1) / 2;
        baseY = tm.tmHeight;
    }
    auto px = [&](int v, bool horizontal) { return MulDiv(v, horizontal ? baseX : baseY, horizontal ? 4 : 8); };

    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) | WS_EX_CONTROLPARENT;
    bool child = (style & WS_CHILD) != 0;
    RECT rc{0, 0, px(t.cx, true), px(t.cy, false)};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    int w = rc.right - rc.left, hgt = rc.bottom - rc.top;
    int x = px(t.x, true), y = px(t.y, false);
    if (!child) {
        if (t.style & DS_CENTER) {
            RECT area{};
            if (owner && IsWindowVisible(owner)) GetWindowRect(TopLevel(owner), &area);
            else {
                MONITORINFO mi{};
                mi.cbSize = sizeof mi;
                GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
                area = mi.rcWork;
            }
            x = area.left + (area.right - area.left - w) / 2;
            y = area.top + (area.bottom - area.top - hgt) / 2;
        } else if (owner) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
    }
    const char16_t* cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
    g_pendingProc = proc;
    HWND parent = child ? owner : (owner ? TopLevel(owner) : nullptr);
    HWND dlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, x, y, w, hgt, parent, nullptr, nullptr, nullptr);
    g_pendingProc = nullptr;
    if (!dlg) {
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    DialogState* s = StateOf(dlg);
    if (!s->proc && proc) {
        s->proc = proc;
        SetWindowLongPtr(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    }
    s->font = font;
    s->ownsFont = ownsFont;
    s->baseX = baseX;
    s->baseY = baseY;
    for (const res::ResDialogControl& c : t.controls) {
        DWORD cs = c.style | WS_CHILD;
        HWND ctl = CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(), cs, px(c.x, true), px(c.y, false),
                                  px(c.cx, true), px(c.cy, false), dlg,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(static_cast<WORD>(c.id))), nullptr, nullptr);
        if (!ctl) {
            DestroyWindow(dlg);
            return nullptr;
        }
        SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam)) {
        if (first) {
            s->savedFocus = first;
            if (DlgCode(first, nullptr) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, -1);
        }
    } else if (IsWindow(dlg)) {
        HWND f = GetFocus();
        if (f && IsChild(dlg, f)) s->savedFocus = f;
    }
    if (!IsWindow(dlg)) return nullptr;
    if (t.style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (child && s->savedFocus) SetFocus(s->savedFocus);
    }
    return dlg;
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM initParam)
{
    res::ResDialog t;
    if (!IS_INTRESOURCE(name)) {
        SetLastError(res::kErrorResourceNameNotFound);
        return nullptr;
    }
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    bool ok;
    if (instance) {
        auto bundle = res::BundleFromHandle(instance);
        ok = bundle && bundle->LoadDialog(id, t);
        if (!ok) SetLastError(res::kErrorResourceNameNotFound);
    } else {
        ok = res::LoadDialogResource(id, t);
    }
    if (!ok) return nullptr;
    return CreateDialogIndirectParam(instance, t, owner, proc, initParam);
}

namespace winctl {

bool RunMessageBoxAnswer(HWND dialog); // MessageBox.cpp

// The modal loop of DialogBox and message boxes.
INT_PTR RunModal(HWND dlg, HWND owner, const std::function<bool(MSG*)>& pretranslate)
{
    DialogState* s = StateOf(dlg);
    s->modal = true;
    HWND top = owner ? TopLevel(owner) : nullptr;
    bool reenable = top && IsWindowEnabled(top);
    if (reenable) EnableWindow(top, FALSE);
    if (!s->ended) ShowWindow(dlg, SW_SHOWNORMAL);
    LONG idleCount = 0;
    bool idleSent = false;
    while (IsWindow(dlg) && !StateOf(dlg)->ended) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Idle: the owner hears WM_ENTERIDLE once and the dialog gets WM_KICKIDLE while it
            // asks for more; then scripted steps act on the dialog as a user would.
            if (!idleSent) {
                idleSent = true;
                if (top && !(Style(dlg) & DS_NOIDLEMSG))
                    SendMessage(top, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
                while (IsWindow(dlg) && !StateOf(dlg)->ended &&
                       SendMessage(dlg, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) {
                    if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
                }
                continue;
            }
            if (StateOf(dlg)->messageBox ? RunMessageBoxAnswer(dlg) : false) {
                idleSent = false;
                continue;
            }
            if (!StateOf(dlg)->messageBox && !g_dialogSteps.empty()) {
                win::DialogStep step = std::move(g_dialogSteps.front());
                g_dialogSteps.pop_front();
                step(dlg);
                idleSent = false;
                continue;
            }
        }
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // WM_QUIT ends the dialog and stays for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (IsWindow(dlg)) StateOf(dlg)->result = 0;
            break;
        }
        idleSent = false;
        idleCount = 0;
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
        if (pretranslate ? pretranslate(&msg) : IsDialogMessage(dlg, &msg) != FALSE) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    INT_PTR result = IsWindow(dlg) ? StateOf(dlg)->result : 0;
    // The owner is enabled before the dialog goes, so activation returns to it.
    if (reenable) EnableWindow(top, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (top && IsWindow(top) && IsWindowVisible(top)) SetActiveWindow(top);
    return result;
}

void MarkMessageBox(HWND dlg) { StateOf(dlg)->messageBox = true; }

} // namespace winctl

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const res::ResDialog& t, HWND owner, DLGPROC proc, LPARAM initParam)
{
    res::ResDialog copy = t;
    copy.style &= ~WS_VISIBLE;
    HWND dlg = CreateDialogIndirectParam(instance, copy, owner, proc, initParam);
    if (!dlg) return -1;
    return RunModal(dlg, owner);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM initParam)
{
    res::ResDialog t;
    if (!IS_INTRESOURCE(name)) return -1;
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    bool ok;
    if (instance) {
        auto bundle = res::BundleFromHandle(instance);
        ok = bundle && bundle->LoadDialog(id, t);
    } else {
        ok = res::LoadDialogResource(id, t);
    }
    if (!ok) {
        SetLastError(res::kErrorResourceNameNotFound);
        return -1;
    }
    return DialogBoxIndirectParam(instance, t, owner, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!IsWindow(dialog) || !IsDialogWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogState* s = StateOf(dialog);
    s->ended = true;
    s->result = result;
    if (s->modal) {
        // The window stays until the loop ends; it is hidden at once, as the user sees it go.
        ShowWindow(dialog, SW_HIDE);
        PostMessage(dialog, WM_NULL, 0, 0);
    }
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    Collect(dialog, all);
    if (all.empty()) return nullptr;
    size_t n = all.size();
    auto it = control ? std::find(all.begin(), all.end(), control) : all.end();
    size_t start = it == all.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        size_t i = previous ? (start + n - k) % n : (start + k) % n;
        HWND c = all[i];
        if ((Style(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return control && it != all.end() ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> all;
    Collect(dialog, all);
    auto it = std::find(all.begin(), all.end(), control);
    if (it == all.end()) return all.empty() ? nullptr : all.front();
    size_t at = static_cast<size_t>(it - all.begin());
    // The group runs from the nearest WS_GROUP control at or before this one to the next WS_GROUP.
    size_t first = at;
    while (first > 0 && !(Style(all[first]) & WS_GROUP)) --first;
    size_t last = at;
    while (last + 1 < all.size() && !(Style(all[last + 1]) & WS_GROUP)) ++last;
    size_t n = last - first + 1;
    for (size_t k = 1; k < n; ++k) {
        size_t i = first + (previous ? (at - first + n - k) % n : (at - first + k) % n);
        if (Usable(all[i])) return all[i];
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND focus = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = DlgCode(focus, msg);
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            DlgSetFocus(dialog, GetNextDlgTabItem(dialog, focus, shift));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            HWND next = GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            if (next && next != focus) {
                LRESULT nc = DlgCode(next, nullptr);
                DlgSetFocus(dialog, next);
                // An automatic radio button is chosen as the arrows reach it.
                if ((nc & DLGC_RADIOBUTTON) && (Style(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND button = nullptr;
            int id = 0;
            if (code & DLGC_UNDEFPUSHBUTTON) {
                button = focus;
                id = GetDlgCtrlID(focus);
            } else {
                button = DefaultButton(dialog, &id);
            }
            if (button && !IsWindowEnabled(button)) {
                MessageBeep(0);
                return TRUE;
            }
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) return TRUE;
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = DlgCode(focus, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
        if (msg->wParam == u'\t' || msg->wParam == u'\r' || msg->wParam == 27) return TRUE;
        if (!DoMnemonic(dialog, focus, static_cast<char16_t>(msg->wParam)) && msg->wParam >= 0x20) MessageBeep(0);
        return TRUE;
    }
    case WM_SYSCHAR:
        if (DoMnemonic(dialog, focus, static_cast<char16_t>(msg->wParam))) return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rc)
{
    if (!dialog || !rc || !IsDialogWindow(dialog)) return FALSE;
    DialogState* s = StateOf(dialog);
    rc->left = MulDiv(rc->left, s->baseX, 4);
    rc->right = MulDiv(rc->right, s->baseX, 4);
    rc->top = MulDiv(rc->top, s->baseY, 8);
    rc->bottom = MulDiv(rc->bottom, s->baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(tm.tmAveCharWidth), static_cast<WORD>(tm.tmHeight)));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (buffer && maxCount > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    std::u16string w(s.begin(), s.end());
    return SetDlgItemText(dialog, id, w.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated) *translated = FALSE;
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    std::u16string t = WindowText(c);
    size_t i = 0;
    while (i < t.size() && t[i] == u' ') ++i;
    bool negative = false;
    if (isSigned && i < t.size() && t[i] == u'-') {
        negative = true;
        ++i;
    }
    if (i >= t.size() || t[i] < u'0' || t[i] > u'9') return 0;
    unsigned long long v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        v = v * 10 + static_cast<unsigned>(t[i] - u'0');
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0; // out of range: not translated
    }
    while (i < t.size() && t[i] == u' ') ++i;
    if (i != t.size()) return 0;
    if (isSigned && !negative && v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    for (int id = firstId; id <= lastId; ++id)
        if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

namespace win {
void QueueDialogStep(DialogStep step) { g_dialogSteps.push_back(std::move(step)); }
void ClearDialogSteps() { g_dialogSteps.clear(); }
} // namespace win
