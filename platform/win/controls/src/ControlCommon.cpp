#include "ControlCommon.h"

namespace winctl {

namespace {

struct LabelEdit {
    WNDPROC old;
    HWND owner;
    void (*end)(HWND, bool);
};

std::unordered_map<HWND, LabelEdit>& LabelEdits()
{
    static std::unordered_map<HWND, LabelEdit> m;
    return m;
}

LRESULT LabelEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    auto& map = LabelEdits();
    auto it = map.find(e);
    if (it == map.end()) return DefWindowProc(e, msg, wp, lp);
    LabelEdit edit = it->second; // ending the edit may destroy it and drop the entry
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | CallWindowProc(edit.old, e, msg, wp, lp);
    case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            edit.end(edit.owner, wp == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wp == u'\r' || wp == 27) return 0; // already acted on as keys: no beep, no character
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProc(edit.old, e, msg, wp, lp);
        if (IsWindow(edit.owner)) edit.end(edit.owner, true);
        return r;
    }
    case WM_NCDESTROY:
        map.erase(it);
        SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit.old));
        return CallWindowProc(edit.old, e, msg, wp, lp);
    default:
        break;
    }
    return CallWindowProc(edit.old, e, msg, wp, lp);
}

} // namespace

void SubclassLabelEdit(HWND edit, HWND owner, void (*end)(HWND owner, bool keep))
{
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelEditProc)));
    LabelEdits()[edit] = {old, owner, end};
}

} // namespace winctl
