// The drag loop. A hidden window of ours holds the capture so that every mouse message of the
// drag reaches the loop wherever the pointer is; keys are read whichever window has the focus.
#include "win/DragDrop.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::map<HWND, IDropTarget*>& Targets()
{
    static std::map<HWND, IDropTarget*> targets;
    return targets;
}

IDropTarget* TargetAt(POINT screen, HWND* owner)
{
    auto& targets = Targets();
    for (auto it = targets.begin(); it != targets.end();) {
        if (!IsWindow(it->first)) it = targets.erase(it); // the window went without revoking
        else ++it;
    }
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
        auto it = targets.find(h);
        if (it != targets.end()) {
            *owner = h;
            return it->second;
        }
    }
    *owner = nullptr;
    return nullptr;
}

DWORD KeyState()
{
    DWORD s = 0;
    if (GetKeyState(VK_LBUTTON) < 0) s |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) s |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) s |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) s |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) s |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) s |= 0x20; // MK_ALT
    return s;
}

LRESULT TrackerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

HWND MakeTracker()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TrackerProc;
        wc.lpszClassName = u"WzDragTracker";
        RegisterClassEx(&wc);
    });
    return CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, u"WzDragTracker", u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                          nullptr, nullptr, nullptr);
}

} // namespace

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target)
{
    if (!target) return E_INVALIDARG;
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    auto& targets = Targets();
    if (targets.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
    targets[hwnd] = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    auto& targets = Targets();
    auto it = targets.find(hwnd);
    if (it == targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    targets.erase(it);
    return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    HWND tracker = MakeTracker();
    if (!tracker) return E_FAIL;
    HCURSOR oldCursor = GetCursor();
    SetCapture(tracker);

    IDropTarget* current = nullptr;
    HWND currentWnd = nullptr;
    DWORD lastEffect = DROPEFFECT_NONE;
    // The drag starts where the message that began it happened (the button press), not where
    // the pointer may have gone since.
    DWORD pos = GetMessagePos();
    POINT pt{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};

    auto track = [&](DWORD keys) {
        HWND under = nullptr;
        IDropTarget* target = TargetAt(pt, &under);
        DWORD eff = okEffects;
        POINTL p{pt.x, pt.y};
        if (under != currentWnd) {
            if (current) current->DragLeave();
            current = target;
            currentWnd = under;
            if (current && current->DragEnter(data, keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
        } else if (current) {
            if (current->DragOver(keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
        }
        if (!current) eff = DROPEFFECT_NONE;
        lastEffect = eff & (okEffects | DROPEFFECT_SCROLL);
        if (source->GiveFeedback(lastEffect & ~DROPEFFECT_SCROLL) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(win::DragCursorFor(lastEffect & ~DROPEFFECT_SCROLL));
    };

    HRESULT result = S_OK;
    track(KeyState());
    MSG msg;
    while (result == S_OK) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            result = DRAGDROP_S_CANCEL;
            break;
        }
        bool escape = false;
        bool moved = false;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            pt = msg.pt;
            moved = true;
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
                   msg.message == WM_SYSKEYUP) {
            escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
            moved = true; // a modifier change may change the effect
        } else if (msg.message == WM_CAPTURECHANGED || (GetCapture() != tracker)) {
            escape = true; // someone took the mouse away: the drag cannot go on
        } else {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        DWORD keys = KeyState();
        HRESULT go = source->QueryContinueDrag(escape, keys);
        if (go == DRAGDROP_S_DROP) {
            if (current && (lastEffect & ~DROPEFFECT_SCROLL) != DROPEFFECT_NONE) {
                DWORD eff = lastEffect & ~DROPEFFECT_SCROLL;
                POINTL p{pt.x, pt.y};
                if (current->Drop(data, keys, p, &eff) != S_OK) eff = DROPEFFECT_NONE;
                *effect = eff & okEffects;
            } else {
                if (current) current->DragLeave();
                *effect = DROPEFFECT_NONE;
            }
            current = nullptr;
            result = DRAGDROP_S_DROP;
        } else if (go == DRAGDROP_S_CANCEL || FAILED(go)) {
            if (current) current->DragLeave();
            current = nullptr;
            result = FAILED(go) ? go : DRAGDROP_S_CANCEL;
        } else if (moved) {
            track(keys);
        }
    }
    if (GetCapture() == tracker) ReleaseCapture();
    DestroyWindow(tracker);
    SetCursor(oldCursor);
    return result;
}

namespace win {

HRESULT MemoryDataObject::GetData(CLIPFORMAT format, std::vector<uint8_t>& data)
{
    auto it = m_data.find(format);
    if (it == m_data.end()) return DV_E_FORMATETC;
    data = it->second;
    return S_OK;
}

HRESULT MemoryDataObject::QueryGetData(CLIPFORMAT format) { return m_data.count(format) ? S_OK : DV_E_FORMATETC; }

std::vector<CLIPFORMAT> MemoryDataObject::Formats()
{
    std::vector<CLIPFORMAT> out;
    for (auto& [f, d] : m_data) out.push_back(f);
    return out;
}

HRESULT DefaultDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & m_button)) return DRAGDROP_S_DROP;
    return S_OK;
}

HCURSOR DragCursorFor(DROPEFFECT effect) { return LoadCursor(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW); }

} // namespace win

// Dropped files --------------------------------------------------------------------------------

struct HDROP__ {
    std::vector<std::u16string> files;
    POINT client{};
    bool inClient = true;
};

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (!IsWindow(hwnd)) return;
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, LPWSTR buffer, UINT size)
{
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::u16string& name = drop->files[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    size_t n = std::min<size_t>(name.size(), size - 1);
    std::copy(name.begin(), name.begin() + static_cast<long>(n), buffer);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt)
{
    if (!drop || !pt) return FALSE;
    *pt = drop->client;
    return drop->inClient;
}

void DragFinish(HDROP drop) { delete drop; }

namespace win {

bool DropFiles(POINT screen, const std::vector<std::u16string>& files)
{
    if (files.empty()) return false;
    for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
        if (!(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) continue;
        auto* drop = new HDROP__{files, screen, true};
        ScreenToClient(h, &drop->client);
        RECT rc;
        GetClientRect(h, &rc);
        drop->inClient = PtInRect(&rc, drop->client);
        if (!PostMessage(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
            delete drop;
            return false;
        }
        return true;
    }
    return false;
}

} // namespace win
